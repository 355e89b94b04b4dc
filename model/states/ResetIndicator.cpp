/*
 * Runs an update against copies of a GlobalState's integers, counters and cost, so that only the
 * clock resets leave a trace. Each reset writes the new value into the caller's float array, and
 * also into the int array when one was given. The wrapped state is read only for locations.
 */
#include "model/states/ResetIndicator.h"

#include "model/base/Bug.h"
#include "model/states/GlobalState.h"
#include "model/states/IntegerVector.h"

ResetIndicator::ResetIndicator(GlobalState* state, float* out)
    : out(out),
      counterA(state->getCounterA()),
      counterB(state->getCounterB()),
      cost(state->getCost()),
      state(state) {
    const IntegerVector* valuation = state->getValuation();
    // With no valuation the copy stays empty, and getVariables then points into an empty vector.
    if (valuation) values.assign(valuation->values(), valuation->values() + valuation->size());
}

// The delegated constructor runs first, so exact is set after the copies are made; in the
// two-argument form it stays null.
ResetIndicator::ResetIndicator(GlobalState* state, float* out, int32_t* exact) : ResetIndicator(state, out) {
    this->exact = exact;
}

ResetIndicator::~ResetIndicator() = default;

void ResetIndicator::reset(int32_t clock, int32_t value) {
    out[clock] = static_cast<float>(value);
    if (exact) exact[clock] = value;
}

void ResetIndicator::addCost(int32_t amount) {
    // Wrapping sum, as every other integer sum of the model.
    cost = static_cast<int32_t>(static_cast<uint32_t>(cost) + static_cast<uint32_t>(amount));
}

int32_t ResetIndicator::getLocation(int32_t process) {
    return state->getLocation(process);
}

GlobalState* ResetIndicator::getGlobalState() {
    throw Bug("ResetIndicator cannot return GlobalState");
}
