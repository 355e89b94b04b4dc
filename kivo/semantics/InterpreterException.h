#ifndef OSTREL_KIVO_SEMANTICS_INTERPRETER_EXCEPTION_H
#define OSTREL_KIVO_SEMANTICS_INTERPRETER_EXCEPTION_H

#include <exception>

namespace KIVO {

// An expression is not a constant computation (an unbound identifier, an operator that is
// not constant, an index out of range, division by zero, ...). Carries no message.
class InterpreterException : public std::exception {
public:
    const char* what() const noexcept override { return "InterpreterException"; }
};

} // namespace KIVO

#endif
