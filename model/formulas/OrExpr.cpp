/*
 * Disjunction of clock formulas. Visiting walks both operands before the node, negation builds the
 * conjunction of the negated operands, and DNF conversion appends the left's conjuncts and then
 * the right's. Evaluation tries first a side that names no clock, and it caches which sides do.
 * Constraining runs each side on its own copy of the states, prunes one copy against the other,
 * and joins the two lists.
 */
#include "model/formulas/OrExpr.h"

#include <ostream>

#include "model/base/Bug.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/TCTLVisitor.h"
#include "model/states/Allocator.h"
#include "model/states/GlobalState.h"
#include "model/zones/Zone.h"

namespace {

// Finds the atoms that constrain clocks: clock bounds and the deadlock atoms.
class ClockAtomFinder : public TCTLVisitor {
public:
    void visitCDDDeadlockExpr(CDDDeadlockExpr*) override { found = true; }
    void visitNotDeadlockExpr(NotDeadlockExpr*) override { found = true; }
    void visitClockExpr(ClockExpr*) override { found = true; }
    bool found = false;
};

// True when any node reported to the visitor is a clock bound or a deadlock atom. For an OrExpr
// this covers both operands, because its accept visits them first.
bool mentionsClocks(AbstractTCTLExpression* formula) {
    ClockAtomFinder finder;
    formula->accept(&finder);
    return finder.found;
}

}  // namespace

void OrExpr::accept(TCTLVisitor* visitor) {
    if (left) left->accept(visitor);
    if (right) right->accept(visitor);
    visitor->visitOrExpr(this);
}

void OrExpr::print(std::ostream& out) const {
    out << "(" << left << " or " << right << ")";
}

Ref<AbstractTCTLExpression> OrExpr::negate() {
    return Ref<AbstractTCTLExpression>(new AndExpr(left->negate(), right->negate()));
}

bool OrExpr::evaluate(PublicState* state) {
    // Computed once, because the operands never change. Example: for i == 2 || x < 3, left is 0
    // and right is 1, so the left side is decided first.
    if (leftHasClocks < 0) {
        leftHasClocks = mentionsClocks(left.get()) ? 1 : 0;
        rightHasClocks = mentionsClocks(right.get()) ? 1 : 0;
    }
    if (!leftHasClocks) return left->evaluate(state) || right->evaluate(state);
    if (!rightHasClocks) return right->evaluate(state) || left->evaluate(state);
    throw Bug("Calling OrExpr::evaluate() is unsafe");
}

void OrExpr::constrain(StateList& states, Allocator* allocator) {
    StateList copies;
    // The right side works on copies so that both sides start from the same input states.
    for (GlobalState* s : states) copies.push_back(s->copyInto(allocator->allocate()));
    left->constrain(states, allocator);
    right->constrain(copies, allocator);
    if (!states.empty() && !copies.empty()) {
        for (auto h = copies.begin(); h != copies.end();) {
            bool dropped = false;
            for (auto o = states.begin(); o != states.end();) {
                // Only parts of one input state are compared.
                if ((*o)->recordIndex != (*h)->recordIndex) {
                    ++o;
                    continue;
                }
                // A Superset answer frees the copy h and ends its scan. Subset or Equal frees the
                // original o and keeps scanning, so one copy can remove several originals, and of
                // two equal states only the copy survives.
                const Zone::Relation r = (*o)->relation(**h);
                if (r == Zone::Superset) {
                    allocator->deallocate(*h);
                    h = copies.erase(h);
                    dropped = true;
                    break;
                }
                if (r == Zone::Subset || r == Zone::Equal) {
                    allocator->deallocate(*o);
                    o = states.erase(o);
                } else {
                    ++o;
                }
            }
            if (!dropped) ++h;
        }
    }
    states.splice(states.end(), copies);
}

void OrExpr::collectClocks(std::set<int32_t>& clocks) {
    left->collectClocks(clocks);
    right->collectClocks(clocks);
}

void OrExpr::toDNF(DNF& conjuncts) {
    left->toDNF(conjuncts);
    right->toDNF(conjuncts);
}
