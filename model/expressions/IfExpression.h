/*
 * Declares the conditional node, which owns three operand expressions and evaluates only one of
 * the two branches.
 */
#ifndef OSTREL_MODEL_EXPRESSIONS_IF_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_IF_EXPRESSION_H

#include "model/expressions/AtomicExpression.h"

// condition ? then : else.
class IfExpression : public AtomicExpression {
public:
    // The arguments come in source order: condition, then the then-value, then the else-value.
    IfExpression(Ref<Expression> condition, Ref<Expression> thenPart, Ref<Expression> elsePart)
        : condition(std::move(condition)), thenPart(std::move(thenPart)),
          elsePart(std::move(elsePart)) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    // Always false, even when all three operands are simple.
    bool isSimple() const override { return false; }
    Bounds getRange() const override;
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getCondition() const { return condition; }
    const Ref<Expression>& getThen() const { return thenPart; }
    const Ref<Expression>& getElse() const { return elsePart; }

private:
    // Only the first int of the condition is tested, and zero picks elsePart.
    Ref<Expression> condition;
    Ref<Expression> thenPart;
    Ref<Expression> elsePart;
};

#endif
