/*
 * Shared plumbing for two-operand operators: evaluation, range and clock collection each handle
 * left then right, and the operator itself is left to compute and getInnerRange.
 */
#include "model/expressions/BinaryExpression.h"

void BinaryExpression::eval(PublicState* state, int32_t* out) {
    int32_t l;
    int32_t r;
    left->eval(state, &l);
    right->eval(state, &r);
    out[0] = compute(l, r);
}

Expression::Bounds BinaryExpression::getRange() const {
    Bounds l = left->getRange();
    Bounds r = right->getRange();
    // The operand intervals are passed as four endpoints, and each operator bounds its result from
    // them.
    return getInnerRange(l.first, l.second, r.first, r.second);
}

void BinaryExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                               std::set<int32_t>& third) {
    left->collect(first, second, third);
    right->collect(first, second, third);
}

void BinaryExpression::visitOperands(ExpressionVisitor* visitor) {
    left->accept(visitor);
    right->accept(visitor);
}
