#ifndef OSTREL_MODEL_EXPRESSIONS_PRE_DECREMENT_H
#define OSTREL_MODEL_EXPRESSIONS_PRE_DECREMENT_H

#include "model/expressions/Crement.h"

// --x: the variable shrinks by 1 unless it is at its lower bound; yields the new value.
class PreDecrement : public Crement {
public:
    explicit PreDecrement(Ref<Expression> target) : Crement(std::move(target), -1) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    Bounds getRange() const override;
};

#endif
