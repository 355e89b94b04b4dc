/*
 * Declares the negation node, which holds one shared operand and takes its simplicity and
 * collected sets from it.
 */
#ifndef OSTREL_MODEL_EXPRESSIONS_NOT_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_NOT_EXPRESSION_H

#include "model/expressions/AtomicExpression.h"

// Logical negation: 1 when the operand is 0, else 0.
class NotExpression : public AtomicExpression {
public:
    explicit NotExpression(Ref<Expression> operand) : operand(std::move(operand)) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return operand->isSimple(); }
    // Fixed at [0,1] whatever the operand's range, since eval only writes 0 or 1; e.g. an operand
    // over [-5,9] still gives [0,1].
    Bounds getRange() const override { return {0, 1}; }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getOperand() const { return operand; }

private:
    Ref<Expression> operand;
};

#endif
