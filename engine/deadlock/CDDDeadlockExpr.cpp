/*
 * Implements the deadlock atom over a DeadlockHelper that computes, as a diagram, the part of a
 * state from which no transition is ever enabled. evaluate only tests that part for emptiness.
 * constrain, through replaceByZones, cuts the part into zones and puts one new state per zone in
 * place of each listed state.
 */
#include "engine/deadlock/CDDDeadlockExpr.h"

#include "engine/deadlock/DiagramZones.h"
#include "engine/deadlock/NotDeadlockExpr.h"
#include "model/base/Bug.h"
#include "model/base/DiagramError.h"
#include "model/expressions/PublicState.h"
#include "model/formulas/TCTLVisitor.h"
#include "model/runtime/System.h"
#include "model/states/GlobalState.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"

// Setting the system makes the helper create its own allocator for its delayed copies.
CDDDeadlockExpr::CDDDeadlockExpr(Ref<System> system) : helper(new DeadlockHelper()) {
    helper->setProperty("system", system.get());
}

void CDDDeadlockExpr::accept(TCTLVisitor* visitor) { visitor->visitCDDDeadlockExpr(this); }

Ref<AbstractTCTLExpression> CDDDeadlockExpr::negate() {
    return Ref<AbstractTCTLExpression>(new NotDeadlockExpr(helper));
}

bool CDDDeadlockExpr::evaluate(PublicState* state) {
    cdd part = helper->computeDeadlock(state->getGlobalState());
    return part.edge() != cdd_false;
}

void CDDDeadlockExpr::constrain(StateList& states, Allocator* allocator) {
    replaceByZones(states, allocator, [this](GlobalState* s) { return helper->computeDeadlock(s); });
}

void replaceByDiagramZones(AbstractTCTLExpression::StateList& states,
                           AbstractTCTLExpression::StateList::iterator at, Allocator* allocator,
                           const cdd& diagram) {
    GlobalState* s = *at;
    DbmScratch record(s->getZone()->getDimension());
    cdd rest(DiagramError::check(diagram.edge()));
    // Each turn pulls one zone out of rest into a fresh state that keeps the discrete part of s.
    // Inserting before at keeps the new states in extraction order.
    while (rest.edge() != cdd_false) {
        GlobalState* part = s->copyDiscreteInto(allocator->allocate());
        bool taken = false;
        try {
            taken = DiagramZones::take(rest, record.get(), part->getUnpackedZone());
        } catch (...) {
            allocator->deallocate(part);
            throw;
        }
        if (!taken) {
            allocator->deallocate(part);
            return;
        }
        states.insert(at, part);
    }
}
