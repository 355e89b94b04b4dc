#ifndef OSTREL_MODEL_RUNTIME_INTEGER_ASSIGN_H
#define OSTREL_MODEL_RUNTIME_INTEGER_ASSIGN_H

#include "model/runtime/Assignment.h"

// target = value for its effect: the value is evaluated straight into the value array at the
// index the target yields; nothing is written to out.
class IntegerAssign : public Assignment {
public:
    IntegerAssign(Ref<Expression> target, Ref<Expression> value)
        : target(std::move(target)), value(std::move(value)) {}

    void accept(ExpressionVisitor* visitor) override;
    // Throws CannotEvaluateExpression when the values would land outside the variable table.
    void eval(PublicState* state, int32_t* out) override;
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}

    const Ref<Expression>& getTarget() const { return target; }
    const Ref<Expression>& getValue() const { return value; }

private:
    Ref<Expression> target;
    Ref<Expression> value;
};

#endif
