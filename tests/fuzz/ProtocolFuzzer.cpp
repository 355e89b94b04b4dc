// Feeds arbitrary bytes to the server as one protocol session. A session may end only by
// "quit" or end of input (status 0); an unexpected exception (status 1) is a finding, as
// is any crash, leak or sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/fuzz/QuietXml.h"

#include "server/Server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceXmlDiagnostics();

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    if (runServer(in, out) != 0) std::abort();
    return 0;
}
