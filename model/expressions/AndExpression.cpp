/*
 * A short-circuit logical and: the right operand runs only when the left one yields non-zero, and
 * its value is then the result.
 */
#include "model/expressions/AndExpression.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

// Children are visited before the node itself.
void AndExpression::accept(ExpressionVisitor* visitor) {
    left->accept(visitor);
    right->accept(visitor);
    visitor->visitAndExpression(this);
}

// For left 0, out stays 0 and right never runs. For left 5 and right 7, the result is 7, not 1.
void AndExpression::eval(PublicState* state, int32_t* out) {
    left->eval(state, out);
    if (out[0] != 0) right->eval(state, out);
}

Expression::Bounds AndExpression::getRange() const {
    // A zero left value is the result; any other left value is replaced by right's.
    return IntegerOps::join({0, 1}, right->getRange());
}

// Right may not run, so its third-set entries go to a scratch set that is then dropped.
void AndExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                            std::set<int32_t>& third) {
    left->collect(first, second, third);
    std::set<int32_t> conditional;
    right->collect(first, second, conditional);
}
