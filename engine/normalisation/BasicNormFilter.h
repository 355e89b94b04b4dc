#ifndef OSTREL_ENGINE_NORMALISATION_BASICNORMFILTER_H
#define OSTREL_ENGINE_NORMALISATION_BASICNORMFILTER_H

#include <vector>

#include "engine/normalisation/ActiveClockReductionFilter.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "engine/pipeline/AbstractFilter.h"
#include "engine/stages/Successor.h"

// Extrapolates by the global maxima, keeping the zone on the side of every difference
// constraint that it was on before, except constraints over a clock that the given
// active-clock stage (if any) frees in the state's locations.
class BasicNormFilter : public AbstractFilter<Successor, Successor> {
public:
    BasicNormFilter(const NormalisationInfo& info, Sink<Successor>* next,
                    const ActiveClockReductionFilter* activeClocks = nullptr);
    bool put(Successor* successor) override;

private:
    NormalisationInfo info;
    const ActiveClockReductionFilter* activeClocks;
    std::vector<Zone::Constraint> sides;
};

#endif
