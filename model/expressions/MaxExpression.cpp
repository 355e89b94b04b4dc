/*
 * Maximum of two ints: accept visits both operands before this node, compute keeps the larger
 * value, and getInnerRange bounds the result from the operand bounds.
 */
#include "model/expressions/MaxExpression.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

void MaxExpression::accept(ExpressionVisitor* visitor) {
    visitOperands(visitor);
    visitor->visitMaxExpression(this);
}

int32_t MaxExpression::compute(int32_t l, int32_t r) {
    return r > l ? r : l;
}

Expression::Bounds MaxExpression::getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin,
                                     int32_t rmax) const {
    // E.g. operands over [1,5] and [3,4] give [3,5].
    return {lmin > rmin ? lmin : rmin, lmax > rmax ? lmax : rmax};
}
