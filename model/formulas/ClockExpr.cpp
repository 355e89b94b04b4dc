/*
 * Clock-difference atom: built directly or from operator form, negated by swapping clocks, and
 * applied to a state or a bare zone, with clock indices and bound evaluated per state.
 */
#include "model/formulas/ClockExpr.h"

#include "model/base/Bug.h"
#include "model/expressions/Constant.h"
#include "model/expressions/IntegerOps.h"
#include "model/expressions/Product.h"
#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"
#include "model/formulas/TCTLVisitor.h"
#include "model/zones/RawBound.h"
#include "model/zones/Region.h"

namespace {

// Reads only out[0], so each clock or bound expression is taken as a single int.
int32_t evalOne(Expression* e, PublicState* state) {
    int32_t v;
    e->eval(state, &v);
    return v;
}

}  // namespace

ClockExpr::ClockExpr(Ref<Expression> first, Ref<Expression> second, Ref<Expression> bound,
                     bool strict)
    : first(std::move(first)), second(std::move(second)), bound(std::move(bound)),
      strict(strict) {}

ClockExpr::ClockExpr(Ref<Expression> left, int op, Ref<Expression> right, int32_t c) {
    switch (op) {
        case 1:
        case 2:
            first = left;
            second = right;
            bound = new Constant(c);
            strict = op == 2;
            break;
        // x >= y + 3 becomes y - x <= -3: clocks swapped and the constant negated; op 3 does the
        // same with a strict bound.
        case 0:
        case 3:
            first = right;
            second = left;
            bound = new Constant(IntegerOps::neg(c));
            strict = op == 3;
            break;
        default: throw Bug("Unsupported operation for clock expression");
    }
}

void ClockExpr::accept(TCTLVisitor* visitor) { visitor->visitClockExpr(this); }

Ref<AbstractTCTLExpression> ClockExpr::negate() {
    // The bound is negated as an expression rather than as a value, since its value is only known
    // when evaluated on a state.
    Ref<Expression> negated(new Product(new Constant(-1), bound));
    Ref<ClockExpr> atom(new ClockExpr(second, first, negated, !strict));
    // Walked backwards so the negated values stay ascending; e.g. {0, 64} becomes {-64, 0}.
    for (auto v = boundValues.rbegin(); v != boundValues.rend(); ++v)
        atom->boundValues.push_back(IntegerOps::neg(*v));
    return atom;
}

bool ClockExpr::evaluate(PublicState* state) {
    int32_t b = evalOne(bound.get(), state);
    int32_t j = VariableAccess::checkClock(evalOne(second.get(), state));
    int32_t i = VariableAccess::checkClock(evalOne(first.get(), state));
    return state->constrain(i, j, rawBound(b, strict));
}

bool ClockExpr::constrainRegion(PublicState* state, Region* zone) {
    // Evaluation order here is first, second, bound, unlike evaluate's bound, second, first.
    int32_t i = VariableAccess::checkClock(evalOne(first.get(), state));
    int32_t j = VariableAccess::checkClock(evalOne(second.get(), state));
    int32_t b = evalOne(bound.get(), state);
    if (!zone->tighten(i, j, b, strict && i != 0)) return false;
    zone->close();
    // Closing can reveal an emptiness that the single tightening did not see.
    return !zone->isEmpty();
}

void ClockExpr::collectClocks(std::set<int32_t>& clocks) {
    // Every clock that each index expression's range could name is added; e.g. an index over [1,3]
    // adds 1, 2 and 3 within ClockInfo.
    VariableAccess::addClocks(first->getRange(), clocks);
    VariableAccess::addClocks(second->getRange(), clocks);
}
