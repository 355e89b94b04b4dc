/*
 * Shared helpers for increments and decrements: variable resolves and checks the target index and
 * fetches its declared bounds, step applies the saturating move, and the two range helpers inspect
 * the indices the target can yield.
 */
#include "model/expressions/Crement.h"

#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"
#include "model/tables/IntegerInfo.h"

void Crement::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                      std::set<int32_t>& third) {
    target->collect(first, second, third);
}

int32_t* Crement::variable(PublicState* state, int32_t& lower, int32_t& upper) {
    int32_t i;
    target->eval(state, &i);
    VariableAccess::checkVariables(i, 1);
    const IntegerInfo::Entry& e = IntegerInfo::get(i);
    lower = e.lower;
    upper = e.upper;
    return state->getVariables() + i;
}

void Crement::step(int32_t* v, int32_t lower, int32_t upper) const {
    // Any delta that is not positive decrements; e.g. with bounds [0, 3], value 3 and delta +1,
    // the value stays 3.
    if (delta > 0) {
        if (*v < upper) *v += 1;
    } else {
        if (*v > lower) *v -= 1;
    }
}

Expression::Bounds Crement::targetBounds() const {
    return VariableAccess::variableBounds(target->getRange());
}

bool Crement::singleTarget() const {
    Bounds r = target->getRange();
    return r.first == r.second;
}
