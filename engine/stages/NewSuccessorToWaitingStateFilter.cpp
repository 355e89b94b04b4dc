/*
 * Wraps each successor's state, store flag and discrete hash into a WaitingState for the next
 * stage.
 */
#include "engine/stages/NewSuccessorToWaitingStateFilter.h"

#include <cstring>

#include "engine/pw/DiscreteHash.h"
#include "engine/stages/ReductionMode.h"
#include "model/states/GlobalState.h"

void NewSuccessorToWaitingStateFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "system") == 0) system = value.get<System>();
}

bool NewSuccessorToWaitingStateFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    const bool keep = ReductionMode::keeps(ReductionMode::get(), *system, successor->second, state);
    // This WaitingState ends when put returns; the next stage gets only its address.
    WaitingState waiting{state, keep, discreteHash(*state)};
    return output->put(&waiting);
}
