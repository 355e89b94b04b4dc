// The keyword table of the declaration and query languages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KIVO
{
    struct Keyword
    {
        const char* word;
        int32_t token;  // grammar token number
        int32_t mask;   // syntaxOld | syntaxNew | syntaxProperty: where it is a keyword
    };

    // The entry of the word (length bytes, exact and case-sensitive match), or null.
    const Keyword* findKeyword(const char* word, size_t length);

    // True when the NUL-terminated word is a keyword in one of the syntaxes of mask.
    bool isKeyword(const char* word, int32_t mask);
}
