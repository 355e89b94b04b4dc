// libFuzzer target over (syntax, part, text) through the system builder and, when the
// parse recorded no error, the type checker and the range checker: any input must end in
// a parsed system or recorded errors, never in a crash, a leak or an escaped exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kivo/input/Parser.h"
#include "kivo/input/ScanBuffer.h"
#include "kivo/input/Scanner.h"
#include "kivo/input/SystemBuilder.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/RangeChecker.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "kivo/semantics/TypeChecker.h"
#include "kivo/semantics/UndefinedRangeException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool newSyntax = (data[0] & 1) != 0;
    int32_t part = (data[0] >> 1) % 11; // queries have no system builder behaviour
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    KIVO::TimedAutomataSystem system;
    KIVO::ErrorHandler errors;
    {
        KIVO::SystemBuilder builder(&system);
        KIVO::ScanBuffer input(text.data(), text.size());
        KIVO::runParser(&builder, &errors, newSyntax, part);
    }
    KIVO::beginScan(nullptr, nullptr, KIVO::syntaxProperty);
    if (errors.hasErrors()) return 0;
    {
        KIVO::TypeChecker checker(&system, &errors);
        system.accept(checker);
    }
    if (errors.hasErrors()) return 0;
    // What model loading asks: the ranges of the edges' labels, per process.
    for (KIVO::process_t& p : system.getProcesses()) {
        KIVO::RangeChecker checker(system, p);
        for (KIVO::transition_t& e : p.templ->transitions) {
            for (const KIVO::expression_t* x : {&e.guard, &e.assign}) {
                try {
                    checker.getRange(*x);
                } catch (const KIVO::UndefinedRangeException&) {
                }
            }
        }
    }
    return 0;
}
