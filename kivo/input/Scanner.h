// Process-wide scanner state and the input-buffer operations of the generated scanner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>

#include "kivo/semantics/Position.h"

namespace KIVO
{
    // Bits of the syntax mask: which words are keywords, whether "=<" and "=>" are
    // operators and whether a line feed is a token.
    constexpr int32_t syntaxOld = 1;
    constexpr int32_t syntaxNew = 2;
    constexpr int32_t syntaxProperty = 4;
    constexpr int32_t syntaxModel = 8;

    // The mask of the current parse: syntaxModel | syntaxOld, syntaxModel | syntaxNew
    // or syntaxProperty. Written by the parse set-up before every parse.
    extern int32_t syntaxMask;

    // Writes a span as line.column, line.first-last or line.column-line.column, the
    // last column shown inclusive.
    std::ostream& operator<<(std::ostream& out, const position_t& position);
}

// The buffer operations of the generated scanner (prefix kivo_). A buffer must be
// current while a parse runs and is deleted by whoever created it.
struct yy_buffer_state;
yy_buffer_state* kivo__scan_string(const char* text);
yy_buffer_state* kivo__scan_bytes(const char* bytes, int length);
// The buffer must end in two NUL bytes; size counts them.
yy_buffer_state* kivo__scan_buffer(char* base, size_t size);
yy_buffer_state* kivo__create_buffer(FILE* file, int size);
void kivo__switch_to_buffer(yy_buffer_state* buffer);
void kivo__delete_buffer(yy_buffer_state* buffer);

// Reads the next token; leaves its value in kivo_lval and its span in kivo_lloc.
// Returns 0 at the end of the buffer, and again on every later call.
int kivo_lex();
