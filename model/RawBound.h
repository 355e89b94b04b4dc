#ifndef OSTREL_MODEL_RAW_BOUND_H
#define OSTREL_MODEL_RAW_BOUND_H

#include <cstdint>

#include "constraints/Dbm.h"

// Raw bounds of the zone code. A bound on x_i - x_j is one int: 2c+1 for x_i - x_j <= c,
// 2c for x_i - x_j < c; a smaller raw value is a tighter bound. "No bound" is 0x7ffffffe
// and is recognised by equality only (the constraint library's _dbm_ uses 0x7fffffff).

constexpr int32_t kNoBound = 0x7ffffffe;
constexpr int32_t kLessEqualZero = 1;
// Largest finite raw bound.
constexpr int32_t kLargestBound = 0x7ffffffd;
// The smallest bound whose complement (1 - raw) is finite: bounds from here to
// kLargestBound, constants within +-(2^30 - 2), complement each other exactly. A zone
// holds tighter bounds too (down to INT32_MIN, from sums or from a client), exactly, but
// a diagram cannot be made from a zone that needs one (the overflow flag is raised).
constexpr int32_t kSmallestExactBound = 1 - kLargestBound;
static_assert(kLargestBound == DBM_LARGEST_EXACT && kSmallestExactBound == DBM_SMALLEST_EXACT);

// The raw bound of x_i - x_j < c (strict) or <= c. Constants beyond the raw range
// saturate (too large is no bound, too small the tightest bound) and raise the overflow
// flag of the constraint library: the zone is then no longer exact.
constexpr int32_t rawBound(int32_t c, bool strict) {
    int64_t raw = 2 * int64_t(c) + (strict ? 0 : 1);
    if (raw > kLargestBound || raw < INT32_MIN) {
        dbm_note_overflow();
        return raw > kLargestBound ? kNoBound : INT32_MIN;
    }
    return static_cast<int32_t>(raw);
}
constexpr int32_t rawConstant(int32_t raw) { return raw >> 1; }
constexpr bool rawIsStrict(int32_t raw) { return (raw & 1) == 0; }

// Sum of two finite raw bounds: the constants add, and the sum is non-strict only when both
// are. Saturates: a sum beyond the largest finite bound is no bound, one below the int
// range is the smallest int; both raise the overflow flag.
constexpr int32_t rawSum(int32_t a, int32_t b) {
    int64_t s = int64_t(a) + int64_t(b) - int64_t((a | b) & 1);
    if (s > kLargestBound || s < INT32_MIN) {
        dbm_note_overflow();
        return s > kLargestBound ? kNoBound : INT32_MIN;
    }
    return static_cast<int32_t>(s);
}

// The sum of two finite raw bounds in 64 bits, never saturated: for comparisons.
constexpr int64_t rawSumExact(int32_t a, int32_t b) { return int64_t(a) + int64_t(b) - int64_t((a | b) & 1); }

// Bounds beyond the raw range in closures. A closure that meets a sum beyond the range
// redoes itself in 64 bits (UnpackedRegion::closeExactly) and clamps what the range cannot
// hold: an upper bound above the largest one becomes no bound, a lower bound below the
// int range INT32_MIN (x_j - x_i > 2^30). The matrix still holds exactly the zone's
// valuations, but it is not closed: later steps may lose what a clamped bound implied,
// always valuations in which some clock is beyond every constant of the model. The notes
// say what happened; the driver decides what it can trust.
struct OutOfRangeBounds {
    // Set by tightenBySum: this closure met a sum beyond the range.
    static inline bool sumLeftRange = false;
    // An upper bound beyond the range was stored as no bound.
    static inline bool droppedUpper = false;
    // A lower bound beyond the range was stored as INT32_MIN.
    static inline bool saturatedLower = false;
    // A diagram took a looser lower bound than a zone holds (UnpackedRegion::asCDD): the
    // zones read back from it are looser than the state they came from, so the deadlock
    // atom cuts them back to it.
    static inline bool diagramLoosened = false;
    // ... and that bound lay on a path between clocks (not only below a clock that nothing
    // bounds from above, "#tau"): valuations beyond every constant were added, which a
    // difference constraint may tell apart.
    static inline bool loosenedBetweenClocks = false;
    // Once a matrix was clamped, closures pivot on every clock in 64 bits: the marked
    // clocks alone no longer reach every path of a matrix that is not closed.
    static inline bool exactClosures = false;

    static void clearNotes() {
        droppedUpper = false;
        saturatedLower = false;
        diagramLoosened = false;
        loosenedBetweenClocks = false;
    }
    // A new model: no zone clamped before is left.
    static void reset() {
        clearNotes();
        exactClosures = false;
    }
};

// slot := min(slot, a + b) for finite a and b, as the closures do. Where the sum is the
// tighter bound and beyond the raw range (above the largest bound where the slot has no
// bound, below the int range elsewhere) the closure notes it and is redone exactly. On a
// diagonal entry a sum below the range is a negative cycle like any other: the zone is
// empty, exactly.
inline void tightenBySum(int32_t& slot, int32_t a, int32_t b, bool diagonal) {
    const int64_t s = rawSumExact(a, b);
    if (s >= slot) {
        if (slot == kNoBound) [[unlikely]]
            OutOfRangeBounds::sumLeftRange = true;
        return;
    }
    if (s < INT32_MIN) [[unlikely]] {
        if (!diagonal) OutOfRangeBounds::sumLeftRange = true;
        slot = INT32_MIN;
        return;
    }
    slot = static_cast<int32_t>(s);
}

#endif
