/*
 * Subtraction with wrapping; accept visits both operands before this node.
 */
#include "model/expressions/Difference.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

void Difference::accept(ExpressionVisitor* visitor) {
    visitOperands(visitor);
    visitor->visitDifference(this);
}

int32_t Difference::compute(int32_t l, int32_t r) {
    return IntegerOps::sub(l, r);
}

Expression::Bounds Difference::getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin,
                                     int32_t rmax) const {
    // E.g. l in [0, 10] and r in [2, 3] give [-3, 8]; if either 64-bit end falls outside 32 bits,
    // the range widens to all ints.
    return IntegerOps::hull({int64_t{lmin} - rmax, int64_t{lmax} - rmin});
}
