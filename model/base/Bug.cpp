/*
 * Builds a Bug's printf-style message in its fixed buffer.
 */
#include "model/base/Bug.h"

Bug::Bug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatMessage(message, sizeof message, format, args);
    va_end(args);
}
