#ifndef OSTREL_MODEL_EXPRESSIONS_RANGE_H
#define OSTREL_MODEL_EXPRESSIONS_RANGE_H

#include "model/expressions/Expression.h"

// Clamps each of the count ints its operand yields into [lower, upper], reporting every value
// outside (with the source line) when warnings are on.
class Range : public Expression {
public:
    Range(Ref<Expression> operand, int32_t count, int32_t lower, int32_t upper, int32_t line)
        : operand(std::move(operand)), count(count), lower(lower), upper(upper), line(line) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return operand->isSimple(); }
    Bounds getRange() const override { return {lower, upper}; }
    int32_t getSize() const override { return count; }
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}

    const Ref<Expression>& getOperand() const { return operand; }
    int32_t getCount() const { return count; }
    int32_t getLower() const { return lower; }
    int32_t getUpper() const { return upper; }
    int32_t getLine() const { return line; }

private:
    Ref<Expression> operand;
    int32_t count;
    int32_t lower;
    int32_t upper;
    int32_t line;
};

#endif
