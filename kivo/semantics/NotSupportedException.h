#ifndef OSTREL_KIVO_SEMANTICS_NOT_SUPPORTED_EXCEPTION_H
#define OSTREL_KIVO_SEMANTICS_NOT_SUPPORTED_EXCEPTION_H

#include <exception>

namespace KIVO {

// A parser callback that the builder in use does not implement. Not a TypeException, so
// the grammar parser does not record it: it ends the parse and reaches the caller.
class NotSupportedException : public std::exception {
public:
    const char* what() const noexcept override { return "NotSupportedException"; }
};

} // namespace KIVO

#endif
