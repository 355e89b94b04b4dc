/*
 * Splits a guard by recursing through its opAnd nodes. An integer-valued subtree goes whole to the
 * integer part, and any other node that is not a conjunction goes whole to the clock part. The
 * parts from each side are then rejoined with a new opAnd at the guard's position.
 */
#include "loading/GuardSplit.h"

#include "loading/BytecodeCompiler.h"

using namespace KIVO;

namespace {

expression_t conjoin(const expression_t& guard, const expression_t& left, const expression_t& right) {
    // An empty side holds no conditions, so the other side is returned as it is instead of being
    // wrapped.
    if (left.empty()) return right;
    if (right.empty()) return left;
    return expression_t::createBinary(guard.getPosition(), opAnd, left, right, type_t::kindUnknown);
}

}  // namespace

void splitGuard(const expression_t& guard, expression_t& integerPart, expression_t& clockPart) {
    integerPart = expression_t();
    clockPart = expression_t();
    if (guard.empty()) return;
    if (BytecodeCompiler::isIntegerValued(guard)) {
        integerPart = guard;
        return;
    }
    if (guard.getKind() != opAnd) {
        clockPart = guard;
        return;
    }
    expression_t leftInteger, leftClock, rightInteger, rightClock;
    splitGuard(guard[0], leftInteger, leftClock);
    splitGuard(guard[1], rightInteger, rightClock);
    integerPart = conjoin(guard, leftInteger, rightInteger);
    clockPart = conjoin(guard, leftClock, rightClock);
}
