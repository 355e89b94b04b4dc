#ifndef OSTREL_ENGINE_RESTRICTEDDELAYFILTER_H
#define OSTREL_ENGINE_RESTRICTEDDELAYFILTER_H

#include <vector>

#include "constraints/Cdd.h"
#include "engine/DeadlockHelper.h"
#include "engine/Successor.h"
#include "engine/Witness.h"
#include "engine/pw/AbstractFilter.h"
#include "model/AbstractTCTLExpression.h"
#include "model/Allocator.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

class Region;
class UnpackedRegion;

// Lets time pass only inside the formula of an E[] search. The formula is held in
// disjunctive normal form; for each disjunct whose integer atoms hold, the successor is cut
// to the disjunct, delayed within it, and the parts of the other disjuncts that this delay
// reaches are put out too, each after everything reached from it (post-order). The input
// state itself is not put out; its block goes back to the allocator.
// The deadlock atoms stand for the part of a zone that is (or is not) deadlocked, which need
// not be convex. A single disjunct holding them is cut into several states before and after
// the delay: the deadlocked part is closed under delay and the rest under going back in
// time, so the two cuts give exactly what delay reaches inside it. With several disjuncts
// and a deadlock atom, the formula's set in the state's delayed zone is built as a diagram
// and the delay is restricted to it exactly (reachAvoiding); one state is put out per zone
// of what it reaches.
class RestrictedDelayFilter : public AbstractFilter<Successor, Successor> {
public:
    RestrictedDelayFilter() = default;
    RestrictedDelayFilter(const RestrictedDelayFilter&) = delete;
    RestrictedDelayFilter& operator=(const RestrictedDelayFilter&) = delete;
    ~RestrictedDelayFilter() override;

    using Connectable::setProperty;
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    // Every integer atom of the disjunct holds on the state; deadlock atoms are not tested.
    bool discreteAtomsHold(GlobalState* state, const AbstractTCTLExpression::Conjunct& disjunct);
    // Constrains the state by every clock atom of the disjunct, closing after each; false
    // at the first that empties the zone.
    bool applyClockAtoms(GlobalState* state, const AbstractTCTLExpression::Conjunct& disjunct);
    // The same on a bare zone, with bounds evaluated in the state.
    bool constrainByClockAtoms(GlobalState* state, Region* zone,
                               const AbstractTCTLExpression::Conjunct& disjunct);

private:
    // The states of the disjunct's deadlock part that delay reaches from a (which holds
    // the other atoms), put out one per zone; a goes back to the allocator.
    void putDeadlockParts(GlobalState* a, std::size_t d, const Transition* const* transitions);
    // Replaces the states by their parts where the disjunct's deadlock atoms hold.
    void cutByDeadlockAtoms(std::size_t d, AbstractTCTLExpression::StateList& states);
    void delayAcross(GlobalState* x, int from, std::vector<bool>& visited,
                     const Transition* const* transitions);
    // Whether a zone reached in the disjunct during this put contains y's; otherwise y's
    // zone is noted as reached there.
    bool reachedBefore(int disjunct, const GlobalState* y);
    GlobalState* delayWithin(GlobalState* x, int from, int into);
    // The formula's set in s's discrete state as a diagram, delay restricted to it.
    void putUnionParts(GlobalState* s, const std::vector<bool>& excluded,
                       const Transition* const* transitions);
    // The disjuncts' parts of u's zone, u delayed (when it may) and within its invariants.
    cdd formulaSet(GlobalState* u, const std::vector<bool>& excluded);
    // What delay reaches from start without meeting blocked (each of its zones held in
    // blocked and their futures in blockedFuture), start and blocked inside one zone.
    cdd reachAvoiding(const cdd& start, const cdd& blocked, int dimension);
    // The union of the futures of the diagram's zones.
    cdd future(const cdd& diagram, int dimension);
    // Puts out the zones of what delay reaches from s inside the formula, u being s delayed
    // within its invariants; true (nothing put out) when the formula holds on all of u.
    bool putParts(GlobalState* s, GlobalState* u, const std::vector<bool>& excluded, bool delays,
                  const Transition* const* transitions);
    UnpackedRegion* scratch(int k, int dimension);
    GlobalState* newCopy(GlobalState* state);
    void release(GlobalState* state);

    Ref<System> system;
    AbstractTCTLExpression::DNF disjuncts;
    Ref<Allocator> allocator;
    std::vector<bool> flags;
    // Index of the first deadlock atom of each disjunct; they are moved to its end.
    std::vector<std::size_t> firstDeadlockAtom;
    // Several disjuncts and some deadlock atom: the delay goes through the diagram.
    bool delayThroughDiagram = false;
    // Disjuncts of integer atoms only: they hold on the whole discrete state.
    std::vector<bool> discreteOnly;
    Ref<DeadlockHelper> helper;
    // Working zones, one per nesting of zone walks, and the zones of the blocked set.
    UnpackedRegion* zones[3] = {nullptr, nullptr, nullptr};
    std::vector<cdd> blockedZones;
    std::vector<cdd> blockedFutures;
    AbstractTCTLExpression::StateList parts;
    AbstractTCTLExpression::StateList delayed;
    // Per disjunct, the zones the delays of the current put have reached in it (the first
    // reachedCount of them; the blocks are kept for later puts).
    std::vector<std::vector<UnpackedRegion*>> reached;
    std::vector<std::size_t> reachedCount;
};

#endif
