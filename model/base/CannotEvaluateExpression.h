#ifndef OSTREL_MODEL_BASE_CANNOT_EVALUATE_EXPRESSION_H
#define OSTREL_MODEL_BASE_CANNOT_EVALUATE_EXPRESSION_H

#include <exception>

#include "model/base/Message.h"

// An expression cannot be evaluated in a given state (division by zero, an index or an
// assignment out of range). Caught where states are evaluated.
class CannotEvaluateExpression : public std::exception {
public:
    explicit CannotEvaluateExpression(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return message; }

private:
    char message[kMessageSize];
};

#endif
