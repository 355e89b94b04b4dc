/*
 * --x: stepping comes before the read, so eval yields the new value.
 */
#include "model/expressions/PreDecrement.h"

#include "model/expressions/ExpressionVisitor.h"

void PreDecrement::accept(ExpressionVisitor* visitor) { visitor->visitPreDecrement(this); }

void PreDecrement::eval(PublicState* state, int32_t* out) {
    int32_t lower, upper;
    int32_t* v = variable(state, lower, upper);
    step(v, lower, upper);
    out[0] = *v;
}

Expression::Bounds PreDecrement::getRange() const {
    Bounds b = targetBounds();
    if (!singleTarget() || b.first == b.second) return b;
    // A single variable over [0,10] gives [0,9]: the lower bound stays put and the top moves down
    // by one.
    return {b.first, b.second - 1};
}
