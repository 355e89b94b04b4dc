#include "engine/NotDeadlockExpr.h"

#include <ostream>

#include "engine/CDDDeadlockExpr.h"
#include "model/DiagramError.h"
#include "model/GlobalState.h"
#include "model/Region.h"
#include "model/PublicState.h"
#include "model/TCTLVisitor.h"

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
        cdd rest = DiagramError::check(cdd_apply(zone, cdd_neg(deadlocked), CDD_AND));
        return cdd(DiagramError::check(cdd_reduce(rest)));
    });
}
