/*
 * Compound assignment: the target's index stays in out[0] as the result, and the value is computed
 * into one int. The operator combines that int with the variable's old value through the wrapping
 * helpers. The outcome is clamped to the variable's declared bounds before it is stored.
 */
#include "model/expressions/AssignmentOpExpression.h"

#include "model/base/Bug.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"
#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"
#include "model/tables/IntegerInfo.h"

void AssignmentOpExpression::accept(ExpressionVisitor* visitor) {
    visitor->visitAssignmentOpExpression(this);
}

void AssignmentOpExpression::eval(PublicState* state, int32_t* out) {
    target->eval(state, out);
    int32_t v;
    value->eval(state, &v);
    // The index is checked only after the value has run, so if the value changes this variable,
    // old already holds the changed value.
    int32_t i = VariableAccess::checkVariables(out[0], 1);
    int32_t* values = state->getVariables();
    int32_t old = values[i];
    int32_t result;
    switch (operation) {
        case 41: result = IntegerOps::add(old, v); break;
        case 42: result = IntegerOps::sub(old, v); break;
        case 43:
            // The maximum of the divisor's range decides whether the repaired value is negated.
            result = v == 0 ? IntegerOps::divisionByZero(old, value->getRange().second)
                            : IntegerOps::quotient(old, v);
            break;
        case 44:
            result = v == 0 ? IntegerOps::divisionByZero(old, value->getRange().second)
                            : IntegerOps::remainder(old, v);
            break;
        case 45: result = IntegerOps::mul(old, v); break;
        case 46: result = old & v; break;
        case 47: result = old | v; break;
        case 48: result = old ^ v; break;
        case 49: result = IntegerOps::shiftLeft(old, v); break;
        case 50: result = IntegerOps::shiftRight(old, v); break;
        default: throw Bug("Invalid operation in AssignmentOpExpression");
    }
    // Clamping example: with declared bounds [0, 10], an old value of 8 and += 5, the result 13 is
    // stored as 10.
    const IntegerInfo::Entry& e = IntegerInfo::get(i);
    if (result < e.lower) result = e.lower;
    if (result > e.upper) result = e.upper;
    values[i] = result;
}

Expression::Bounds AssignmentOpExpression::getRange() const {
    throw Bug("Internal error: AssignmentOpExpression::getRange() should not be called");
}

void AssignmentOpExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                                     std::set<int32_t>& third) {
    target->collect(first, second, third);
    value->collect(first, second, third);
}
