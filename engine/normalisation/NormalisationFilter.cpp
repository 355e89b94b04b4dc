#include "engine/normalisation/NormalisationFilter.h"

#include <cstring>

#include "engine/normalisation/BasicNormFilter.h"
#include "engine/normalisation/SplitFilter.h"
#include "engine/pipeline/FunctionToSinkAdapter.h"
#include "model/states/GlobalState.h"
#include "model/zones/Region.h"

NormalisationFilter::NormalisationFilter() {
    activeClocks = addMember(new ActiveClockReductionFilter());
    using Adapter = FunctionToSinkAdapter<BoundMember<NormalisationFilter, Successor>, Successor>;
    splitter = new Adapter(bindMember(this, &NormalisationFilter::split));
}

void NormalisationFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "normalisation_info") == 0) {
        if (const NormalisationInfo* given = value.get<NormalisationInfo>()) info = *given;
    } else if (std::strcmp(name, "system") == 0) {
        system = value.get<System>();
    } else if (std::strcmp(name, "allocator") == 0) {
        allocator = value.get<Allocator>();
    }
    NewCompoundFilter::setProperty(name, value);
}

void NormalisationFilter::init() {
    BasicNormFilter* leaf = new BasicNormFilter(info, target, activeClocks);
    basic = leaf;
    basicSink = leaf;
    activeClocks->connect(dynamic_cast<Sink<Successor>*>(splitter.get()));
    NewCompoundFilter::init();
}

// The constraints of one pair that split a zone are those it meets on both sides; both
// tests are monotone in the raw bound, so the largest such bound is found by binary search
// instead of a scan over every constraint of the set. A bound that does not split a zone
// splits none of its parts, so each half only looks at the pairs not yet done. A pair over
// a clock the active-clock stage freed never splits: that clock is reset before it is read.
bool NormalisationFilter::split(Successor* successor) {
    const Transition* const* transitions = successor->second;
    const std::vector<DifferenceConstraints::Pair>& pairs = info.getConstraints().getPairs();
    // Every half has the locations of the successor.
    ActiveClockReductionFilter::ClockSet freed;
    activeClocks->freedIn(successor->first, freed);
    const std::size_t base = halves.size();
    halves.push_back(Half{successor->first, pairs.size()});
    bool result = false;
    bool first = true;
    try {
        while (halves.size() > base) {
            Half half = halves.back();
            halves.pop_back();
            GlobalState* state = half.state;
            for (std::size_t p = half.pairs; p-- > 0;) {
                const DifferenceConstraints::Pair& pair = pairs[p];
                if (freed.test(std::size_t(pair.i)) || freed.test(std::size_t(pair.j))) continue;
                for (;;) {
                    Region* zone = state->getZone();
                    const auto meetsNegation = [&](int32_t raw) {
                        return zone->hasPoints(SplitFilter::negation(Zone::Constraint{pair.i, pair.j, raw}));
                    };
                    int32_t raw;
                    if (!DifferenceConstraints::lastHolding(pair, meetsNegation, raw)) break;
                    const Zone::Constraint c{pair.i, pair.j, raw};
                    if (!zone->hasPoints(c)) break;
                    // Beyond c, the copy meets no smaller bound of this pair: it goes on
                    // with the pairs before it.
                    GlobalState* copy = state->copyInto(allocator->allocate());
                    copy->getZone()->constrain(SplitFilter::negation(c));
                    copy->closeNonEmpty();
                    halves.push_back(Half{copy, p});
                    zone->constrain(c);
                    state->closeNonEmpty();
                }
            }
            // The incoming successor item goes first; later halves travel in items of
            // their own with the same transitions.
            bool r;
            if (first) {
                first = false;
                r = basicSink->put(successor);
            } else {
                Successor item(state, transitions);
                r = basicSink->put(&item);
            }
            result = result || r;
        }
    } catch (...) {
        for (std::size_t i = base; i < halves.size(); ++i) allocator->deallocate(halves[i].state);
        halves.resize(base);
        throw;
    }
    return result;
}
