/*
 * Conditional node: the condition is evaluated into out, which the branch that runs then
 * overwrites; accept visits condition, then, else, then the node itself.
 */
#include "model/expressions/IfExpression.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

void IfExpression::accept(ExpressionVisitor* visitor) {
    condition->accept(visitor);
    thenPart->accept(visitor);
    elsePart->accept(visitor);
    visitor->visitIfExpression(this);
}

void IfExpression::eval(PublicState* state, int32_t* out) {
    condition->eval(state, out);
    // Any non-zero condition counts as true, e.g. -1 selects thenPart.
    if (out[0] != 0) {
        thenPart->eval(state, out);
    } else {
        elsePart->eval(state, out);
    }
}

Expression::Bounds IfExpression::getRange() const {
    // Both branches are joined whatever the condition's range, e.g. [0, 1] and [5, 9] give [0, 9].
    return IntegerOps::join(thenPart->getRange(), elsePart->getRange());
}

void IfExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                           std::set<int32_t>& third) {
    condition->collect(first, second, third);
    // Only one branch runs: its resets are not certain.
    std::set<int32_t> conditional;
    thenPart->collect(first, second, conditional);
    elsePart->collect(first, second, conditional);
}
