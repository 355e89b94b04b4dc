/*
 * Maps identifier text to grammar keyword tokens. A fixed table of 34 entries gives each word its
 * token and a mask of the syntaxes in which it is a keyword: 7 is all three syntaxes, 3 is old and
 * new, 2 is new only, 4 is property only. findKeyword searches the table linearly. isKeyword
 * applies that search to a NUL-terminated word and then tests the entry's mask against the
 * caller's syntax bits.
 */
#include "kivo/input/Keywords.h"

#include "kivo_grammar.hpp"

#include <array>
#include <cstring>

namespace KIVO
{
    namespace
    {
        // "const" is listed with T_CONST; the scanner turns it into T_OLDCONST in the
        // old syntax.
        constexpr std::array<Keyword, 34> keywords{{
            {"not", T_KW_NOT, 7},
            {"and", T_KW_AND, 7},
            {"or", T_KW_OR, 7},
            {"imply", T_KW_IMPLY, 7},
            {"true", T_TRUE, 7},
            {"false", T_FALSE, 7},
            {"const", T_CONST, 3},
            {"urgent", T_URGENT, 3},
            {"broadcast", T_BROADCAST, 3},
            {"chan_priority", T_CHAN_PRIORITY, 3},
            {"proc_priority", T_PROC_PRIORITY, 3},
            {"system", T_SYSTEM, 3},
            {"process", T_PROCESS, 3},
            {"state", T_STATE, 3},
            {"commit", T_COMMIT, 3},
            {"init", T_INIT, 3},
            {"trans", T_TRANS, 3},
            {"guard", T_GUARD, 3},
            {"sync", T_SYNC, 3},
            {"assign", T_ASSIGN, 3},
            {"while", T_WHILE, 2},
            {"for", T_FOR, 2},
            {"do", T_DO, 2},
            {"if", T_IF, 2},
            {"else", T_ELSE, 2},
            {"return", T_RETURN, 2},
            {"struct", T_STRUCT, 2},
            {"typedef", T_TYPEDEF, 2},
            {"meta", T_META, 2},
            {"progress", T_PROGRESS, 2},
            {"before_update", T_BEFORE, 2},
            {"after_update", T_AFTER, 2},
            {"quit", T_QUIT, 4},
            {"deadlock", T_DEADLOCK, 4},
        }};
    }

    // Answers a pointer into the static table, so the entry stays valid for the life of the
    // program; no copy is made.
    const Keyword* findKeyword(const char* word, size_t length)
    {
        // Every identifier of the text passes here; the words are 2 to 13 bytes, so
        // the length test rejects most candidates before any byte is compared.
        if (length < 2 || length > 13) {
            // Also rejects the empty word before word[0] is read.
            return nullptr;
        }
        for (const Keyword& keyword : keywords) {
            // Comparing the first byte first skips most entries. The length test makes the match
            // exact, so the input "form" (length 4) is not taken for "for" (length 3).
            if (keyword.word[0] == word[0] && std::strlen(keyword.word) == length &&
                std::memcmp(keyword.word, word, length) == 0) {
                return &keyword;
            }
        }
        // Reached for every word of the right length that is not in the table.
        return nullptr;
    }

    // The word must be NUL-terminated, because its length is taken with strlen.
    bool isKeyword(const char* word, int32_t mask)
    {
        const Keyword* keyword = findKeyword(word, std::strlen(word));
        // "while" has mask 2 (syntaxNew), so isKeyword("while", syntaxOld) is false because 2 & 1
        // is 0, while isKeyword("while", syntaxNew) is true.
        return keyword != nullptr && (keyword->mask & mask) != 0;
    }
}
