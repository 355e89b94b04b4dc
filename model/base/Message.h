#ifndef OSTREL_MODEL_BASE_MESSAGE_H
#define OSTREL_MODEL_BASE_MESSAGE_H

#include <cstdarg>
#include <cstddef>

// Size of every exception's message buffer: at most 255 characters and the terminator.
constexpr std::size_t kMessageSize = 256;

// Formats printf-style into buf, cutting the text to size - 1 characters.
void formatMessage(char* buf, std::size_t size, const char* format, va_list args);
// Copies text verbatim (no formatting), cut to size - 1 characters.
void copyMessage(char* buf, std::size_t size, const char* text);

#endif
