/*
 * Clamping wrapper: evaluates the operand into out, then forces each of its count values into
 * [lower, upper].
 */
#include "model/expressions/Range.h"

#include <cstdio>

#include "model/base/Warnings.h"
#include "model/expressions/ExpressionVisitor.h"

void Range::accept(ExpressionVisitor* visitor) { visitor->visitRange(this); }

void Range::eval(PublicState* state, int32_t* out) {
    operand->eval(state, out);
    for (int32_t k = 0; k < count; ++k) {
        int32_t v = out[k];
        if (v < lower || v > upper) {
            if (Warnings::enabled()) std::fprintf(stderr, "Expression out of range at line %d\n", line);
            // E.g. with [0,10], 12 becomes 10 and -3 becomes 0, each with a warning when warnings
            // are enabled.
            out[k] = v < lower ? lower : upper;
        }
    }
}
