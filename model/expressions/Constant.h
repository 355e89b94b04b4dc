/*
 * Declares the integer literal node, whose range is known exactly.
 */
#ifndef OSTREL_MODEL_EXPRESSIONS_CONSTANT_H
#define OSTREL_MODEL_EXPRESSIONS_CONSTANT_H

#include "model/expressions/AtomicExpression.h"

// An integer literal.
class Constant : public AtomicExpression {
public:
    explicit Constant(int32_t value) : value(value) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return true; }
    // A single-point interval, e.g. 5 gives (5, 5).
    Bounds getRange() const override { return {value, value}; }
    // A literal resets no clock, so the sets stay unchanged.
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}

    int32_t getValue() const { return value; }

private:
    int32_t value;
};

#endif
