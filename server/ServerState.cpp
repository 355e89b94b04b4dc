#include "server/ServerState.h"

#include <exception>
#include <new>

#include "kivo/semantics/TimedAutomataSystem.h"
#include "server/Options.h"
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
    // The start state is taken before anything is stored, so a failure leaves neither.
    Ref<ModelChecker> checker;
    try {
        checker = Ref<ModelChecker>(new ModelChecker(state.currentSystem, serverOptions().record));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const ProtocolError&) {
        throw;
    } catch (const std::exception& e) {
        // A model that cannot be loaded is the client's problem, not the server's: the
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
