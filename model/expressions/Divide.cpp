#include "model/expressions/Divide.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

void Divide::accept(ExpressionVisitor* visitor) {
    visitOperands(visitor);
    visitor->visitDivide(this);
}

int32_t Divide::compute(int32_t l, int32_t r) {
    if (r == 0) return IntegerOps::divisionByZero(l, right->getRange().second);
    return IntegerOps::quotient(l, r);
}

Expression::Bounds Divide::getInnerRange(int32_t lmin, int32_t lmax, int32_t rmin,
                                         int32_t rmax) const {
    // Exact quotients in 64 bits, so that the one wrapping case (-2^31 / -1) widens the range.
    // A quotient by rmin = 0 stands for the repaired value l, by rmax = 0 for -l.
    auto q = [](int64_t a, int64_t b, bool negateOnZero) -> int64_t {
        if (b == 0) return negateOnZero ? -a : a;
        return a / b;
    };
    int64_t q1 = q(lmin, rmin, false);
    int64_t q2 = q(lmin, rmax, true);
    int64_t q3 = q(lmax, rmin, false);
    int64_t q4 = q(lmax, rmax, true);
    if (rmin < 0 && rmax > 0) {
        // The divisors -1 and 1 lie inside: they give the quotients of largest magnitude,
        // which the four corners miss.
        return IntegerOps::hull({q1, q2, q3, q4, int64_t{lmin}, int64_t{lmax}, -int64_t{lmin},
                                 -int64_t{lmax}});
    }
    return IntegerOps::hull({q1, q2, q3, q4});
}
