#ifndef OSTREL_ENGINE_QUERYFILTER_H
#define OSTREL_ENGINE_QUERYFILTER_H

#include <cstddef>
#include <vector>

#include "engine/pw/AbstractFilter.h"
#include "model/AbstractTCTLExpression.h"
#include "model/Allocator.h"
#include "model/GlobalState.h"
#include "model/Ref.h"

// Tests each state against the query in disjunctive normal form: for every disjunct that
// the state meets, the output sees the state with its zone cut down to that disjunct (it
// must copy what it keeps). A disjunct with a deadlock atom cuts the state into one state
// per zone of its (not convex) satisfying part, and the output sees each of them. The
// state is freed afterwards; put always answers true.
class QueryFilter : public AbstractFilter<GlobalState, GlobalState> {
public:
    using Connectable::setProperty;
    // "expression" (the query formula, rebuilt into its disjuncts), "allocator".
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(GlobalState* state) override;

    // Each disjunct holds its convex atoms first, then its splitting (deadlock) atoms.
    const AbstractTCTLExpression::DNF& getDisjuncts() const { return disjuncts; }

private:
    // Constrains the state by the convex atoms of disjunct d; false when one fails.
    bool meets(std::size_t d, GlobalState* state);
    // Puts out the parts of the state that meet the splitting atoms of disjunct d.
    void putParts(std::size_t d, GlobalState* state);

    Ref<Allocator> allocator;
    // Keeps the formula alive: the disjuncts hold handles to its parts.
    Ref<AbstractTCTLExpression> formula;
    AbstractTCTLExpression::DNF disjuncts;
    // Per disjunct, the index of its first splitting atom (its size when it has none).
    std::vector<std::size_t> firstSplitting;
    AbstractTCTLExpression::StateList parts;
};

#endif
