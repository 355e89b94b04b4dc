// Feeds arbitrary bytes to the server as one protocol session. A session may end only by
// "quit" or end of input (status 0); an unexpected exception (status 1) is a finding, as
// is any crash, leak or sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/fuzz/QuietXml.h"

#include "server/Options.h"
#include "server/Server.h"
#include "server/ServerState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceXmlDiagnostics();

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    const int status = runServer(in, out);
    // Each input is a session of a fresh server: nothing of it reaches the next input, so
    // a finding replays from its file alone, and what it leaves is released here, as main
    // does, not by static destruction at exit (which reported the diagram store's pages
    // as leaked when the fuzzer merged a corpus).
    releaseServerState();
    serverOptions() = Options();
    if (status != 0) std::abort();
    return 0;
}
