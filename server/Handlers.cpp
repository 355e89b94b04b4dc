#include "server/Handlers.h"

#include "server/InputReader.h"
#include "server/ProtocolError.h"
#include "server/ServerState.h"

namespace {

[[noreturn]] void notAvailable(const char* command) {
    throw ProtocolError("%s: command not available yet", command);
}

}  // namespace

void handleGetInitialState() {
    ensureModelChecker();
    notAvailable("getInitialState");
}

void handleGetTransitions() {
    ensureModelChecker();
    notAvailable("getTransitions");
}

void handleGetSuccessor() {
    ensureModelChecker();
    notAvailable("getSuccessor");
}

void handleStartState() {
    resetModelChecker();
    ensureModelChecker();
    notAvailable("startState");
}

void handleModelCheck() {
    ensureModelChecker();
    notAvailable("modelCheck");
}

