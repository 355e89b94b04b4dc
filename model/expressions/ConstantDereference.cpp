/*
 * Reads the constant table at an index computed from the state; the range is derived from every
 * index that the operand's range allows.
 */
#include "model/expressions/ConstantDereference.h"

#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/VariableAccess.h"
#include "model/tables/ConstantInfo.h"

void ConstantDereference::accept(ExpressionVisitor* visitor) {
    visitor->visitConstantDereference(this);
}

void ConstantDereference::eval(PublicState* state, int32_t* out) {
    int32_t i;
    index->eval(state, &i);
    // The index is checked as a one-entry block, so an index outside the table throws before the
    // table is read.
    out[0] = ConstantInfo::get(VariableAccess::checkConstants(i, 1));
}

Expression::Bounds ConstantDereference::getRange() const {
    return VariableAccess::constantBounds(index->getRange());
}

void ConstantDereference::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                                  std::set<int32_t>& third) {
    index->collect(first, second, third);
}
