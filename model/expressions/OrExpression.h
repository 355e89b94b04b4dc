#ifndef OSTREL_MODEL_EXPRESSIONS_OR_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_OR_EXPRESSION_H

#include "model/expressions/AtomicExpression.h"

// left || right as evaluated: left's value when it is not 0 (right is then not evaluated),
// otherwise right's value.
class OrExpression : public AtomicExpression {
public:
    OrExpression(Ref<Expression> left, Ref<Expression> right)
        : left(std::move(left)), right(std::move(right)) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return left->isSimple() && right->isSimple(); }
    // Holds the truth values 0 and 1 and, since the operands' values pass through unchanged,
    // their ranges as well.
    Bounds getRange() const override;
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getLeft() const { return left; }
    const Ref<Expression>& getRight() const { return right; }

private:
    Ref<Expression> left;
    Ref<Expression> right;
};

#endif
