/*
 * Integer comparison guard. It yields one value in the range 0 to 1, and its operator code selects
 * the comparison in eval. Accepting visits the left operand, then the right, then the node itself.
 */
#ifndef OSTREL_MODEL_RUNTIME_INTEGER_GUARD_H
#define OSTREL_MODEL_RUNTIME_INTEGER_GUARD_H

#include "model/runtime/Guard.h"

// A comparison of two integers, 1 or 0. Operator codes: 0 >=, 1 <=, 2 <, 3 >, 4 ==, 5 !=.
class IntegerGuard : public Guard {
public:
    // Both operands null, operator !=.
    IntegerGuard() = default;
    // The operation code is not checked here. A code outside 0 to 5 throws only when eval runs.
    IntegerGuard(Ref<Expression> left, int32_t operation, Ref<Expression> right)
        : left(std::move(left)), right(std::move(right)), operation(operation) {}

    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return false; }
    // Matches eval, which writes only 1 or 0.
    Bounds getRange() const override { return {0, 1}; }
    // One value, so a caller's out buffer needs a single slot.
    int32_t getSize() const override { return 1; }
    // No clocks or variables are added to any of the sets.
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}
    int32_t getType() const override { return 5; }

    const Ref<Expression>& getLeft() const { return left; }
    const Ref<Expression>& getRight() const { return right; }
    int32_t getOperation() const { return operation; }

private:
    Ref<Expression> left;
    Ref<Expression> right;
    int32_t operation = 5;
};

#endif
