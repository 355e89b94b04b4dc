/*
 * Remainder node; unlike Sum or MaxExpression, accept reports only this node and does not visit
 * the operands, and compute delegates to IntegerOps.
 */
#include "model/expressions/Modulus.h"

#include "model/base/Bug.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

void Modulus::accept(ExpressionVisitor* visitor) {
    visitor->visitModulus(this);
}

int32_t Modulus::compute(int32_t l, int32_t r) {
    // A zero divisor hands l and the right operand's upper range bound to
    // IntegerOps::divisionByZero.
    if (r == 0) return IntegerOps::divisionByZero(l, right->getRange().second);
    return IntegerOps::remainder(l, r);
}

Expression::Bounds Modulus::getInnerRange(int32_t, int32_t, int32_t, int32_t) const {
    throw Bug("Internal error: call to Modulus::getInnerRange");
}
