/*
 * Negation node: eval writes the operand's value into out, then turns out[0] into 1 for 0 and into
 * 0 for anything else; visiting and collecting go through the operand.
 */
#include "model/expressions/NotExpression.h"

#include "model/expressions/ExpressionVisitor.h"

void NotExpression::accept(ExpressionVisitor* visitor) {
    operand->accept(visitor);
    visitor->visitNotExpression(this);
}

void NotExpression::eval(PublicState* state, int32_t* out) {
    operand->eval(state, out);
    out[0] = out[0] == 0 ? 1 : 0;
}

void NotExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                            std::set<int32_t>& third) {
    operand->collect(first, second, third);
}
