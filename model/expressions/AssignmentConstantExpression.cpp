/*
 * Copies a block of constant table entries into the variable array after checking both ranges, and
 * leaves the destination index as the result.
 */
#include "model/expressions/AssignmentConstantExpression.h"

#include "model/base/Bug.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"
#include "model/tables/ConstantInfo.h"

void AssignmentConstantExpression::accept(ExpressionVisitor* visitor) {
    visitor->visitAssignmentConstantExpression(this);
}

// Both index expressions are evaluated before count is tested. With count <= 0, nothing is checked
// or written.
void AssignmentConstantExpression::eval(PublicState* state, int32_t* out) {
    destination->eval(state, out);
    int32_t c;
    firstConstant->eval(state, &c);
    if (count <= 0) return;
    // Both checks come before any write, so a failing check changes no variable. For destination
    // 4, constant 10 and count 3, variables 4 to 6 get constants 10 to 12.
    int32_t d = VariableAccess::checkVariables(out[0], count);
    VariableAccess::checkConstants(c, count);
    int32_t* values = state->getVariables();
    for (int32_t k = 0; k < count; ++k) values[d + k] = ConstantInfo::get(c + k);
}

Expression::Bounds AssignmentConstantExpression::getRange() const {
    throw Bug("Internal error: AssignmentConstantExpression::getRange() should not be called");
}

// Unlike the and, both parts always run, so both collect into all three sets.
void AssignmentConstantExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                                           std::set<int32_t>& third) {
    destination->collect(first, second, third);
    firstConstant->collect(first, second, third);
}
