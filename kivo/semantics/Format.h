#ifndef OSTREL_KIVO_SEMANTICS_FORMAT_H
#define OSTREL_KIVO_SEMANTICS_FORMAT_H

#include <cstdarg>
#include <cstddef>

namespace KIVO {

// Formats printf-style into buf, never past its end: a longer text is cut to size - 1
// characters and the buffer is always zero-terminated.
void formatInto(char* buf, std::size_t size, const char* format, va_list args);

} // namespace KIVO

#endif
