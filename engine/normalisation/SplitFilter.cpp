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
    // 1 - r lies within the range for every bound of it; the complement of a bound below
    // it lies above and saturates to no bound.
    return Zone::Constraint{c.j, c.i, saturatedBound(1 - int64_t(c.bound))};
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
