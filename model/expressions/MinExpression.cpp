/*
 * Minimum of two ints: operands are visited first as in MaxExpression, and compute keeps the
 * smaller value.
 */
#include "model/expressions/MinExpression.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

void MinExpression::accept(ExpressionVisitor* visitor) {
    visitOperands(visitor);
    visitor->visitMinExpression(this);
}

int32_t MinExpression::compute(int32_t l, int32_t r) {
    return r < l ? r : l;
}

Expression::Bounds MinExpression::getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin,
                                           int32_t) const {
    // The left maximum bounds the result from above because min never exceeds l; e.g. [1,5] and
    // [3,4] give [1,5].
    return {lmin < rmin ? lmin : rmin, lmax};
}
