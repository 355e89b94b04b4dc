/*
 * Wraps the generated scanner's buffer calls so that each buffer is created current and is deleted
 * by the destructor.
 */
#include "kivo/input/ScanBuffer.h"

#include "kivo/input/Scanner.h"

#include <climits>
#include <new>

namespace KIVO
{
    namespace
    {
        // The scanner's read buffer size for file input.
        constexpr int fileBufferSize = 16384;
    }

    ScanBuffer::ScanBuffer(const char* text)
        : buffer(kivo__scan_string(text))
    {
    }

    ScanBuffer::ScanBuffer(const char* bytes, size_t length)
    {
        // The scanner counts in int; a longer text cannot be scanned at all.
        if (length > static_cast<size_t>(INT_MAX) - 2) {
            throw std::bad_alloc();
        }
        buffer = kivo__scan_bytes(bytes, static_cast<int>(length));
    }

    ScanBuffer::ScanBuffer(FILE* file)
        : buffer(kivo__create_buffer(file, fileBufferSize))
    {
        // Only the file constructor switches buffers explicitly, because the string and byte calls
        // make their buffer current themselves.
        kivo__switch_to_buffer(buffer);
    }

    ScanBuffer::~ScanBuffer()
    {
        kivo__delete_buffer(buffer);
    }
}
