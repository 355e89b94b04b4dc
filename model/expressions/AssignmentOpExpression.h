#ifndef OSTREL_MODEL_EXPRESSIONS_ASSIGNMENT_OP_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_ASSIGNMENT_OP_EXPRESSION_H

#include "model/expressions/Expression.h"

// Compound assignment target op= value. Operator codes: 41 +, 42 -, 43 /, 44 %, 45 *, 46 &,
// 47 |, 48 ^, 49 <<, 50 >> (arithmetic; shift counts modulo 32). The new value is clamped to
// the variable's declared range; the result is the variable index. A zero divisor is
// repaired as in Divide.
class AssignmentOpExpression : public Expression {
public:
    AssignmentOpExpression(Ref<Expression> target, Ref<Expression> value, int32_t operation)
        : target(std::move(target)), value(std::move(value)), operation(operation) {}

    void accept(ExpressionVisitor* visitor) override;
    // Throws CannotEvaluateExpression for a variable index outside the table.
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return false; }
    // Has no range: throws Bug.
    Bounds getRange() const override;
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getTarget() const { return target; }
    const Ref<Expression>& getValue() const { return value; }
    int32_t getOperation() const { return operation; }

private:
    Ref<Expression> target;
    Ref<Expression> value;
    int32_t operation;
};

#endif
