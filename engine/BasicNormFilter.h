#ifndef OSTREL_ENGINE_BASICNORMFILTER_H
#define OSTREL_ENGINE_BASICNORMFILTER_H

#include <vector>

#include "engine/NormalisationInfo.h"
#include "engine/Successor.h"
#include "engine/pw/AbstractFilter.h"

// Extrapolates by the global maxima, keeping the zone on the side of every difference
// constraint that it was on before.
class BasicNormFilter : public AbstractFilter<Successor, Successor> {
public:
    BasicNormFilter(const NormalisationInfo& info, Sink<Successor>* next);
    bool put(Successor* successor) override;

private:
    NormalisationInfo info;
    std::vector<Zone::Constraint> sides;
};

#endif
