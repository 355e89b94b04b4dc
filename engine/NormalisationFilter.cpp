/*
 * Splits each successor coming from the active-clock stage along the collected difference
 * constraints, then hands every piece to the basic normalisation stage. setProperty stores the
 * info, system and allocator, and passes every key on to the compound base. init then builds the
 * basic stage for the current target, so properties must come first. split keeps a stack of
 * halves, and each half records how many constraints are still undecided for it.
 */
#include "engine/NormalisationFilter.h"

#include <cstring>

#include "engine/BasicNormFilter.h"
#include "engine/SplitFilter.h"
#include "engine/pw/FunctionToSinkAdapter.h"
#include "model/GlobalState.h"
#include "model/Region.h"

NormalisationFilter::NormalisationFilter() {
    activeClocks = addMember(new ActiveClockReductionFilter());
    using Adapter = FunctionToSinkAdapter<BoundMember<NormalisationFilter, Successor>, Successor>;
    // The adapter turns split into the sink that the active-clock stage feeds. init makes that
    // connection.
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
    BasicNormFilter* leaf = new BasicNormFilter(info, target);
    basic = leaf;
    basicSink = leaf;
    // The set's ascending order carries over, so split, counting indices down, tries the largest
    // constraint first.
    constraints.assign(info.getConstraints().begin(), info.getConstraints().end());
    activeClocks->connect(dynamic_cast<Sink<Successor>*>(splitter.get()));
    NewCompoundFilter::init();
}

bool NormalisationFilter::split(Successor* successor) {
    const Transition* const* transitions = successor->second;
    // halves may already hold entries of an enclosing call. base marks where this call's part
    // begins, and both the loop and the cleanup touch only entries above it.
    const std::size_t base = halves.size();
    halves.push_back(Half{successor->first, constraints.size()});
    bool result = false;
    bool first = true;
    try {
        while (halves.size() > base) {
            Half half = halves.back();
            halves.pop_back();
            GlobalState* state = half.state;
            // A copy pushed at n keeps only the constraints below n undecided, because every
            // constraint from n up is already settled on it.
            for (std::size_t n = half.undecided; n-- > 0;) {
                const Zone::Constraint c = constraints[n];
                const Zone::Constraint other = SplitFilter::negation(c);
                Region* zone = state->getZone();
                // A zone lying wholly on one side of the constraint needs no split.
                if (!zone->hasPoints(c) || !zone->hasPoints(other)) continue;
                GlobalState* copy = state->copyInto(allocator->allocate());
                copy->getZone()->constrain(other);
                copy->closeNonEmpty();
                halves.push_back(Half{copy, n});
                zone->constrain(c);
                state->closeNonEmpty();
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
            // r is taken before the or, so every half is offered even after one stage returned
            // true.
            result = result || r;
        }
    } catch (...) {
        // Copies not yet offered are freed, so none leaks when a stage below throws.
        for (std::size_t i = base; i < halves.size(); ++i) allocator->deallocate(halves[i].state);
        halves.resize(base);
        throw;
    }
    return result;
}
