#include "engine/stages/NewSuccessorToWaitingStateFilter.h"

#include <cstring>

#include "engine/pw/DiscreteHash.h"
#include "engine/stages/ReductionMode.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/states/GlobalState.h"

void NewSuccessorToWaitingStateFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "system") == 0) system = value.get<System>();
}

bool NewSuccessorToWaitingStateFilter::storeFlag(const System& system, int mode,
                                                 const Transition* const* transitions,
                                                 const GlobalState* state) {
    switch (mode) {
        case 0:
            return true;
        case 1: {
            for (int p = 0; p < system.getProcessCount(); ++p)
                if (system.getProcess(p)->getControlState(state->location(p))->isCommitted())
                    return !system.isTransient(transitions, state);
            return true;
        }
        default:
            return !system.isTransient(transitions, state);
    }
}

bool NewSuccessorToWaitingStateFilter::put(Successor* successor) {
    WaitingState waiting{successor->first,
                         storeFlag(*system, ReductionMode::get(), successor->second, successor->first),
                         discreteHash(*successor->first)};
    return output->put(&waiting);
}
