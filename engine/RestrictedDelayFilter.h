#ifndef OSTREL_ENGINE_RESTRICTEDDELAYFILTER_H
#define OSTREL_ENGINE_RESTRICTEDDELAYFILTER_H

#include <vector>

#include "engine/Successor.h"
#include "engine/Witness.h"
#include "engine/pw/AbstractFilter.h"
#include "model/AbstractTCTLExpression.h"
#include "model/Allocator.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

class Region;

// Lets time pass only inside the formula of an E[] search. The formula is held in
// disjunctive normal form; for each disjunct whose integer atoms hold, the successor is cut
// to the disjunct, delayed within it, and the parts of the other disjuncts that this delay
// reaches are put out too, each after everything reached from it (post-order). The input
// state itself is not put out; its block goes back to the allocator.
// The deadlock atoms stand for the part of a zone that is (or is not) deadlocked, which need
// not be convex: a disjunct holding them is cut into several states before and after the
// delay. The deadlocked part is closed under delay and the rest under going back in time,
// so the two cuts give exactly what delay reaches inside such a disjunct. Delays between
// disjuncts are not cut that way: a formula of several disjuncts with a deadlock atom
// throws FormulaError instead of risking a wrong verdict.
class RestrictedDelayFilter : public AbstractFilter<Successor, Successor> {
public:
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
    GlobalState* delayWithin(GlobalState* x, int from, int into);
    GlobalState* newCopy(GlobalState* state);
    void release(GlobalState* state);

    Ref<System> system;
    AbstractTCTLExpression::DNF disjuncts;
    Ref<Allocator> allocator;
    std::vector<bool> flags;
    // Index of the first deadlock atom of each disjunct; they are moved to its end.
    std::vector<std::size_t> firstDeadlockAtom;
    bool deadlockAcrossDisjuncts = false;
    AbstractTCTLExpression::StateList parts;
    AbstractTCTLExpression::StateList delayed;
};

#endif
