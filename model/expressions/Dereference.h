#ifndef OSTREL_MODEL_EXPRESSIONS_DEREFERENCE_H
#define OSTREL_MODEL_EXPRESSIONS_DEREFERENCE_H

#include "model/expressions/Expression.h"

// The value of the variable whose index the operand yields.
class Dereference : public Expression {
public:
    explicit Dereference(Ref<Expression> index) : index(std::move(index)) {}

    void accept(ExpressionVisitor* visitor) override;
    // Throws CannotEvaluateExpression for an index outside the variable table.
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return index->isSimple(); }
    // The declared bounds of every variable the index can name.
    Bounds getRange() const override;
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    const Ref<Expression>& getIndex() const { return index; }

private:
    Ref<Expression> index;
};

#endif
