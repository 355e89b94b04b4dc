#ifndef OSTREL_MODEL_RUNTIME_CLOCK_ASSIGN_H
#define OSTREL_MODEL_RUNTIME_CLOCK_ASSIGN_H

#include "model/runtime/Assignment.h"

// A clock reset: the clock the clock expression yields is set to the value expression's
// value. Building one that can set a value of 1 or more raises the process-wide non-zero-reset
// flag, which stays raised until clearNonZeroReset.
class ClockAssign : public Assignment {
public:
    ClockAssign(Ref<Expression> clock, Ref<Expression> value);
    ClockAssign(Ref<Expression> clock, int32_t value);

    // Visits the clock expression, then this node.
    void accept(ExpressionVisitor* visitor) override;
    // Evaluates the value, then the clock, and resets the clock on the state; writes nothing
    // to out. Throws CannotEvaluateExpression for a clock index outside ClockInfo.
    void eval(PublicState* state, int32_t* out) override;
    // Adds every clock the clock expression can name to the third set.
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    static bool hasNonZeroReset() { return nonZeroReset; }
    static void clearNonZeroReset() { nonZeroReset = false; }

    const Ref<Expression>& getClock() const { return clock; }
    const Ref<Expression>& getValue() const { return value; }

private:
    static inline bool nonZeroReset = false;

    Ref<Expression> clock;
    Ref<Expression> value;
};

#endif
