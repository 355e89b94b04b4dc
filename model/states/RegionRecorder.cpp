/*
 * Records what an expression would do to a state instead of doing it. Rebind copies the wrapped
 * GlobalState's counters, cost and valuation. Constrain and reset append to lists that are read
 * back through the getters, and integer updates write the private copy of the values. Only
 * locations are still read from the wrapped state.
 */
#include "model/states/RegionRecorder.h"

#include "model/base/Bug.h"
#include "model/states/GlobalState.h"
#include "model/states/IntegerVector.h"

RegionRecorder::RegionRecorder(GlobalState* state) { rebind(state); }

// Clearing the lists keeps their capacity, so a recorder that is rebound many times reuses its
// storage.
void RegionRecorder::rebind(GlobalState* target) {
    counterA = target->getCounterA();
    counterB = target->getCounterB();
    cost = target->getCost();
    state = target;
    const IntegerVector* valuation = target->getValuation();
    if (valuation) values.assign(valuation->values(), valuation->values() + valuation->size());
    else values.clear();
    constraints.clear();
    resets.clear();
}

RegionRecorder::~RegionRecorder() = default;

bool RegionRecorder::constrain(int32_t i, int32_t j, int32_t raw) {
    constraints.push_back({i, j, raw});
    return true;
}

void RegionRecorder::reset(int32_t clock, int32_t value) {
    resets.push_back({clock, value});
}

void RegionRecorder::addCost(int32_t amount) {
    // The sum is done in unsigned arithmetic so that it wraps: INT32_MAX plus 1 gives INT32_MIN.
    cost = static_cast<int32_t>(static_cast<uint32_t>(cost) + static_cast<uint32_t>(amount));
}

int32_t RegionRecorder::getLocation(int32_t process) {
    return state->getLocation(process);
}

GlobalState* RegionRecorder::getGlobalState() {
    throw Bug("RegionRecorder cannot return GlobalState");
}
