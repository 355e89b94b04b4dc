#ifndef OSTREL_ENGINE_REACHABILITY_QUERYFILTER_H
#define OSTREL_ENGINE_REACHABILITY_QUERYFILTER_H

#include <cstddef>
#include <vector>

#include "engine/deadlock/FormulaTree.h"
#include "engine/pipeline/AbstractFilter.h"
#include "model/base/Ref.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/states/Allocator.h"
#include "model/states/GlobalState.h"

// Tests each state against the query in disjunctive normal form: for every disjunct that
// the state meets, the output sees the state with its zone cut down to that disjunct (it
// must copy what it keeps). A disjunct with a deadlock atom cuts the state into one state
// per zone of its (not convex) satisfying part, and the output sees each of them. A
// formula whose normal form would be large (a negated union) is held as its tree instead:
// the output sees the state cut to the formula where what is left on its discrete part is
// one conjunction, otherwise one state per zone of the formula's set in the state's zone.
// The state is freed afterwards; put always answers true.
class QueryFilter : public AbstractFilter<GlobalState, GlobalState> {
public:
    using Connectable::setProperty;
    // "expression" (the query formula, rebuilt into its disjuncts), "allocator".
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(GlobalState* state) override;

    // Each disjunct holds its convex atoms first, then its splitting (deadlock) atoms. Empty
    // where the formula is held as its tree.
    const AbstractTCTLExpression::DNF& getDisjuncts() const { return disjuncts; }
    bool holdsTree() const { return useTree; }

private:
    // Constrains the state by the convex atoms of disjunct d; false when one fails.
    bool meets(std::size_t d, GlobalState* state);
    // Puts out the parts of the state that meet the splitting atoms of disjunct d.
    void putParts(std::size_t d, GlobalState* state);
    // The tree's way: the state cut to the formula, or the zones of its set.
    void putByTree(GlobalState* state);

    Ref<Allocator> allocator;
    // Keeps the formula alive: the disjuncts hold handles to its parts.
    Ref<AbstractTCTLExpression> formula;
    AbstractTCTLExpression::DNF disjuncts;
    // Per disjunct, the index of its first splitting atom (its size when it has none).
    std::vector<std::size_t> firstSplitting;
    AbstractTCTLExpression::StateList parts;
    FormulaTree tree;
    FormulaTree::Decision decision;
    bool useTree = false;
};

#endif
