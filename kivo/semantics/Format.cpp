/*
 * Formats printf-style text into a fixed buffer, leaving it empty when formatting fails.
 */
#include "kivo/semantics/Format.h"

#include <cstdio>

namespace KIVO {

void formatInto(char* buf, std::size_t size, const char* format, va_list args) {
    if (size == 0) return;
    if (std::vsnprintf(buf, size, format, args) < 0) buf[0] = '\0';
    buf[size - 1] = '\0';
}

} // namespace KIVO
