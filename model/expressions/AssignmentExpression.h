#ifndef OSTREL_MODEL_EXPRESSIONS_ASSIGNMENT_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_ASSIGNMENT_EXPRESSION_H

#include "model/expressions/Expression.h"

// target = value: the target yields a variable index i, the value is evaluated straight into
// the value array from i (as many ints as its size), and the result is i.
class AssignmentExpression : public Expression {
public:
    AssignmentExpression(Ref<Expression> target, Ref<Expression> value)
        : target(std::move(target)), value(std::move(value)) {}

    void accept(ExpressionVisitor* visitor) override;
    // Throws CannotEvaluateExpression when the values would land outside the variable table.
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return false; }
    // Has no range: throws Bug.
    Bounds getRange() const override;
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getTarget() const { return target; }
    const Ref<Expression>& getValue() const { return value; }

private:
    Ref<Expression> target;
    Ref<Expression> value;
};

#endif
