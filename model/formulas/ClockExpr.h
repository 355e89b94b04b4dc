#ifndef OSTREL_MODEL_FORMULAS_CLOCK_EXPR_H
#define OSTREL_MODEL_FORMULAS_CLOCK_EXPR_H

#include <cstdint>
#include <utility>
#include <vector>

#include "model/expressions/Expression.h"
#include "model/formulas/AbstractTCTLExpression.h"

class Region;

// The clock atom x_first - x_second < bound (strict) or <= bound. The reference clock as
// second clock makes it an upper bound, as first clock a lower bound. Clocks and bound are
// expressions evaluated on the state.
class ClockExpr : public AbstractTCTLExpression {
public:
    ClockExpr(Ref<Expression> first, Ref<Expression> second, Ref<Expression> bound, bool strict);
    // left op right + c with op 0 (>=), 1 (<=), 2 (<) or 3 (>); another operator throws Bug.
    ClockExpr(Ref<Expression> left, int op, Ref<Expression> right, int32_t c);

    void accept(TCTLVisitor* visitor) override;
    bool isAtomic() const override { return true; }
    // Atoms print nothing.
    void print(std::ostream&) const override {}
    int getType() const override { return kClock; }
    // not (x - y < c) is y - x <= -c: clocks swapped, bound times the constant -1.
    Ref<AbstractTCTLExpression> negate() override;
    // Bound, second clock and first clock are evaluated in this order, then the state is
    // constrained. Throws CannotEvaluateExpression for a clock index outside ClockInfo.
    bool evaluate(PublicState* state) override;
    void collectClocks(std::set<int32_t>& clocks) override;

    // Tightens a bare zone by the atom with bounds evaluated in the state; the strictness is
    // applied only when the first clock is not the reference clock, so a strict lower bound
    // counts as non-strict. False when the zone became empty; otherwise it is left closed.
    bool constrainRegion(PublicState* state, Region* zone);

    const Ref<Expression>& getFirst() const { return first; }
    const Ref<Expression>& getSecond() const { return second; }
    const Ref<Expression>& getBound() const { return bound; }
    bool isStrict() const { return strict; }
    // Every value the bound can take, sorted, where loading found fewer than its range
    // holds (j * 64 over int[0,1] is 0 or 64, not the 65 values of [0, 64]); empty: any
    // value of the range. The normalisation splits zones at each one, so the range alone
    // would cost states in proportion to the constants.
    void setBoundValues(std::vector<int32_t> values) { boundValues = std::move(values); }
    const std::vector<int32_t>& getBoundValues() const { return boundValues; }

private:
    Ref<Expression> first;
    Ref<Expression> second;
    Ref<Expression> bound;
    bool strict;
    std::vector<int32_t> boundValues;
};

#endif
