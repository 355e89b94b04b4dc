#ifndef OSTREL_ENGINE_QUERYFILTER_H
#define OSTREL_ENGINE_QUERYFILTER_H

#include "engine/pw/AbstractFilter.h"
#include "model/AbstractTCTLExpression.h"
#include "model/Allocator.h"
#include "model/GlobalState.h"
#include "model/Ref.h"

// Tests each state against the query in disjunctive normal form: for every disjunct that
// the state meets, the output sees the state with its zone cut down to that disjunct (it
// must copy what it keeps). The state is freed afterwards; put always answers true.
class QueryFilter : public AbstractFilter<GlobalState, GlobalState> {
public:
    using Connectable::setProperty;
    // "expression" (the query formula, rebuilt into its disjuncts), "allocator".
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(GlobalState* state) override;

    const AbstractTCTLExpression::DNF& getDisjuncts() const { return disjuncts; }

private:
    // Constrains the state by every atom of the disjunct; false when one fails.
    bool meets(const AbstractTCTLExpression::Conjunct& atoms, GlobalState* state);

    Ref<Allocator> allocator;
    // Keeps the formula alive: the disjuncts hold handles to its parts.
    Ref<AbstractTCTLExpression> formula;
    AbstractTCTLExpression::DNF disjuncts;
};

#endif
