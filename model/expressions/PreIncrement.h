#ifndef OSTREL_MODEL_EXPRESSIONS_PRE_INCREMENT_H
#define OSTREL_MODEL_EXPRESSIONS_PRE_INCREMENT_H

#include "model/expressions/Crement.h"

// ++x: the variable grows by 1 unless it is at its upper bound; yields the new value.
class PreIncrement : public Crement {
public:
    explicit PreIncrement(Ref<Expression> target) : Crement(std::move(target), 1) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    Bounds getRange() const override;
};

#endif
