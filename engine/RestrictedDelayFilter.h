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
class RestrictedDelayFilter : public AbstractFilter<Successor, Successor> {
public:
    using Connectable::setProperty;
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    // Every integer atom of the disjunct holds on the state.
    bool discreteAtomsHold(GlobalState* state, const AbstractTCTLExpression::Conjunct& disjunct);
    // Constrains the state by every clock atom of the disjunct, closing after each; false
    // at the first that empties the zone.
    bool applyClockAtoms(GlobalState* state, const AbstractTCTLExpression::Conjunct& disjunct);
    // The same on a bare zone, with bounds evaluated in the state.
    bool constrainByClockAtoms(GlobalState* state, Region* zone,
                               const AbstractTCTLExpression::Conjunct& disjunct);

private:
    void delayAcross(GlobalState* x, int from, std::vector<bool>& visited,
                     const Transition* const* transitions);
    GlobalState* delayWithin(GlobalState* x, int from, int into);
    GlobalState* newCopy(GlobalState* state);
    void release(GlobalState* state);

    Ref<System> system;
    AbstractTCTLExpression::DNF disjuncts;
    Ref<Allocator> allocator;
    std::vector<bool> flags;
};

#endif
