#ifndef OSTREL_MODEL_EXPRESSIONS_BINARY_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_BINARY_EXPRESSION_H

#include "model/expressions/AtomicExpression.h"

// An operator on two scalar operands: each operand is evaluated into one int, left first.
class BinaryExpression : public AtomicExpression {
public:
    BinaryExpression(Ref<Expression> left, Ref<Expression> right)
        : left(std::move(left)), right(std::move(right)) {}

    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return left->isSimple() && right->isSimple(); }
    Bounds getRange() const override;
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    virtual int32_t compute(int32_t l, int32_t r) = 0;
    virtual Bounds getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin, int32_t rmax) const = 0;

    const Ref<Expression>& getLeft() const { return left; }
    const Ref<Expression>& getRight() const { return right; }

protected:
    // The default visit: operands first, then the node itself.
    void visitOperands(ExpressionVisitor* visitor);

    Ref<Expression> left;
    Ref<Expression> right;
};

#endif
