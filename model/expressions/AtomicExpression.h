#ifndef OSTREL_MODEL_EXPRESSIONS_ATOMIC_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_ATOMIC_EXPRESSION_H

#include "model/expressions/Expression.h"

// Base of the nodes that yield exactly one int.
class AtomicExpression : public Expression {
public:
    int32_t getSize() const override { return 1; }
};

#endif
