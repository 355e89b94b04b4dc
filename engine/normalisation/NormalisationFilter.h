#ifndef OSTREL_ENGINE_NORMALISATION_NORMALISATIONFILTER_H
#define OSTREL_ENGINE_NORMALISATION_NORMALISATIONFILTER_H

#include <cstddef>
#include <vector>

#include "engine/normalisation/ActiveClockReductionFilter.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "engine/stages/Successor.h"
#include "engine/pipeline/NewCompoundFilter.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

// Normalisation for models and queries with difference constraints: active-clock
// reduction, a split along every difference constraint (the largest constraint first),
// then extrapolation by the global maxima. The stages are rebuilt by every init.
//
// The splits run as one loop over an explicit stack rather than as a chain of split stages
// calling one another, so thousands of difference constraints cannot exhaust the native
// stack; the halves still come out in the order of such a chain (the largest constraint
// decided first, the constraint's side before its negation).
class NormalisationFilter : public NewCompoundFilter<Successor, Successor> {
public:
    NormalisationFilter();
    using Connectable::setProperty;
    // "normalisation_info", "system", "allocator"; every key also reaches the active-clock
    // stage.
    void setProperty(const char* name, const PropertyValue& value) override;
    void connect(Sink<Successor>* next) override { target = next; }
    void init() override;
    bool put(Successor* successor) override { return activeClocks->put(successor); }

    static Connectable* create() { return new NormalisationFilter(); }

private:
    bool split(Successor* successor);

    NormalisationInfo info;
    Ref<System> system;
    Ref<Allocator> allocator;
    Sink<Successor>* target = nullptr;
    ActiveClockReductionFilter* activeClocks;
    Ref<Connectable> splitter;
    Ref<Connectable> basic;
    Sink<Successor>* basicSink = nullptr;
    // The halves still to be split further: a state and the number of clock pairs (in
    // set order) whose constraints may still split it.
    struct Half {
        GlobalState* state;
        std::size_t pairs;
    };
    std::vector<Half> halves;
};

#endif
