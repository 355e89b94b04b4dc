/*
 * Declares the sequencing node; its size and range come from right alone because left's value is
 * always thrown away.
 */
#ifndef OSTREL_MODEL_EXPRESSIONS_COMMA_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_COMMA_EXPRESSION_H

#include "model/expressions/Expression.h"

// Evaluates left for its effect, then yields right (its size and range too).
class CommaExpression : public Expression {
public:
    CommaExpression(Ref<Expression> left, Ref<Expression> right)
        : left(std::move(left)), right(std::move(right)) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    // The node is simple only when both sides are, since left still runs for its effect.
    bool isSimple() const override { return left->isSimple() && right->isSimple(); }
    Bounds getRange() const override { return right->getRange(); }
    // Callers size their out buffers by this, so a wide right part needs a wide buffer.
    int32_t getSize() const override { return right->getSize(); }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getLeft() const { return left; }
    const Ref<Expression>& getRight() const { return right; }

private:
    Ref<Expression> left;
    Ref<Expression> right;
};

#endif
