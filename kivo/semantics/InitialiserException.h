#ifndef OSTREL_KIVO_SEMANTICS_INITIALISER_EXCEPTION_H
#define OSTREL_KIVO_SEMANTICS_INITIALISER_EXCEPTION_H

#include <cstdio>
#include <exception>

#include "kivo/semantics/Expression.h"

// An initialiser that does not fit its type: the offending expression (the initialiser or
// one of its elements) and the message. Thrown by the type checker's initialiser check and
// caught by its callers, which report it at the expression.
class InitialiserException : public std::exception {
public:
    InitialiserException(KIVO::expression_t expression, const char* text) : expression(std::move(expression)) {
        std::snprintf(message, sizeof(message), "%s", text);
    }
    const char* what() const noexcept override { return message; }
    const KIVO::expression_t& getExpression() const { return expression; }

private:
    KIVO::expression_t expression;
    char message[256];
};

#endif
