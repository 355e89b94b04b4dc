#ifndef OSTREL_LOADING_EXPRESSION_BUILDER_H
#define OSTREL_LOADING_EXPRESSION_BUILDER_H

#include "kivo/semantics/Expression.h"
#include "model/base/Object.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/formulas/AbstractTCTLExpression.h"

// Turns checked parser expressions of one process into runtime objects: updates,
// synchronisations and integer conditions into integer expressions, anything that constrains
// clocks into formulas. (Unrelated to the parser's KIVO::ExpressionBuilder callbacks.)
class ExpressionBuilder : public Object {
public:
    // An update: its value when it is integer-valued, else its effect.
    virtual Ref<Expression> buildUpdate(const KIVO::expression_t& e) = 0;
    // The effect: assignments performed, the designated table index (for a synchronisation
    // the signed channel id) left as the value.
    virtual Ref<Expression> buildEffect(const KIVO::expression_t& e) = 0;
    // The value of an integer expression.
    virtual Ref<Expression> buildExpression(const KIVO::expression_t& e) = 0;
    // A clock formula (guard clock part, invariant, query property).
    virtual Ref<AbstractTCTLExpression> buildFormula(const KIVO::expression_t& e) = 0;
};

#endif
