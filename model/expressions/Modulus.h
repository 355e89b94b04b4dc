#ifndef OSTREL_MODEL_EXPRESSIONS_MODULUS_H
#define OSTREL_MODEL_EXPRESSIONS_MODULUS_H

#include "model/expressions/BinaryExpression.h"

// l % r with the sign of l. A zero divisor is repaired as in Divide.
class Modulus : public BinaryExpression {
public:
    using BinaryExpression::BinaryExpression;

    void accept(ExpressionVisitor* visitor) override;
    int32_t compute(int32_t l, int32_t r) override;
    Bounds getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin, int32_t rmax) const override;
};

#endif
