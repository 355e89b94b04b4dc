#include "model/expressions/PreIncrement.h"

#include "model/expressions/ExpressionVisitor.h"

void PreIncrement::accept(ExpressionVisitor* visitor) { visitor->visitPreIncrement(this); }

void PreIncrement::eval(PublicState* state, int32_t* out) {
    int32_t lower, upper;
    int32_t* v = variable(state, lower, upper);
    step(v, lower, upper);
    out[0] = *v;
}

Expression::Bounds PreIncrement::getRange() const {
    // One step up from anywhere in [lower, upper] of one variable (a one-value domain cannot
    // move); over several variables, their joined domains.
    Bounds b = targetBounds();
    if (!singleTarget() || b.first == b.second) return b;
    return {b.first + 1, b.second};
}
