#ifndef OSTREL_MODEL_EXPRESSIONS_ASSIGNMENT_REFERENCE_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_ASSIGNMENT_REFERENCE_EXPRESSION_H

#include "model/expressions/Expression.h"

// Copies count variables (one when count is below 2) from the index the source yields to the
// index the destination yields; the result is the destination index.
class AssignmentReferenceExpression : public Expression {
public:
    AssignmentReferenceExpression(Ref<Expression> destination, Ref<Expression> source,
                                  int32_t count)
        : destination(std::move(destination)), source(std::move(source)), count(count) {}

    void accept(ExpressionVisitor* visitor) override;
    // Throws CannotEvaluateExpression when either block leaves the variable table.
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return false; }
    // Has no range: throws Bug.
    Bounds getRange() const override;
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getDestination() const { return destination; }
    const Ref<Expression>& getSource() const { return source; }
    int32_t getCount() const { return count; }

private:
    Ref<Expression> destination;
    Ref<Expression> source;
    int32_t count;
};

#endif
