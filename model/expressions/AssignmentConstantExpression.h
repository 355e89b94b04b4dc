#ifndef OSTREL_MODEL_EXPRESSIONS_ASSIGNMENT_CONSTANT_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_ASSIGNMENT_CONSTANT_EXPRESSION_H

#include "model/expressions/Expression.h"

// Copies count constant table entries, starting at the index the first constant yields, into
// the variables starting at the index the destination yields; the result is the destination
// index.
class AssignmentConstantExpression : public Expression {
public:
    AssignmentConstantExpression(Ref<Expression> destination, Ref<Expression> firstConstant,
                                 int32_t count)
        : destination(std::move(destination)), firstConstant(std::move(firstConstant)),
          count(count) {}

    void accept(ExpressionVisitor* visitor) override;
    // Throws CannotEvaluateExpression when either block leaves its table.
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return false; }
    // Has no range: throws Bug.
    Bounds getRange() const override;
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getDestination() const { return destination; }
    const Ref<Expression>& getFirstConstant() const { return firstConstant; }
    int32_t getCount() const { return count; }

private:
    Ref<Expression> destination;
    Ref<Expression> firstConstant;
    int32_t count;
};

#endif
