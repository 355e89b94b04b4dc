#ifndef OSTREL_MODEL_FORMULAS_ABSTRACT_TCTL_EXPRESSION_H
#define OSTREL_MODEL_FORMULAS_ABSTRACT_TCTL_EXPRESSION_H

#include <cstdint>
#include <iosfwd>
#include <list>
#include <set>
#include <vector>

#include "model/base/Ref.h"
#include "model/formulas/TCTLExpression.h"

class Allocator;
class GlobalState;
class PublicState;
class TCTLVisitor;

// A formula over clock constraints and integer conditions, evaluated on symbolic states:
// clock guards, invariants and query properties. Formulas are immutable and shared through
// Ref handles; negate and toDNF build new ones.
class AbstractTCTLExpression : public TCTLExpression {
public:
    using StateList = std::list<GlobalState*>;
    using Conjunct = std::vector<Ref<AbstractTCTLExpression>>;
    using DNF = std::vector<Conjunct>;

    // Type codes of getType.
    static constexpr int kClock = 0;
    static constexpr int kAnd = 1;
    static constexpr int kOr = 2;
    static constexpr int kDeadlock = 4;
    static constexpr int kAdaptor = 5;

    // Calls the visitor's operation for the class; connectives visit their operands first.
    virtual void accept(TCTLVisitor* visitor) = 0;
    virtual bool isAtomic() const = 0;
    virtual void print(std::ostream& out) const = 0;
    virtual int getType() const = 0;
    // A new formula for the negation.
    virtual Ref<AbstractTCTLExpression> negate() = 0;
    // Constrains the state to the formula; false when it cannot hold.
    virtual bool evaluate(PublicState* state) = 0;
    // Replaces the states of the list by the states (or parts of states) where the formula
    // holds; dropped states go back to the allocator, from which the list's states came.
    // The default keeps a state when evaluate holds on it and its zone is then not empty.
    virtual void constrain(StateList& states, Allocator* allocator);
    // Adds the clocks the formula mentions; the default adds none.
    virtual void collectClocks(std::set<int32_t>& clocks);
    // Appends the disjunctive normal form; the default appends one conjunct of this formula.
    // The conjuncts hold handles to the formula's parts, so it must itself be held by one.
    virtual void toDNF(DNF& conjuncts);
};

// Writes the formula, or "(NULL)" for a null handle.
std::ostream& operator<<(std::ostream& out, const Ref<AbstractTCTLExpression>& formula);

#endif
