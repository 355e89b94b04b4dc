/*
 * Formats a printf-style message into the exception's fixed buffer, and prints the exception
 * behind a "TypeException: " prefix.
 */
#include "kivo/semantics/TypeException.h"

#include <ostream>

#include "kivo/semantics/Format.h"

namespace KIVO {

TypeException::TypeException(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatInto(message, sizeof message, format, args);
    va_end(args);
}

std::ostream& operator<<(std::ostream& out, const TypeException& e) {
    return out << "TypeException: " << e.what();
}

} // namespace KIVO
