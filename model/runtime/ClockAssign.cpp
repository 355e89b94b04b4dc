/*
 * Clock resets. Building a reset records in a process-wide flag whether it may set a clock to 1 or
 * more. Evaluating one resets a clock on the state, and collecting adds the clocks it may name.
 */
#include "model/runtime/ClockAssign.h"

#include "model/expressions/Constant.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"

ClockAssign::ClockAssign(Ref<Expression> clock, Ref<Expression> value)
    : clock(std::move(clock)), value(std::move(value)) {
    // Judged by the upper bound of the value's range. Example: a range of {0, 3} raises the flag.
    // The flag is never lowered here.
    if (this->value->getRange().second >= 1) nonZeroReset = true;
}

ClockAssign::ClockAssign(Ref<Expression> clock, int32_t v)
    : clock(std::move(clock)), value(new Constant(v)) {
    // Only a positive constant raises the flag. A constant of 0 or less leaves it as it is.
    if (v > 0) nonZeroReset = true;
}

void ClockAssign::accept(ExpressionVisitor* visitor) {
    clock->accept(visitor);
    visitor->visitClockAssign(this);
}

void ClockAssign::eval(PublicState* state, int32_t*) {
    int32_t v;
    // The value is evaluated before the clock expression.
    value->eval(state, &v);
    int32_t c;
    clock->eval(state, &c);
    state->reset(VariableAccess::checkClock(c), v);
}

void ClockAssign::collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>& third) {
    VariableAccess::addClocks(clock->getRange(), third);
}
