/*
 * Location test: eval asks the state for the process's location index and writes 1 on a match,
 * else 0.
 */
#include "model/expressions/StateExpression.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/PublicState.h"

void StateExpression::accept(ExpressionVisitor* visitor) { visitor->visitStateExpression(this); }

void StateExpression::eval(PublicState* state, int32_t* out) {
    out[0] = state->getLocation(process) == location ? 1 : 0;
}
