/*
 * Runs one protocol session: a greeting block, then one command line at a time, looked up through
 * the given lookup and handed to its handler, which uses the streams that SessionStreams puts into
 * the shared server state. Request errors (ProtocolError, InputError) and out of memory become
 * error blocks and the loop goes on. End of input, or an entry with no handler, returns 0. Any
 * other exception writes an error block and returns 1. Output is flushed after each command.
 */
#include "server/Server.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "server/EndOfInput.h"
#include "server/FramedText.h"
#include "server/InputError.h"
#include "server/InputReader.h"
#include "server/ProtocolError.h"
#include "server/ServerState.h"

const char* const kOutOfMemoryPage = "docs/out-of-memory.md (in the server's source distribution)";

namespace {

void writeError(std::ostream& out, const char* message) {
    out << "error\n" << framedText(message) << "\n.\n";
}

// Points the handlers at this session's streams and restores the previous ones after,
// so nested or repeated runs in one process (tests) stay independent.
class SessionStreams {
public:
    // The previous streams are saved before they are overwritten, so the destructor can put them
    // back on every return path out of runServer.
    SessionStreams(InputReader& in, std::ostream& out)
        : state(serverState()), savedIn(state.input), savedOut(state.output) {
        state.input = &in;
        state.output = &out;
    }
    ~SessionStreams() {
        state.input = savedIn;
        state.output = savedOut;
    }

private:
    ServerState& state;
    InputReader* savedIn;
    std::ostream* savedOut;
};

}  // namespace

int runServer(std::istream& in, std::ostream& out, CommandLookup lookup) {
    InputReader reader(in);
    SessionStreams streams(reader, out);

    out << "ok\n.\n";
    out.flush();

    std::string line;
    for (;;) {
        // End of input between commands ends the session with status 0 and writes no reply.
        if (reader.atEnd()) return 0;
        try {
            reader.readLine(line, InputReader::kCommandLineLimit);
            if (line.empty()) continue;
            // Every name has at most 15 characters, so a longer line is refused whole.
            if (line.size() > InputReader::kCommandLineLimit)
                throw ProtocolError("Command line too long (more than %zu characters)",
                                    InputReader::kCommandLineLimit);
            const CommandEntry* entry = lookup(line.data(), line.size());
            if (entry == nullptr) {
                // The name is echoed whole: a NUL byte would end it in the message.
                std::replace(line.begin(), line.end(), '\0', '?');
                throw ProtocolError("%s: Unknown command", line.c_str());
            }
            // An entry without a handler ends the session with status 0 and writes nothing more.
            if (entry->handler == nullptr) return 0;
            entry->handler();
        } catch (const EndOfInput&) {
            out.flush();
            return 0;
        } catch (const ProtocolError& e) {
            writeError(out, e.what());
        } catch (const InputError& e) {
            writeError(out, e.what());
        } catch (const std::bad_alloc&) {
            // The text is fixed, so unlike the other messages it is written unframed.
            out << "error\nOut of memory. See \n" << kOutOfMemoryPage << "\nfor more information.\n.\n";
        } catch (const std::exception& e) {
            out << "error\nCAUGHT EXCEPTION: " << framedText(e.what()) << "\n.\n";
            out.flush();
            return 1;
        } catch (...) {
            out << "error\nCAUGHT EXCEPTION: unknown exception\n.\n";
            out.flush();
            return 1;
        }
        out.flush();
    }
}
