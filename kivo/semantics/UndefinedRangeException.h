#ifndef OSTREL_KIVO_SEMANTICS_UNDEFINED_RANGE_EXCEPTION_H
#define OSTREL_KIVO_SEMANTICS_UNDEFINED_RANGE_EXCEPTION_H

#include <exception>

namespace KIVO {

// The range checker has no interval for an expression, a symbol or a type. Carries no
// message; nothing inside the library catches it.
class UndefinedRangeException : public std::exception {
public:
    const char* what() const noexcept override { return "UndefinedRangeException"; }
};

} // namespace KIVO

#endif
