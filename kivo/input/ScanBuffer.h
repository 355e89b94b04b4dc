// The scanner's input for one parse.
#pragma once

#include <cstddef>
#include <cstdio>

struct yy_buffer_state;

namespace KIVO
{
    // Makes a scanner buffer current and deletes it when it goes, also when the parse
    // ends by an exception. One exists at a time: the scanner reads only the current one.
    class ScanBuffer
    {
    public:
        // A copy of a NUL-terminated string.
        explicit ScanBuffer(const char* text);
        // A copy of length bytes, NUL bytes included.
        ScanBuffer(const char* bytes, size_t length);
        // A buffer of 16384 bytes over an open file.
        explicit ScanBuffer(FILE* file);
        ~ScanBuffer();

        ScanBuffer(const ScanBuffer&) = delete;
        ScanBuffer& operator=(const ScanBuffer&) = delete;

    private:
        yy_buffer_state* buffer;
    };
}
