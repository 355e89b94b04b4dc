/*
 * Integer assignment. The target yields an index, and the value is written straight into the
 * state's variables from that index.
 */
#include "model/runtime/IntegerAssign.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"

void IntegerAssign::accept(ExpressionVisitor* visitor) {
    target->accept(visitor);
    value->accept(visitor);
    visitor->visitIntegerAssign(this);
}

void IntegerAssign::eval(PublicState* state, int32_t*) {
    int32_t i;
    target->eval(state, &i);
    // The range i to i + size - 1 is checked before any value is written.
    VariableAccess::checkVariables(i, value->getSize());
    value->eval(state, state->getVariables() + i);
}
