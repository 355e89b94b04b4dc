/*
 * Bitwise operators on two scalars; accept reports only this node, not its operands.
 */
#include "model/expressions/BitExpression.h"

#include "model/base/Bug.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IntegerOps.h"

void BitExpression::accept(ExpressionVisitor* visitor) { visitor->visitBitExpression(this); }

// Codes 0 to 4 differ from the codes 46 to 50 that compound assignment uses for the same
// operators.
int32_t BitExpression::compute(int32_t l, int32_t r) {
    switch (operation) {
        case 0: return l & r;
        case 1: return l | r;
        case 2: return l ^ r;
        case 3: return IntegerOps::shiftLeft(l, r);
        case 4: return IntegerOps::shiftRight(l, r);
        default: throw Bug("Internal error: BitExpression::compute -- Unknown operation in guard.");
    }
}

// Because this throws, getRange on any bitwise node throws Bug through BinaryExpression::getRange.
Expression::Bounds BitExpression::getInnerRange(int32_t, int32_t, int32_t, int32_t) const {
    throw Bug("Internal error: call to BitExpression::getInnerRange");
}
