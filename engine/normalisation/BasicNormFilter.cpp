#include "engine/normalisation/BasicNormFilter.h"

#include "engine/normalisation/SplitFilter.h"
#include "model/states/GlobalState.h"
#include "model/zones/UnpackedRegion.h"

BasicNormFilter::BasicNormFilter(const NormalisationInfo& info, Sink<Successor>* next,
                                 const ActiveClockReductionFilter* activeClocks)
    : info(info), activeClocks(activeClocks) {
    output = next;
    sides.reserve(2 * info.getConstraints().getPairs().size());
}

// Keeping the zone's side of every constraint of a pair amounts to keeping the tightest
// constraint it meets and the negation of the loosest one it misses: the zone meets
// x_i - x_j <= r exactly for the bounds r from some bound up. A freed clock keeps its whole
// range: a side over it would cut the freed zone again.
bool BasicNormFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    UnpackedRegion* zone = state->getUnpackedZone();
    ActiveClockReductionFilter::ClockSet freed;
    if (activeClocks) activeClocks->freedIn(state, freed);
    sides.clear();
    for (const DifferenceConstraints::Pair& pair : info.getConstraints().getPairs()) {
        if (freed.test(std::size_t(pair.i)) || freed.test(std::size_t(pair.j))) continue;
        const auto meets = [&](int32_t raw) { return zone->hasPoints(Zone::Constraint{pair.i, pair.j, raw}); };
        const auto misses = [&](int32_t raw) { return !meets(raw); };
        int32_t raw;
        if (DifferenceConstraints::firstHolding(pair, meets, raw))
            sides.push_back(Zone::Constraint{pair.i, pair.j, raw});
        if (DifferenceConstraints::lastHolding(pair, misses, raw))
            sides.push_back(SplitFilter::negation(Zone::Constraint{pair.i, pair.j, raw}));
    }
    zone->extrapolateMaxBounds(info.getMaxima().data());
    for (const Zone::Constraint& c : sides) zone->constrain(c);
    zone->close();
    return output->put(successor);
}
