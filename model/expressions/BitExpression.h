/*
 * Declares the bitwise operator node, which stores its operator code beside the two operands it
 * inherits.
 */
#ifndef OSTREL_MODEL_EXPRESSIONS_BIT_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_BIT_EXPRESSION_H

#include "model/expressions/BinaryExpression.h"

// Bitwise operators: 0 and, 1 or, 2 xor, 3 shift left, 4 arithmetic shift right (shift counts
// modulo 32).
class BitExpression : public BinaryExpression {
public:
    // The code sits between the operands, in source order.
    BitExpression(Ref<Expression> left, int32_t operation, Ref<Expression> right)
        : BinaryExpression(std::move(left), std::move(right)), operation(operation) {}

    void accept(ExpressionVisitor* visitor) override;
    int32_t compute(int32_t l, int32_t r) override;
    Bounds getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin, int32_t rmax) const override;

    int32_t getOperation() const { return operation; }

private:
    // Any code outside 0 to 4 is accepted here and only fails, with Bug, when compute runs.
    int32_t operation;
};

#endif
