#ifndef OSTREL_ENGINE_LIVENESS_RESTRICTEDDELAYFILTER_H
#define OSTREL_ENGINE_LIVENESS_RESTRICTEDDELAYFILTER_H

#include <vector>

#include "constraints/Cdd.h"
#include "engine/deadlock/DeadlockHelper.h"
#include "engine/deadlock/DiagramZones.h"
#include "engine/deadlock/FormulaTree.h"
#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "engine/pipeline/AbstractFilter.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"


// Lets time pass only inside the formula of an E[] search. The formula is held in
// disjunctive normal form, or as its tree where that form would be large (FormulaTree).
// Where what holds on the state's discrete part is one conjunction of clock atoms (one
// disjunct, or what the tree leaves), it makes a convex set: the successor is cut to it,
// delayed within the invariants and cut again. The deadlock atoms stand for the part of a
// zone that is (or is not) deadlocked, which need not be convex; a single disjunct holding
// them is cut into several states before and after the delay: the deadlocked part is
// closed under delay and the rest under going back in time, so the two cuts give exactly
// what delay reaches inside it. Otherwise the formula's set in the state's delayed zone is
// a union of zones, built as a diagram, and the delay is restricted to it exactly
// (DiagramZones::reachAvoiding); one state is put out per zone of what it reaches. The
// input state itself is not put out; its block goes back to the allocator.
//
// The loop detector asks shapeIn, cutToFormula and formulaSetIn while a put of this filter
// is on the stack (it sits behind the filter's output): those keep their working memory
// apart from put's. Puts themselves never nest.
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

    // How the formula's set lies in a discrete state: nowhere; one convex set (one
    // conjunction of clock atoms holds there, or the formula holds on the whole discrete
    // state); or a union of zones.
    enum class Shape { kNone, kConvex, kUnion };
    Shape shapeIn(GlobalState* state);
    // For the convex shape: cuts the state's zone to the formula; false when it empties.
    bool cutToFormula(GlobalState* state);
    // The formula's set within u's zone as a reduced diagram. With a deadlock atom, u's zone
    // must be closed under delay within the invariants: then the deadlocked part of the
    // zone is that of each of its valuations.
    cdd formulaSetIn(GlobalState* u);
    // Whether the formula is held as its tree rather than as disjuncts.
    bool holdsTree() const { return useTree; }

private:
    // What one caller learnt of a discrete state: per disjunct whether it cannot hold
    // there, or the tree's decision; and the disjunct a convex shape cuts by.
    struct Scratch {
        std::vector<bool> flags;
        FormulaTree::Decision decision;
        std::size_t convexDisjunct = 0;
    };

    // Marks the disjuncts whose integer atoms fail on state in scratch.flags; the number left.
    int holdingDisjuncts(GlobalState* state, Scratch& scratch);
    Shape shapeOf(GlobalState* state, Scratch& scratch);
    // Cuts by the conjunction that shapeOf found convex.
    bool cutConvex(GlobalState* state, const Scratch& scratch);
    // Puts out what delay reaches from s inside a convex formula set.
    void putConvex(GlobalState* s, const Transition* const* transitions);
    // The states of the disjunct's deadlock part that delay reaches from a (which holds
    // the other atoms), put out one per zone; a goes back to the allocator.
    void putDeadlockParts(GlobalState* a, std::size_t d, const Transition* const* transitions);
    // Replaces the states by their parts where the disjunct's deadlock atoms hold.
    void cutByDeadlockAtoms(std::size_t d, AbstractTCTLExpression::StateList& states);
    // How the holding disjuncts' sets lie in u's zone (disjuncts held, no tree, no deadlock
    // atom among those holding): one covers u, one holds all the others (its index in
    // own.convexDisjunct), none meets u, or none of these.
    enum class Cover { kWhole, kOne, kEmpty, kNone };
    // Leaves the cuts of u (cuts) for the diagram way when it finds none of these.
    Cover coverOf(GlobalState* u);
    void releaseCuts();
    // The formula's set in s's discrete state as a diagram, delay restricted to it.
    void putUnionParts(GlobalState* s, const Transition* const* transitions);
    // The formula's parts of u's zone, by what scratch learnt of u's discrete state.
    cdd formulaSet(GlobalState* u, Scratch& scratch);
    // Puts out the zones of what delay reaches from s inside the formula, u being s delayed
    // within its invariants; true (nothing put out) when the formula holds on all of u.
    bool putParts(GlobalState* s, GlobalState* u, bool delays, const Transition* const* transitions);
    GlobalState* newCopy(GlobalState* state);
    void release(GlobalState* state);

    Ref<System> system;
    AbstractTCTLExpression::DNF disjuncts;
    FormulaTree tree;
    bool useTree = false;
    Ref<Allocator> allocator;
    // put's, and that of the calls the loop detector makes.
    Scratch own, asked;
    // Index of the first deadlock atom of each disjunct; they are moved to its end.
    std::vector<std::size_t> firstDeadlockAtom;
    // Some deadlock atom in a formula of several disjuncts.
    bool deadlockAmongSeveral = false;
    // Disjuncts of integer atoms only: they hold on the whole discrete state.
    std::vector<bool> discreteOnly;
    Ref<DeadlockHelper> helper;
    DiagramZones diagrams;
    DiagramZones::Blocked blocked;
    AbstractTCTLExpression::StateList parts;
    AbstractTCTLExpression::StateList delayed;
    // coverOf's cuts of u, one per holding disjunct that meets it, held while the diagram
    // way runs.
    std::vector<GlobalState*> cuts;
    std::vector<std::size_t> cutDisjuncts;
};

#endif
