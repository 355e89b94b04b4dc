/*
 * Evaluates an integer comparison into out[0] as 1 or 0. Both operands are required.
 */
#include "model/runtime/IntegerGuard.h"

#include "model/base/Bug.h"
#include "model/expressions/ExpressionVisitor.h"

void IntegerGuard::accept(ExpressionVisitor* visitor) {
    // Null operands are skipped, so a default-built guard can still be visited.
    if (left) left->accept(visitor);
    if (right) right->accept(visitor);
    visitor->visitIntegerGuard(this);
}

void IntegerGuard::eval(PublicState* state, int32_t* out) {
    // A default-built guard has no operands and throws here instead of being compared.
    if (!left || !right) throw Bug("IntegerGuard::eval() -- missing operand.");
    int32_t l;
    int32_t r;
    left->eval(state, &l);
    // The left operand is evaluated before the right.
    right->eval(state, &r);
    bool holds;
    switch (operation) {
        case 0: holds = l >= r; break;
        case 1: holds = l <= r; break;
        case 2: holds = l < r; break;
        case 3: holds = l > r; break;
        case 4: holds = l == r; break;
        case 5: holds = l != r; break;
        default: throw Bug("IntegerGuard::eval() -- Unknown operation in guard.");
    }
    out[0] = holds ? 1 : 0;
}
