/*
 * Declares the location test over a fixed process and location pair, whose result depends only on
 * the state's locations, not on any operand.
 */
#ifndef OSTREL_MODEL_EXPRESSIONS_STATE_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_STATE_EXPRESSION_H

#include "model/expressions/AtomicExpression.h"

// 1 when the process is in the location, else 0.
class StateExpression : public AtomicExpression {
public:
    StateExpression(int32_t process, int32_t location) : process(process), location(location) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    // Always false, unlike NotExpression and OrExpression, whose answer follows their operands.
    bool isSimple() const override { return false; }
    Bounds getRange() const override { return {0, 1}; }
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}

    int32_t getProcess() const { return process; }
    int32_t getLocation() const { return location; }

private:
    int32_t process;
    int32_t location;
};

#endif
