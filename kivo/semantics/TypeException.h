#ifndef OSTREL_KIVO_SEMANTICS_TYPE_EXCEPTION_H
#define OSTREL_KIVO_SEMANTICS_TYPE_EXCEPTION_H

#include <exception>
#include <iosfwd>

namespace KIVO {

// The library's error exception: a problem in the model text. The grammar parser and the
// XML reader catch it and record its message as an error at the current position.
class TypeException : public std::exception {
public:
    // printf-style; the message is cut to 255 characters. Pass client text through "%s".
    explicit TypeException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return message; }

private:
    char message[256];
};

// Writes "TypeException: " and the message.
std::ostream& operator<<(std::ostream& out, const TypeException& e);

} // namespace KIVO

#endif
