#ifndef OSTREL_ENGINE_NORMALISATION_LOCALNORMALISATIONFILTER_H
#define OSTREL_ENGINE_NORMALISATION_LOCALNORMALISATIONFILTER_H

#include <cstdint>
#include <vector>

#include "engine/normalisation/NormalisationInfo.h"
#include "engine/stages/Successor.h"
#include "engine/pipeline/AbstractFilter.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

// Normalisation for models and queries without difference constraints: extrapolation by
// the maximal constants of the current locations, propagated backwards along the edges
// that do not reset a clock; a clock with no constant anywhere ahead is inactive.
class LocalNormalisationFilter : public AbstractFilter<Successor, Successor> {
public:
    using Connectable::setProperty;
    // "system", "expression_info".
    void setProperty(const char* name, const PropertyValue& value) override;
    void init() override;
    bool put(Successor* successor) override;

    // The local maximum of clock in location of process (after init).
    int32_t localMaximum(int process, int location, int clock) const {
        return local[process][location][clock];
    }

    static Connectable* create() { return new LocalNormalisationFilter(); }

private:
    Ref<System> system;
    NormalisationInfo query;
    int clockCount = 1;
    std::vector<std::vector<std::vector<int32_t>>> local;
    std::vector<int32_t> maxima;
};

#endif
