/*
 * Implements the atom "not deadlock" through the shared helper's deadlocked part of a state.
 * evaluate holds when that part is empty. constrain replaces each state by the part of its zone
 * outside it. negate gives a CDDDeadlockExpr over the same helper.
 */
#include "engine/deadlock/NotDeadlockExpr.h"

#include <ostream>

#include "engine/deadlock/CDDDeadlockExpr.h"
#include "model/base/DiagramError.h"
#include "model/states/GlobalState.h"
#include "model/zones/Region.h"
#include "model/expressions/PublicState.h"
#include "model/formulas/TCTLVisitor.h"

void NotDeadlockExpr::accept(TCTLVisitor* visitor) { visitor->visitNotDeadlockExpr(this); }

void NotDeadlockExpr::print(std::ostream& out) const { out << "not deadlock"; }

Ref<AbstractTCTLExpression> NotDeadlockExpr::negate() {
    return Ref<AbstractTCTLExpression>(new CDDDeadlockExpr(helper));
}

bool NotDeadlockExpr::evaluate(PublicState* state) {
    cdd part = helper->computeDeadlock(state->getGlobalState());
    return part.edge() == cdd_false;
}

void NotDeadlockExpr::constrain(StateList& states, Allocator* allocator) {
    replaceByZones(states, allocator, [this](GlobalState* s) {
        cdd deadlocked = helper->computeDeadlock(s);
        cdd zone = s->getZone()->asCDD();
        // The zone without its deadlocked part may be a union of zones; it is reduced before it is
        // handed back.
        cdd rest = DiagramError::check(cdd_apply(zone, cdd_neg(deadlocked), CDD_AND));
        return cdd(DiagramError::check(cdd_reduce(rest)));
    });
}
