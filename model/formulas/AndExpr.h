#ifndef OSTREL_MODEL_FORMULAS_AND_EXPR_H
#define OSTREL_MODEL_FORMULAS_AND_EXPR_H

#include "model/formulas/AbstractTCTLExpression.h"

// Conjunction of two formulas.
class AndExpr : public AbstractTCTLExpression {
public:
    AndExpr(Ref<AbstractTCTLExpression> left, Ref<AbstractTCTLExpression> right)
        : left(std::move(left)), right(std::move(right)) {}

    void accept(TCTLVisitor* visitor) override;
    bool isAtomic() const override { return false; }
    // "(left and right)".
    void print(std::ostream& out) const override;
    int getType() const override { return kAnd; }
    // The disjunction of the negated operands.
    Ref<AbstractTCTLExpression> negate() override;
    // Left, then right only when left held.
    bool evaluate(PublicState* state) override;
    void constrain(StateList& states, Allocator* allocator) override;
    void collectClocks(std::set<int32_t>& clocks) override;
    // Every conjunct of the left (outer loop) joined with every conjunct of the right.
    void toDNF(DNF& conjuncts) override;

    const Ref<AbstractTCTLExpression>& getLeft() const { return left; }
    const Ref<AbstractTCTLExpression>& getRight() const { return right; }

private:
    Ref<AbstractTCTLExpression> left;
    Ref<AbstractTCTLExpression> right;
};

#endif
