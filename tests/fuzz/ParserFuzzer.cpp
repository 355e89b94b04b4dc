// libFuzzer target over (syntax, part, text): any input must parse to a result or to
// recorded errors, never crash, overflow a buffer or leave the parser unusable.
#include "kivo/input/Parser.h"
#include "kivo/input/ScanBuffer.h"
#include "kivo/input/Scanner.h"
#include "tests/kivo/input/RecordingBuilder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // First byte: bit 0 selects the syntax, the rest the part (12 is no part at all).
    bool newSyntax = (data[0] & 1) != 0;
    int32_t part = (data[0] >> 1) % 13;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    KIVO::RecordingBuilder builder;
    KIVO::ErrorHandler errors;
    int32_t result = 0;
    {
        KIVO::ScanBuffer input(text.data(), text.size());
        result = part == KIVO::partProperty ? KIVO::runPropertyParser(&builder, &errors)
                                            : KIVO::runParser(&builder, &errors, newSyntax, part);
    }
    KIVO::beginScan(nullptr, nullptr, KIVO::syntaxProperty);
    // An aborted parse always comes with a recorded error.
    if (result < 0 && !errors.hasErrors()) {
        __builtin_trap();
    }
    return 0;
}
