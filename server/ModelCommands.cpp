// Handlers of the commands that deal with the model as a whole: version, newXMLSystem2
// and syntaxCheck.

#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "kivo/input/MalformedDocumentException.h"
#include "kivo/input/ParseEntryPoints.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"
#include "server/FramedText.h"
#include "server/Handlers.h"
#include "server/InputReader.h"
#include "server/Protocol.h"
#include "server/ProtocolError.h"
#include "server/ServerState.h"
#include "server/Version.h"

namespace {

std::string readModelDocument() {
    std::string text;
    if (!serverInput().readDocument(text)) throw ProtocolError("Protocol violation when receiving system");
    return text;
}

// Parses and checks text (old syntax) into document and errors. A document the reader
// cannot walk at all is refused with an error reply, and nothing of it is kept.
void parseDocument(const std::string& text, KIVO::ErrorHandler& errors, KIVO::TimedAutomataSystem& document) {
    try {
        KIVO::parseXMLBuffer(text.data(), text.size(), &errors, &document, false);
    } catch (const KIVO::MalformedDocumentException& e) {
        throw ProtocolError("Malformed model document: %s", e.what());
    }
}

void writeFindings(std::ostream& out, const KIVO::ErrorHandler& errors) {
    out << "ok\n";
    printErrors(out, "error", errors.getErrors());
    printErrors(out, "warning", errors.getWarnings());
    out << ".\n";
}

// Per process, in system-line order: its name, its template's name, a name and an
// argument line per bound parameter, ".". Parameters come in their declaration order in
// the template (the mapping itself is ordered by symbol identity, which means nothing to
// a client).
void writeProcesses(std::ostream& out, KIVO::TimedAutomataSystem& document) {
    for (KIVO::process_t& process : document.getProcesses()) {
        out << framedText(process.symbol.getName()) << '\n';
        out << (process.templ ? framedText(process.templ->symbol.getName()) : std::string()) << '\n';
        std::set<KIVO::symbol_t> written;
        auto writeParameter = [&](const KIVO::symbol_t& parameter) {
            auto entry = process.mapping.find(parameter);
            if (entry == process.mapping.end() || !written.insert(parameter).second) return;
            out << framedText(parameter.getName()) << '\n' << framedText(entry->second.toString()) << '\n';
        };
        if (process.templ) {
            const KIVO::scope_t& parameters = process.templ->parameters;
            for (int32_t i = 0, n = parameters.empty() ? 0 : parameters.getSize(); i < n; ++i)
                writeParameter(parameters[i]);
        }
        // Whatever the template's list does not name still gets listed.
        for (const auto& entry : process.mapping) writeParameter(entry.first);
        out << ".\n";
    }
}

void writeModelDescription(std::ostream& out, KIVO::TimedAutomataSystem& document) {
    for (int v = 0, n = IntegerInfo::nonHiddenCount(); v < n; ++v)
        out << framedText(IntegerInfo::get(v).name) << ' ';
    out << '\n';
    const int tau = ClockInfo::getTauIndex();
    for (int c = 0, n = ClockInfo::size(); c < n; ++c)
        if (c != tau) out << framedText(ClockInfo::getName(c)) << ' ';
    out << '\n';
    writeProcesses(out, document);
}

}  // namespace

void handleVersion() {
    serverOutput() << "ok\nOSTREL version " << kVersionMajor << '.' << kVersionMinor << '.' << kVersionPatch
                   << ", " << kReleaseMonth << ' ' << kReleaseYear << " -- server.\n.\n";
}

void handleNewXMLSystem2() {
    resetModelChecker();
    std::string text = readModelDocument();
    auto document = std::make_unique<KIVO::TimedAutomataSystem>();
    KIVO::ErrorHandler errors;
    parseDocument(text, errors, *document);

    std::ostream& out = serverOutput();
    writeFindings(out, errors);
    if (errors.hasErrors()) {
        // The previous document stays current; its model checker is rebuilt on demand.
        out << ".\n";
        return;
    }
    KIVO::TimedAutomataSystem* installed = document.release();
    installDocument(installed);
    ensureModelChecker();
    writeModelDescription(out, *installed);
    out << ".\n";
}

void handleSyntaxCheck() {
    std::string text = readModelDocument();
    KIVO::TimedAutomataSystem document;
    KIVO::ErrorHandler errors;
    parseDocument(text, errors, document);

    std::ostream& out = serverOutput();
    writeFindings(out, errors);
    if (!errors.hasErrors()) {
        out << "\n\n";
        writeProcesses(out, document);
    }
    out << ".\n";
}
