/*
 * Product node: operands are visited first, and compute goes through IntegerOps::mul.
 */
#include "model/expressions/Product.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

void Product::accept(ExpressionVisitor* visitor) {
    visitOperands(visitor);
    visitor->visitProduct(this);
}

int32_t Product::compute(int32_t l, int32_t r) {
    return IntegerOps::mul(l, r);
}

Expression::Bounds Product::getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin,
                                     int32_t rmax) const {
    // Corner products are taken in 64 bits so they cannot wrap; e.g. [-2,3] by [4,5] gives -8,
    // -10, 12 and 15, hence [-10,15].
    int64_t a = lmin, b = lmax, c = rmin, d = rmax;
    return IntegerOps::hull({a * c, a * d, b * c, b * d});
}
