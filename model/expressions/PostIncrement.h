#ifndef OSTREL_MODEL_EXPRESSIONS_POST_INCREMENT_H
#define OSTREL_MODEL_EXPRESSIONS_POST_INCREMENT_H

#include "model/expressions/Crement.h"

// x++: yields the old value; the variable then grows by 1 unless it is at its upper bound.
class PostIncrement : public Crement {
public:
    explicit PostIncrement(Ref<Expression> target) : Crement(std::move(target), 1) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    Bounds getRange() const override;
};

#endif
