// The modelCheck command: one query to a verdict and, when asked for, a trace.

#include <string>

#include "model/Bug.h"
#include "server/Handlers.h"
#include "server/InputError.h"
#include "server/InputReader.h"
#include "server/Job.h"
#include "server/ModelChecker.h"
#include "server/Protocol.h"
#include "server/ProtocolError.h"
#include "server/ServerState.h"

void handleModelCheck() {
    ensureModelChecker();
    std::string text;
    if (!serverInput().readDocument(text)) throw ProtocolError("Protocol violation when receiving property");
    // Query parsing arrives with the query builder of model loading.
    throw ProtocolError("Query parsing not available in this build");
}
