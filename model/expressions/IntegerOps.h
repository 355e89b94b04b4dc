#ifndef OSTREL_MODEL_EXPRESSIONS_INTEGER_OPS_H
#define OSTREL_MODEL_EXPRESSIONS_INTEGER_OPS_H

#include <cstdint>
#include <initializer_list>
#include <limits>

#include "model/expressions/Expression.h"

// 32-bit integer semantics without undefined behaviour: arithmetic wraps (done in unsigned),
// shift counts are taken modulo 32, right shifts are arithmetic, and the most negative value
// divided by -1 wraps to itself with remainder 0.
namespace IntegerOps {

inline int32_t add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
inline int32_t shiftLeft(int32_t a, int32_t count) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << (static_cast<uint32_t>(count) & 31u));
}
inline int32_t shiftRight(int32_t a, int32_t count) {
    return a >> (static_cast<uint32_t>(count) & 31u);
}

// Truncating division and remainder for a non-zero divisor.
inline int32_t quotient(int32_t a, int32_t b) {
    if (b == -1) return neg(a);
    return a / b;
}
inline int32_t remainder(int32_t a, int32_t b) {
    if (b == -1) return 0;
    return a % b;
}

// What a division by zero yields: the dividend, negated when the divisor can never be
// positive (its range ends below 1). Writes "Division by zero" when warnings are on.
int32_t divisionByZero(int32_t dividend, int32_t divisorMax);

// The interval of a set of exact (64-bit) candidate values; when one of them leaves the
// 32-bit range the operation may wrap, and every int is possible.
inline Expression::Bounds hull(std::initializer_list<int64_t> values) {
    int64_t lo = std::numeric_limits<int64_t>::max();
    int64_t hi = std::numeric_limits<int64_t>::min();
    for (int64_t v : values) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    if (lo < std::numeric_limits<int32_t>::min() || hi > std::numeric_limits<int32_t>::max()) {
        return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    }
    return {static_cast<int32_t>(lo), static_cast<int32_t>(hi)};
}

// The smallest interval holding both.
inline Expression::Bounds join(Expression::Bounds a, Expression::Bounds b) {
    return {a.first < b.first ? a.first : b.first, a.second > b.second ? a.second : b.second};
}

}  // namespace IntegerOps

#endif
