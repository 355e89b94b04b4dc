/*
 * Bounds-checks indices into IntegerInfo, ConstantInfo and ClockInfo, and turns an index range
 * into value bounds or a clock set. Each function checks or clips against the table's size at the
 * time of the call, and an index range with no entry inside gives the whole int range.
 */
#include "model/expressions/VariableAccess.h"

#include <limits>

#include "model/base/CannotEvaluateExpression.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/ConstantInfo.h"
#include "model/tables/IntegerInfo.h"

namespace VariableAccess {

namespace {

// Returned when no index of the range falls inside a table, since no bound is then known.
constexpr Expression::Bounds kEveryInt{std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()};

bool fits(int32_t index, int32_t count, int32_t size) {
    // Summed in 64 bits so an index near the int maximum cannot wrap; e.g. index 3 with count 2
    // fits size 5, while index 4 with count 2 does not.
    return index >= 0 && count >= 0 && int64_t{index} + count <= size;
}

// The part of indices inside [0, size), as an inclusive loop range (empty when from > to).
void clip(Expression::Bounds indices, int32_t size, int32_t& from, int32_t& to) {
    // E.g. [-2,7] with size 5 gives 0..4, while [6,9] gives from 6 and to 4, an empty loop.
    from = indices.first < 0 ? 0 : indices.first;
    to = indices.second >= size ? size - 1 : indices.second;
}

}  // namespace

int32_t checkVariables(int32_t index, int32_t count) {
    if (!fits(index, count, IntegerInfo::size())) {
        throw CannotEvaluateExpression("Variable index %d out of range", index);
    }
    return index;
}

int32_t checkConstants(int32_t index, int32_t count) {
    if (!fits(index, count, ConstantInfo::size())) {
        throw CannotEvaluateExpression("Constant index %d out of range", index);
    }
    return index;
}

Expression::Bounds variableBounds(Expression::Bounds indices) {
    int32_t from, to;
    clip(indices, IntegerInfo::size(), from, to);
    if (from > to) return kEveryInt;
    // Seeded from the first entry, then widened by the rest; e.g. entries [0,3] and [-1,2] join to
    // [-1,3].
    Expression::Bounds b{IntegerInfo::get(from).lower, IntegerInfo::get(from).upper};
    for (int32_t i = from + 1; i <= to; ++i) {
        const IntegerInfo::Entry& e = IntegerInfo::get(i);
        if (e.lower < b.first) b.first = e.lower;
        if (e.upper > b.second) b.second = e.upper;
    }
    return b;
}

Expression::Bounds constantBounds(Expression::Bounds indices) {
    int32_t from, to;
    clip(indices, ConstantInfo::size(), from, to);
    if (from > to) return kEveryInt;
    Expression::Bounds b{ConstantInfo::get(from), ConstantInfo::get(from)};
    for (int32_t i = from + 1; i <= to; ++i) {
        int32_t v = ConstantInfo::get(i);
        if (v < b.first) b.first = v;
        if (v > b.second) b.second = v;
    }
    return b;
}

int32_t checkClock(int32_t clock) {
    // Rejects negative indices and any index at or past ClockInfo's size.
    if (clock < 0 || clock >= ClockInfo::size()) {
        throw CannotEvaluateExpression("Clock index %d out of range", clock);
    }
    return clock;
}

void addClocks(Expression::Bounds indices, std::set<int32_t>& clocks) {
    int32_t from, to;
    clip(indices, ClockInfo::size(), from, to);
    // When clip found nothing inside, from exceeds to and no clock is added.
    for (int32_t c = from; c <= to; ++c) clocks.insert(c);
}

}  // namespace VariableAccess
