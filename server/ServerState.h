#ifndef OSTREL_SERVER_SERVER_STATE_H
#define OSTREL_SERVER_SERVER_STATE_H

#include <ostream>

#include "model/base/Ref.h"
#include "server/InputReader.h"
#include "server/ModelChecker.h"

namespace KIVO {
class TimedAutomataSystem;
}
class GlobalState;

// The process-wide state that the command handlers share, and the request and reply
// streams of the running session.
struct ServerState {
    // Parsed document of the last successful newXMLSystem2, or null; owned here.
    KIVO::TimedAutomataSystem* currentSystem = nullptr;
    // Created on demand; owns the runtime model of currentSystem.
    Ref<ModelChecker> modelChecker;
    // State traces are replayed from; a block of the model checker's allocator, so it is
    // never freed on its own. Null whenever modelChecker is null.
    GlobalState* currentStartState = nullptr;

    InputReader* input = nullptr;
    std::ostream* output = nullptr;
};

ServerState& serverState();
InputReader& serverInput();
std::ostream& serverOutput();

// Creates the model checker of the current document when there is none; ProtocolError
// "No system received" when no document was ever installed.
void ensureModelChecker();
// Discards the model checker, its runtime model and the start state.
void resetModelChecker();
// Makes document (owned from now on) the current one, deleting the previous one; the
// model checker of the previous one is discarded first.
void installDocument(KIVO::TimedAutomataSystem* document);
// Discards the model checker and the current document (end of the process, tests).
void releaseServerState();

#endif
