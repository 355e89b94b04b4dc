#include "engine/normalisation/SplitFilter.h"

#include "model/states/GlobalState.h"
#include "model/zones/RawBound.h"
#include "model/zones/Region.h"

SplitFilter::SplitFilter(Ref<System> system, Allocator* allocator, Zone::Constraint constraint,
                         Sink<Successor>* next)
    : system(system), allocator(allocator), constraint(constraint) {
    output = next;
}

Zone::Constraint SplitFilter::negation(Zone::Constraint c) {
    if (c.bound == kNoBound) return Zone::Constraint{c.j, c.i, kNoBound};
    // 1 - r is finite for every bound of the exact range; below it, the complement lies
    // beyond the largest bound and is loosened to no bound.
    const int64_t other = 1 - int64_t(c.bound);
    if (other > kLargestBound) {
        dbm_note_overflow();
        return Zone::Constraint{c.j, c.i, kNoBound};
    }
    return Zone::Constraint{c.j, c.i, int32_t(other)};
}

bool SplitFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    const Zone::Constraint other = negation(constraint);
    if (!state->getZone()->hasPoints(constraint) || !state->getZone()->hasPoints(other))
        return output->put(successor);
    GlobalState* copy = state->copyInto(allocator->allocate());
    // Both halves are closed again: the stages below read bounds and test points.
    state->getZone()->constrain(constraint);
    state->closeNonEmpty();
    copy->getZone()->constrain(other);
    copy->closeNonEmpty();
    bool r1;
    try {
        r1 = output->put(successor);
    } catch (...) {
        allocator->deallocate(copy);
        throw;
    }
    Successor second(copy, successor->second);
    const bool r2 = output->put(&second);
    return r2 || r1;
}
