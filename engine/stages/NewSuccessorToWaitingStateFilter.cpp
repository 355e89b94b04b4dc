#include "engine/NewSuccessorToWaitingStateFilter.h"

#include <cstring>

#include "engine/ReductionMode.h"
#include "engine/pw/DiscreteHash.h"
#include "model/ControlState.h"
#include "model/GlobalState.h"
#include "model/Process.h"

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
