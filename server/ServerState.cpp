#include "server/ServerState.h"

#include "server/ProtocolError.h"

ServerState& serverState() {
    static ServerState state;
    return state;
}

InputReader& serverInput() { return *serverState().input; }

std::ostream& serverOutput() { return *serverState().output; }

void ensureModelChecker() {
    ServerState& state = serverState();
    if (state.modelChecker) return;
    if (state.currentSystem == nullptr) throw ProtocolError("No system received");
    // Building the runtime model arrives with the model loader.
    throw ProtocolError("Model checker not available in this build");
}

void resetModelChecker() {
    ServerState& state = serverState();
    if (!state.modelChecker) return;
    state.currentStartState = nullptr;
    state.modelChecker = nullptr;
}
