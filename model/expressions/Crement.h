#ifndef OSTREL_MODEL_EXPRESSIONS_CREMENT_H
#define OSTREL_MODEL_EXPRESSIONS_CREMENT_H

#include "model/expressions/Expression.h"

// Base of the four saturating increments and decrements of one variable: the target yields
// the variable index, and the variable moves by delta (+1 or -1) only while it stays inside
// its declared range; at the bound it is left unchanged without a report.
class Crement : public Expression {
public:
    bool isSimple() const override { return false; }
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getTarget() const { return target; }
    int32_t getDelta() const { return delta; }

protected:
    Crement(Ref<Expression> target, int32_t delta) : target(std::move(target)), delta(delta) {}

    // The variable the target names (checked; throws CannotEvaluateExpression outside the
    // table), with its declared bounds.
    int32_t* variable(PublicState* state, int32_t& lower, int32_t& upper);
    // Moves the variable by delta when that keeps it inside [lower, upper].
    void step(int32_t* v, int32_t lower, int32_t upper) const;
    // The joined declared bounds of every variable the target can name.
    Bounds targetBounds() const;
    // Whether the target names exactly one variable.
    bool singleTarget() const;

    Ref<Expression> target;
    int32_t delta;
};

#endif
