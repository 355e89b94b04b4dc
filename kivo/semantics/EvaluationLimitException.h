#ifndef OSTREL_KIVO_SEMANTICS_EVALUATION_LIMIT_EXCEPTION_H
#define OSTREL_KIVO_SEMANTICS_EVALUATION_LIMIT_EXCEPTION_H

#include "kivo/semantics/InterpreterException.h"

namespace KIVO {

// A constant expression nests deeper than the interpreter follows. Unlike its base, this
// is no property of the expression but a limit of ours, so a check that needs the value
// reports it instead of passing over it.
class EvaluationLimitException : public InterpreterException {
public:
    const char* what() const noexcept override { return "EvaluationLimitException"; }
};

} // namespace KIVO

#endif
