/*
 * Maps a command name to its protocol entry by a linear scan of a fixed table; "quit" is the entry
 * whose handler is null.
 */
#include "server/CommandTable.h"

#include <cstring>

#include "server/Handlers.h"

namespace {

// In id order; the ids are part of the protocol's history and stay fixed.
const CommandEntry kCommands[] = {
    {"newXMLSystem2", 0, handleNewXMLSystem2},
    {"syntaxCheck", 1, handleSyntaxCheck},
    {"getInitialState", 2, handleGetInitialState},
    {"getTransitions", 3, handleGetTransitions},
    {"modelCheck", 4, handleModelCheck},
    {"setOptions", 5, handleSetOptions},
    {"startState", 6, handleStartState},
    {"quit", 7, nullptr},
    {"version", 8, handleVersion},
    {"getSuccessor", 9, handleGetSuccessor},
};

}  // namespace

const CommandEntry* lookupCommand(const char* name, std::size_t length) {
    // Cuts off lengths no entry can have. "quit" is the shortest name (4 characters) and
    // "getInitialState" the longest (15).
    if (length < 4 || length > 15) return nullptr;
    for (const CommandEntry& entry : kCommands) {
        // The length check lets memcmp stay within the entry's name and demands a whole match, so
        // "vers" with length 4 does not match "version".
        if (std::strlen(entry.name) == length && std::memcmp(entry.name, name, length) == 0)
            return &entry;
    }
    return nullptr;
}
