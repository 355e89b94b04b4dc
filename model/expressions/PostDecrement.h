#ifndef OSTREL_MODEL_EXPRESSIONS_POST_DECREMENT_H
#define OSTREL_MODEL_EXPRESSIONS_POST_DECREMENT_H

#include "model/expressions/Crement.h"

// x--: yields the old value; the variable then shrinks by 1 unless it is at its lower bound.
class PostDecrement : public Crement {
public:
    explicit PostDecrement(Ref<Expression> target) : Crement(std::move(target), -1) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    Bounds getRange() const override;
};

#endif
