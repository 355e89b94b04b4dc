// Feeds arbitrary bytes to the XML entry point as one old-syntax model document, as the
// server does. The document may be read (with or without recorded errors) or fail as a
// whole with MalformedDocumentException; any other exception escaping the entry point is
// a finding, as is any crash, leak or sanitizer report, and an error list left pointing
// at a path that is gone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/fuzz/QuietXml.h"

#include "kivo/input/MalformedDocumentException.h"
#include "kivo/input/ParseEntryPoints.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceXmlDiagnostics();

    std::string document(reinterpret_cast<const char*>(data), size);
    KIVO::TimedAutomataSystem system;
    KIVO::ErrorHandler errors;
    try {
        KIVO::parseXMLBuffer(document.data(), document.size(), &errors, &system, false);
    } catch (const KIVO::MalformedDocumentException&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exception escaped the entry point: %s\n", e.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "unknown exception escaped the entry point\n");
        std::abort();
    }
    if (errors.getCurrentPath() != nullptr) std::abort();
    return 0;
}
