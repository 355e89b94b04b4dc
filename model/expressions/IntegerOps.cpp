/*
 * Holds the division-by-zero repair, which may print a warning to standard error.
 */
#include "model/expressions/IntegerOps.h"

#include <cstdio>

#include "model/base/Warnings.h"

namespace IntegerOps {

int32_t divisionByZero(int32_t dividend, int32_t divisorMax) {
    if (Warnings::enabled()) std::fputs("Division by zero\n", stderr);
    // E.g. a dividend of 7 gives -7 with divisorMax 0 and 7 with divisorMax 5.
    return divisorMax < 1 ? neg(dividend) : dividend;
}

}  // namespace IntegerOps
