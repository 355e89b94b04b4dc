// Feeds arbitrary bytes to the server as one protocol session. A session may end only by
// "quit" or end of input (status 0); an unexpected exception (status 1) is a finding, as
// is any crash, leak or sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <libxml/xmlerror.h>

#include "server/Server.h"

namespace {

void ignoreGeneric(void*, const char*, ...) {}
void ignoreStructured(void*, xmlErrorPtr) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // libxml2's diagnostics of broken documents would only slow the search down.
    static const bool quiet = [] {
        xmlSetGenericErrorFunc(nullptr, ignoreGeneric);
        xmlSetStructuredErrorFunc(nullptr, ignoreStructured);
        return true;
    }();
    (void)quiet;

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    if (runServer(in, out) != 0) std::abort();
    return 0;
}
