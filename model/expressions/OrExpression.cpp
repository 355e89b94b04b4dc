/*
 * Short-circuit or whose result is the deciding operand's own value.
 */
#include "model/expressions/OrExpression.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

// Unlike the other connectives the operands are not visited.
void OrExpression::accept(ExpressionVisitor* visitor) { visitor->visitOrExpression(this); }

void OrExpression::eval(PublicState* state, int32_t* out) {
    left->eval(state, out);
    // Right runs only when left gave 0, so a nonzero left value stays in out[0]; e.g. 5 || x
    // yields 5 without evaluating x.
    if (out[0] == 0) right->eval(state, out);
}

Expression::Bounds OrExpression::getRange() const {
    return IntegerOps::join(IntegerOps::join({0, 1}, left->getRange()), right->getRange());
}

void OrExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                           std::set<int32_t>& third) {
    left->collect(first, second, third);
    // What right adds to the third set lands in this local set and is dropped, since right is not
    // always evaluated; first and second still receive it.
    std::set<int32_t> conditional;
    right->collect(first, second, conditional);
}
