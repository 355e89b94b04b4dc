#ifndef OSTREL_MODEL_EXPRESSIONS_DIVIDE_H
#define OSTREL_MODEL_EXPRESSIONS_DIVIDE_H

#include "model/expressions/BinaryExpression.h"

// l / r truncated toward zero. A zero divisor yields l, negated when the divisor's range ends
// below 1 (with a warning line when warnings are on).
class Divide : public BinaryExpression {
public:
    using BinaryExpression::BinaryExpression;

    void accept(ExpressionVisitor* visitor) override;
    int32_t compute(int32_t l, int32_t r) override;
    Bounds getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin, int32_t rmax) const override;
};

#endif
