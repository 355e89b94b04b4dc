#ifndef OSTREL_ENGINE_DEADLOCK_CDDDEADLOCKEXPR_H
#define OSTREL_ENGINE_DEADLOCK_CDDDEADLOCKEXPR_H

#include "engine/deadlock/DeadlockHelper.h"
#include "model/base/Ref.h"
#include "model/formulas/AbstractTCTLExpression.h"

class System;
class UnpackedRegion;

// The atom deadlock: holds on the part of a state from which no transition can be taken,
// now or after some delay. The part is not convex, so constrain replaces a state by one
// state per zone of it.
class CDDDeadlockExpr : public AbstractTCTLExpression {
public:
    explicit CDDDeadlockExpr(Ref<System> system);
    explicit CDDDeadlockExpr(Ref<DeadlockHelper> helper) : helper(std::move(helper)) {}

    void accept(TCTLVisitor* visitor) override;
    bool isAtomic() const override { return true; }
    // Prints nothing.
    void print(std::ostream&) const override {}
    int getType() const override { return kDeadlock; }
    // A NotDeadlockExpr sharing the helper.
    Ref<AbstractTCTLExpression> negate() override;
    // The deadlocked part is not empty; the state is left as it is.
    bool evaluate(PublicState* state) override;
    void constrain(StateList& states, Allocator* allocator) override;

    const Ref<DeadlockHelper>& getHelper() const { return helper; }

private:
    Ref<DeadlockHelper> helper;
};

// Replaces every state of the list by one compact state from allocator per zone of
// part(state), inserted before it in extraction order; the state itself goes back to the
// allocator. The new zones are closed. Shared by the deadlock atoms.
template <class Part>
void replaceByZones(AbstractTCTLExpression::StateList& states, Allocator* allocator, Part part);
void replaceByDiagramZones(AbstractTCTLExpression::StateList& states,
                           AbstractTCTLExpression::StateList::iterator at, Allocator* allocator,
                           const cdd& diagram);

template <class Part>
void replaceByZones(AbstractTCTLExpression::StateList& states, Allocator* allocator, Part part) {
    for (auto it = states.begin(); it != states.end();) {
        GlobalState* s = *it;
        cdd diagram = part(s);
        replaceByDiagramZones(states, it, allocator, diagram);
        allocator->deallocate(s);
        it = states.erase(it);
    }
}

#endif
