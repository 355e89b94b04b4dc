#ifndef OSTREL_MODEL_ATOMIC_EXPRESSION_H
#define OSTREL_MODEL_ATOMIC_EXPRESSION_H

#include "model/Expression.h"

// Base of the nodes that yield exactly one int.
class AtomicExpression : public Expression {
public:
    int32_t getSize() const override { return 1; }
};

#endif
