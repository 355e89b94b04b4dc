#ifndef OSTREL_SERVER_SERVER_H
#define OSTREL_SERVER_SERVER_H

#include <istream>
#include <ostream>

#include "server/CommandTable.h"

// Web page named by the out-of-memory reply.
extern const char* const kOutOfMemoryPage;

// Runs one protocol session over the given streams: greeting, then one command at a time
// until "quit", end of input or an unexpected exception. Returns the exit status (0 or 1).
// The lookup is replaceable so that tests can drive the loop with handlers of their own.
int runServer(std::istream& in, std::ostream& out, CommandLookup lookup = lookupCommand);

#endif
