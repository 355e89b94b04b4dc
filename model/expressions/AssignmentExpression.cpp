/*
 * Plain assignment: the target writes the variable index to out[0], which stays as the result, and
 * the value then writes its ints straight into the variable array from that index.
 */
#include "model/expressions/AssignmentExpression.h"

#include "model/base/Bug.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"

void AssignmentExpression::accept(ExpressionVisitor* visitor) {
    visitor->visitAssignmentExpression(this);
}

void AssignmentExpression::eval(PublicState* state, int32_t* out) {
    target->eval(state, out);
    int32_t i = VariableAccess::checkVariables(out[0], value->getSize());
    // Nothing is clamped here, unlike compound assignment, so the value's ints land unchanged.
    value->eval(state, state->getVariables() + i);
}

Expression::Bounds AssignmentExpression::getRange() const {
    throw Bug("Internal error: AssignmentExpression::getRange() should not be called");
}

void AssignmentExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                                   std::set<int32_t>& third) {
    target->collect(first, second, third);
    value->collect(first, second, third);
}
