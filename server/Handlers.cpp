#include "server/Handlers.h"

#include <string>

#include "server/InputReader.h"
#include "server/ProtocolError.h"
#include "server/ServerState.h"
#include "server/Version.h"

namespace {

[[noreturn]] void notAvailable(const char* command) {
    throw ProtocolError("%s: command not available yet", command);
}

}  // namespace

void handleVersion() {
    serverOutput() << "ok\nOSTREL version " << kVersionMajor << '.' << kVersionMinor << '.'
                   << kVersionPatch << ", " << kReleaseMonth << ' ' << kReleaseYear
                   << " -- server.\n.\n";
}

void handleNewXMLSystem2() {
    resetModelChecker();
    std::string text;
    if (!serverInput().readDocument(text)) throw ProtocolError("Protocol violation when receiving system");
    notAvailable("newXMLSystem2");
}

void handleSyntaxCheck() {
    std::string text;
    if (!serverInput().readDocument(text)) throw ProtocolError("Protocol violation when receiving system");
    notAvailable("syntaxCheck");
}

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

