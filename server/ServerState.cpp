#include "server/ServerState.h"


#include "kivo/semantics/TimedAutomataSystem.h"
#include "loading/ModelLoadError.h"
#include "server/Options.h"
#include "server/ProtocolError.h"

ServerState& serverState() {
    // Never destroyed: tearing a runtime model down from a static destructor would run
    // after the global tables it clears are gone. main releases the state itself.
    static ServerState& state = *new ServerState;
    return state;
}

void releaseServerState() {
    resetModelChecker();
    installDocument(nullptr);
}

InputReader& serverInput() { return *serverState().input; }

std::ostream& serverOutput() { return *serverState().output; }

void ensureModelChecker() {
    ServerState& state = serverState();
    if (state.modelChecker) return;
    if (state.currentSystem == nullptr) throw ProtocolError("No system received");
    // The start state is taken before anything is stored, so a failure leaves neither.
    Ref<ModelChecker> checker;
    try {
        checker = Ref<ModelChecker>(new ModelChecker(state.currentSystem, serverOptions().record));
    } catch (const ModelLoadError& e) {
        // A model the runtime cannot hold is the client's problem, not the server's: the
        // partial load has been undone, so the session can go on with another document.
        throw ProtocolError("%s", e.what());
    }
    GlobalState* start = checker->getInitialState();
    state.modelChecker = checker;
    state.currentStartState = start;
}

void installDocument(KIVO::TimedAutomataSystem* document) {
    ServerState& state = serverState();
    resetModelChecker();
    delete state.currentSystem;
    state.currentSystem = document;
}

void resetModelChecker() {
    ServerState& state = serverState();
    if (!state.modelChecker) return;
    state.currentStartState = nullptr;
    state.modelChecker = nullptr;
}
