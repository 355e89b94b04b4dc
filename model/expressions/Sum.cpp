/*
 * Sum node: operands are visited first, and compute goes through IntegerOps::add.
 */
#include "model/expressions/Sum.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

void Sum::accept(ExpressionVisitor* visitor) {
    visitOperands(visitor);
    visitor->visitSum(this);
}

int32_t Sum::compute(int32_t l, int32_t r) {
    return IntegerOps::add(l, r);
}

Expression::Bounds Sum::getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin,
                                     int32_t rmax) const {
    // The ends are added in 64 bits so they cannot wrap; e.g. [1,2] and [10,20] give [11,22].
    return IntegerOps::hull({int64_t{lmin} + rmin, int64_t{lmax} + rmax});
}
