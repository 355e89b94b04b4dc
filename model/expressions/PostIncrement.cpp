#include "model/expressions/PostIncrement.h"

#include "model/expressions/ExpressionVisitor.h"

void PostIncrement::accept(ExpressionVisitor* visitor) { visitor->visitPostIncrement(this); }

void PostIncrement::eval(PublicState* state, int32_t* out) {
    int32_t lower, upper;
    int32_t* v = variable(state, lower, upper);
    out[0] = *v;
    step(v, lower, upper);
}

Expression::Bounds PostIncrement::getRange() const {
    // The old value is the result: any value of the domain.
    return targetBounds();
}
