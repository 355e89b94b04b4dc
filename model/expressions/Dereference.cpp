/*
 * Reads one variable at an index computed from the state; its range covers the declared bounds of
 * every index that the operand's range allows.
 */
#include "model/expressions/Dereference.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"

void Dereference::accept(ExpressionVisitor* visitor) { visitor->visitDereference(this); }

void Dereference::eval(PublicState* state, int32_t* out) {
    int32_t i;
    index->eval(state, &i);
    // The index is checked first, so a bad index throws rather than reading outside the table.
    out[0] = state->getVariables()[VariableAccess::checkVariables(i, 1)];
}

Expression::Bounds Dereference::getRange() const {
    return VariableAccess::variableBounds(index->getRange());
}

void Dereference::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                          std::set<int32_t>& third) {
    index->collect(first, second, third);
}
