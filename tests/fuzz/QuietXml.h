#ifndef OSTREL_TESTS_FUZZ_QUIET_XML_H
#define OSTREL_TESTS_FUZZ_QUIET_XML_H

#include <libxml/xmlerror.h>

namespace fuzz {

inline void ignoreGeneric(void*, const char*, ...) {}
inline void ignoreStructured(void*, xmlErrorPtr) {}

// libxml2's diagnostics of broken documents would only slow the search down. Idempotent.
inline void silenceXmlDiagnostics() {
    static const bool quiet = [] {
        xmlSetGenericErrorFunc(nullptr, ignoreGeneric);
        xmlSetStructuredErrorFunc(nullptr, ignoreStructured);
        return true;
    }();
    (void)quiet;
}

}  // namespace fuzz

#endif
