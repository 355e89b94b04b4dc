/*
 * Conjunction node: each operation forwards to left, then right, and toDNF distributes the
 * operands' normal forms.
 */
#include "model/formulas/AndExpr.h"

#include <ostream>

#include "model/formulas/OrExpr.h"
#include "model/formulas/TCTLVisitor.h"

void AndExpr::accept(TCTLVisitor* visitor) {
    if (left) left->accept(visitor);
    if (right) right->accept(visitor);
    visitor->visitAndExpr(this);
}

void AndExpr::print(std::ostream& out) const {
    out << "(" << left << " and " << right << ")";
}

Ref<AbstractTCTLExpression> AndExpr::negate() {
    return Ref<AbstractTCTLExpression>(new OrExpr(left->negate(), right->negate()));
}

bool AndExpr::evaluate(PublicState* state) {
    return left->evaluate(state) && right->evaluate(state);
}

void AndExpr::constrain(StateList& states, Allocator* allocator) {
    left->constrain(states, allocator);
    // Right works on the list that left already narrowed, so each surviving state satisfies both.
    right->constrain(states, allocator);
}

void AndExpr::collectClocks(std::set<int32_t>& clocks) {
    left->collectClocks(clocks);
    right->collectClocks(clocks);
}

void AndExpr::toDNF(DNF& conjuncts) {
    DNF l;
    DNF r;
    left->toDNF(l);
    right->toDNF(r);
    // Left-major cross product: 2 left conjuncts and 3 right give 6, and an empty side yields
    // none.
    for (const Conjunct& a : l) {
        for (const Conjunct& b : r) {
            Conjunct c;
            c.reserve(a.size() + b.size());
            c.insert(c.end(), a.begin(), a.end());
            c.insert(c.end(), b.begin(), b.end());
            conjuncts.push_back(std::move(c));
        }
    }
}
