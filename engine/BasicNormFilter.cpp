/*
 * Records which side of each normalisation constraint the zone lies on (the constraint or its
 * negation), extrapolates by the maxima, then re-imposes those sides and closes before passing the
 * successor on.
 */
#include "engine/BasicNormFilter.h"

#include "engine/SplitFilter.h"
#include "model/GlobalState.h"
#include "model/UnpackedRegion.h"

BasicNormFilter::BasicNormFilter(const NormalisationInfo& info, Sink<Successor>* next)
    : info(info) {
    output = next;
    sides.reserve(info.getConstraints().size());
}

bool BasicNormFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    UnpackedRegion* zone = state->getUnpackedZone();
    sides.clear();
    for (const Zone::Constraint& c : info.getConstraints())
        sides.push_back(zone->hasPoints(c) ? c : SplitFilter::negation(c));
    zone->extrapolateMaxBounds(info.getMaxima().data());
    for (const Zone::Constraint& c : sides) zone->constrain(c);
    zone->close();
    return output->put(successor);
}
