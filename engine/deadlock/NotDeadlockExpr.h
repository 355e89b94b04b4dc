#ifndef OSTREL_ENGINE_DEADLOCK_NOTDEADLOCKEXPR_H
#define OSTREL_ENGINE_DEADLOCK_NOTDEADLOCKEXPR_H

#include "engine/deadlock/DeadlockHelper.h"
#include "model/base/Ref.h"
#include "model/formulas/AbstractTCTLExpression.h"

// The negation of the atom deadlock: the part of a state from which some transition can
// be taken, now or after some delay.
class NotDeadlockExpr : public AbstractTCTLExpression {
public:
    explicit NotDeadlockExpr(Ref<DeadlockHelper> helper) : helper(std::move(helper)) {}

    void accept(TCTLVisitor* visitor) override;
    bool isAtomic() const override { return false; }
    // "not deadlock".
    void print(std::ostream& out) const override;
    int getType() const override { return kDeadlock; }
    // A CDDDeadlockExpr sharing the helper.
    Ref<AbstractTCTLExpression> negate() override;
    // The deadlocked part is empty; the state is left as it is.
    bool evaluate(PublicState* state) override;
    void constrain(StateList& states, Allocator* allocator) override;

    const Ref<DeadlockHelper>& getHelper() const { return helper; }

private:
    Ref<DeadlockHelper> helper;
};

#endif
