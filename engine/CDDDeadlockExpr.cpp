#include "engine/CDDDeadlockExpr.h"

#include "engine/NotDeadlockExpr.h"
#include "model/Bug.h"
#include "model/ClockInfo.h"
#include "model/DbmScratch.h"
#include "model/DiagramError.h"
#include "model/GlobalState.h"
#include "model/PublicState.h"
#include "model/RawBound.h"
#include "model/System.h"
#include "model/TCTLVisitor.h"
#include "model/UnpackedRegion.h"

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

bool takeZone(cdd& rest, _dbm_* record, UnpackedRegion* zone) {
    if (DiagramError::check(rest.edge()) == cdd_false) return false;
    cdd next = DiagramError::check(cdd_reduce(DiagramError::check(cdd_extract_dbm(rest.edge(), record))));
    // Each extraction removes a non-empty zone; a diagram that does not shrink would
    // loop for ever.
    if (next.edge() == rest.edge()) throw Bug("Deadlock diagram does not shrink");
    rest = next;
    zone->fromDBM(record);
    // The record leaves the diagonal and the clocks' lower bounds unbounded where the
    // diagram path does not test them; closing such a zone would turn the diagonal
    // into positive bounds. Every point of the diagram lies in a zone with clocks >= 0.
    const int d = zone->getDimension();
    for (int i = 0; i < d; ++i) {
        zone->set(i, i, kLessEqualZero);
        if (zone->get(0, i) > kLessEqualZero) zone->set(0, i, kLessEqualZero);
    }
    zone->close();
    return true;
}

void replaceByDiagramZones(AbstractTCTLExpression::StateList& states,
                           AbstractTCTLExpression::StateList::iterator at, Allocator* allocator,
                           const cdd& diagram) {
    GlobalState* s = *at;
    DbmScratch record(s->getZone()->getDimension());
    cdd rest(DiagramError::check(diagram.edge()));
    while (rest.edge() != cdd_false) {
        GlobalState* part = s->copyDiscreteInto(allocator->allocate());
        bool taken = false;
        try {
            taken = takeZone(rest, record.get(), part->getUnpackedZone());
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
