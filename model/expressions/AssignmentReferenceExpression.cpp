/*
 * Block copy between variables: the destination index is computed first, then the source index,
 * and count ints move from source to destination; out[0] keeps the destination index as the
 * result.
 */
#include "model/expressions/AssignmentReferenceExpression.h"

#include <cstddef>
#include <cstring>

#include "model/base/Bug.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"

void AssignmentReferenceExpression::accept(ExpressionVisitor* visitor) {
    visitor->visitAssignmentReferenceExpression(this);
}

void AssignmentReferenceExpression::eval(PublicState* state, int32_t* out) {
    destination->eval(state, out);
    int32_t s;
    source->eval(state, &s);
    // A count of 0 or a negative count still copies one int.
    int32_t n = count < 2 ? 1 : count;
    int32_t d = VariableAccess::checkVariables(out[0], n);
    // Both blocks are checked before anything moves, so a failing check leaves the variables
    // untouched; e.g. count 3 from 5 to 9 needs slots 5 to 7 and 9 to 11 in the table.
    VariableAccess::checkVariables(s, n);
    int32_t* values = state->getVariables();
    // The blocks may overlap (a[1..] = a[0..]).
    std::memmove(values + d, values + s, sizeof(int32_t) * static_cast<std::size_t>(n));
}

// The message names AssignmentExpression; it is kept as it has always read.
Expression::Bounds AssignmentReferenceExpression::getRange() const {
    throw Bug("Internal error: AssignmentExpression::getRange() should not be called");
}

void AssignmentReferenceExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                                            std::set<int32_t>& third) {
    destination->collect(first, second, third);
    source->collect(first, second, third);
}
