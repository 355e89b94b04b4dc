/*
 * Fills fixed-size message buffers, so every text ends with a terminator.
 */
#include "model/base/Message.h"

#include <cstdio>
#include <cstring>

void formatMessage(char* buf, std::size_t size, const char* format, va_list args) {
    if (size == 0) return;
    // A formatting error leaves an empty message; longer text is cut at size - 1.
    if (std::vsnprintf(buf, size, format, args) < 0) buf[0] = '\0';
    buf[size - 1] = '\0';
}

void copyMessage(char* buf, std::size_t size, const char* text) {
    if (size == 0) return;
    // Null text is copied as an empty message.
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(buf, text, n);
    buf[n] = '\0';
}
