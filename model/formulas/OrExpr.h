#ifndef OSTREL_MODEL_FORMULAS_OR_EXPR_H
#define OSTREL_MODEL_FORMULAS_OR_EXPR_H

#include "model/formulas/AbstractTCTLExpression.h"

// Disjunction of two formulas.
class OrExpr : public AbstractTCTLExpression {
public:
    OrExpr(Ref<AbstractTCTLExpression> left, Ref<AbstractTCTLExpression> right)
        : left(std::move(left)), right(std::move(right)) {}

    void accept(TCTLVisitor* visitor) override;
    bool isAtomic() const override { return false; }
    // "(left or right)"; an absent operand prints "(NULL)".
    void print(std::ostream& out) const override;
    int getType() const override { return kOr; }
    // The conjunction of the negated operands.
    Ref<AbstractTCTLExpression> negate() override;
    // A disjunction of clock conditions on both sides can split a zone, which one state
    // cannot hold: that throws Bug. When a side mentions no clock (an integer condition,
    // such as i == 2 in i == 2 || x < 3), it is decided first: when it holds the formula holds
    // with the zone untouched, otherwise the other side is evaluated.
    bool evaluate(PublicState* state) override;
    // Keeps every point where left or right holds, without a state that another state of
    // the result contains.
    void constrain(StateList& states, Allocator* allocator) override;
    void collectClocks(std::set<int32_t>& clocks) override;
    // The left's conjuncts, then the right's.
    void toDNF(DNF& conjuncts) override;

    const Ref<AbstractTCTLExpression>& getLeft() const { return left; }
    const Ref<AbstractTCTLExpression>& getRight() const { return right; }

private:
    Ref<AbstractTCTLExpression> left;
    Ref<AbstractTCTLExpression> right;
    // Which sides constrain clocks, found on the first evaluate (formulas never change):
    // -1 not yet known, 0 no, 1 yes.
    int8_t leftHasClocks = -1;
    int8_t rightHasClocks = -1;
};

#endif
