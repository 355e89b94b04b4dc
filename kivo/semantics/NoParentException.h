#ifndef OSTREL_KIVO_SEMANTICS_NO_PARENT_EXCEPTION_H
#define OSTREL_KIVO_SEMANTICS_NO_PARENT_EXCEPTION_H

#include <exception>

namespace KIVO {

// Thrown by scope_t::getParent on a scope that has no parent.
class NoParentException : public std::exception {
public:
    const char* what() const noexcept override { return "NoParentException"; }
};

} // namespace KIVO

#endif
