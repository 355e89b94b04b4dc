#include "model/expressions/PostDecrement.h"

#include "model/expressions/ExpressionVisitor.h"

void PostDecrement::accept(ExpressionVisitor* visitor) { visitor->visitPostDecrement(this); }

void PostDecrement::eval(PublicState* state, int32_t* out) {
    int32_t lower, upper;
    int32_t* v = variable(state, lower, upper);
    out[0] = *v;
    step(v, lower, upper);
}

Expression::Bounds PostDecrement::getRange() const {
    // The old value is the result: any value of the domain.
    return targetBounds();
}
