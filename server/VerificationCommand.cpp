// The modelCheck command: one query to a verdict and, when asked for, a trace.

#include <ostream>
#include <string>

#include "kivo/semantics/ErrorHandler.h"
#include "loading/PropertyBuilder.h"
#include "model/base/Bug.h"
#include "model/zones/RawBound.h"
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
    ServerState& server = serverState();
    ModelChecker& checker = *server.modelChecker;
    std::string text;
    if (!serverInput().readDocument(text)) throw ProtocolError("Protocol violation when receiving property");

    // A NUL byte would end the text for anything reading it as a C string.
    if (text.find('\0') != std::string::npos) throw ProtocolError("Property holds a NUL byte");

    Ref<PropertyBuilder> properties = checker.makePropertyBuilder();
    properties->parse(text);
    if (properties->hasErrors()) throw InputError(properties->getErrors().getErrors().front().message.c_str());
    if (properties->getProperties().size() != 1) throw ProtocolError("Can only handle one property at a time");

    const QueryRecord& query = properties->getProperties().front();
    Job job(checker.getSystem(), query.line, query.number, query.type, query.expression, query.formula);
    checker.modelCheck(job);

    if (job.getFirstTrace()) {
        // The replay computes zones the search never had (from a start state the client
        // set, without extrapolation), so a bound may saturate in it. It runs once without
        // output first, as a scope of its own (printTrace begins it): such a trace is
        // refused before the reply starts.
        std::ostream discard(nullptr);
        printTrace(discard, job.getFirstTrace(), job.getSecondTrace(), server.currentStartState, checker.getSystem(),
                   checker.getAllocator());
        if (OutOfRangeBounds::saturated()) throw ProtocolError("%s", ModelChecker::kBoundOverflow);
    }

    std::ostream& out = serverOutput();
    out << "ok\n";
    switch (job.getResult()) {
        case AbstractJob::kSatisfied:
            out << "T\n";
            break;
        case AbstractJob::kNotSatisfied:
            out << "F\n";
            break;
        case AbstractJob::kMaybe:
            out << "M\n";
            break;
        default:
            throw Bug("Internal error");
    }
    if (!job.getFirstTrace()) {
        out << ".\n";
        return;
    }
    printTrace(out, job.getFirstTrace(), job.getSecondTrace(), server.currentStartState, checker.getSystem(),
               checker.getAllocator());
}
