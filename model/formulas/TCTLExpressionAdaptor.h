#ifndef OSTREL_MODEL_FORMULAS_TCTL_EXPRESSION_ADAPTOR_H
#define OSTREL_MODEL_FORMULAS_TCTL_EXPRESSION_ADAPTOR_H

#include "model/expressions/Expression.h"
#include "model/formulas/AbstractTCTLExpression.h"

// An integer expression used as a formula: it holds when its value is not 0. The zone is
// never touched.
class TCTLExpressionAdaptor : public AbstractTCTLExpression {
public:
    explicit TCTLExpressionAdaptor(Ref<Expression> expression)
        : expression(std::move(expression)) {}

    void accept(TCTLVisitor* visitor) override;
    bool isAtomic() const override { return true; }
    // Atoms print nothing.
    void print(std::ostream&) const override {}
    int getType() const override { return kAdaptor; }
    // An adaptor over the logical negation of the same expression.
    Ref<AbstractTCTLExpression> negate() override;
    bool evaluate(PublicState* state) override;
    // The clocks the expression resets on every evaluation (its collect's third set is
    // discarded; the second set is the caller's).
    void collectClocks(std::set<int32_t>& clocks) override;

    const Ref<Expression>& getExpression() const { return expression; }

private:
    Ref<Expression> expression;
};

#endif
