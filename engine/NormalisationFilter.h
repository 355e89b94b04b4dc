#ifndef OSTREL_ENGINE_NORMALISATIONFILTER_H
#define OSTREL_ENGINE_NORMALISATIONFILTER_H

#include <vector>

#include "engine/ActiveClockReductionFilter.h"
#include "engine/NormalisationInfo.h"
#include "engine/Successor.h"
#include "engine/pw/NewCompoundFilter.h"
#include "model/Allocator.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

// Normalisation for models and queries with difference constraints: active-clock
// reduction, a split along every difference constraint (the largest constraint first),
// then extrapolation by the global maxima. The chain is rebuilt by every init.
class NormalisationFilter : public NewCompoundFilter<Successor, Successor> {
public:
    NormalisationFilter();
    using Connectable::setProperty;
    // "normalisation_info", "system", "allocator"; every key also reaches the active-clock
    // stage.
    void setProperty(const char* name, const PropertyValue& value) override;
    void connect(Sink<Successor>* next) override { target = next; }
    void init() override;
    bool put(Successor* successor) override { return first->put(successor); }

    // Number of split stages of the chain (after init).
    int splitCount() const { return static_cast<int>(chain.size()) - 1; }

    static Connectable* create() { return new NormalisationFilter(); }

private:
    NormalisationInfo info;
    Ref<System> system;
    Ref<Allocator> allocator;
    Sink<Successor>* target = nullptr;
    Sink<Successor>* first = nullptr;
    ActiveClockReductionFilter* activeClocks;
    std::vector<Ref<Connectable>> chain;
};

#endif
