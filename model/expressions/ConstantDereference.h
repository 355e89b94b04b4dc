#ifndef OSTREL_MODEL_EXPRESSIONS_CONSTANT_DEREFERENCE_H
#define OSTREL_MODEL_EXPRESSIONS_CONSTANT_DEREFERENCE_H

#include "model/expressions/Expression.h"

// The constant table entry whose index the operand yields.
class ConstantDereference : public Expression {
public:
    explicit ConstantDereference(Ref<Expression> index) : index(std::move(index)) {}

    void accept(ExpressionVisitor* visitor) override;
    // Throws CannotEvaluateExpression for an index outside the constant table.
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return index->isSimple(); }
    // The smallest and largest constant the index can name.
    Bounds getRange() const override;
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getIndex() const { return index; }

private:
    Ref<Expression> index;
};

#endif
