/*
 * Turns an integer expression into a formula. The expression is evaluated into a scratch buffer
 * and only its first value is read. Negation wraps the expression in a NotExpression. Clock
 * collection passes the caller's set as the expression's second set.
 */
#include "model/formulas/TCTLExpressionAdaptor.h"

#include <cstddef>
#include <vector>

#include "model/expressions/NotExpression.h"
#include "model/formulas/TCTLVisitor.h"

void TCTLExpressionAdaptor::accept(TCTLVisitor* visitor) {
    visitor->visitTCTLExpressionAdaptor(this);
}

Ref<AbstractTCTLExpression> TCTLExpressionAdaptor::negate() {
    return Ref<AbstractTCTLExpression>(
        new TCTLExpressionAdaptor(Ref<Expression>(new NotExpression(expression))));
}

bool TCTLExpressionAdaptor::evaluate(PublicState* state) {
    int32_t size = expression->getSize();
    // Up to 8 values fit on the stack. Example: a size of 12 takes a 12-element vector instead.
    if (size <= 8) {
        int32_t out[8];
        expression->eval(state, out);
        return out[0] != 0;
    }
    std::vector<int32_t> out(static_cast<std::size_t>(size));
    expression->eval(state, out.data());
    return out[0] != 0;
}

void TCTLExpressionAdaptor::collectClocks(std::set<int32_t>& clocks) {
    // The first and third sets are local and thrown away.
    std::set<int32_t> none;
    std::set<int32_t> resets;
    expression->collect(none, clocks, resets);
}
