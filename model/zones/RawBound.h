#ifndef OSTREL_MODEL_ZONES_RAW_BOUND_H
#define OSTREL_MODEL_ZONES_RAW_BOUND_H

#include <cstdint>

#include "constraints/Dbm.h"

// Raw bounds of the zone code. A bound on x_i - x_j is one int: 2c+1 for x_i - x_j <= c,
// 2c for x_i - x_j < c; a smaller raw value is a tighter bound. "No bound" is 0x7ffffffe
// and is recognised by equality only (the constraint library's _dbm_ uses 0x7fffffff).

constexpr int32_t kNoBound = 0x7ffffffe;
constexpr int32_t kLessEqualZero = 1;
// The range of bounds (DBM_RANGE_TOP): every bound a zone holds lies within it or is
// kNoBound; closures clamp what passes it.
constexpr int32_t kLargestBound = DBM_RANGE_TOP;
constexpr int32_t kSmallestBound = DBM_RANGE_BOTTOM;
static_assert(kNoBound == kLargestBound + 1);

// A raw bound computed in 64 bits, as a zone stores it. Beyond the range it saturates
// (above it is no bound, below it the range's smallest bound) and raises the overflow flag
// of the constraint library: the zone is then no longer exact.
constexpr int32_t saturatedBound(int64_t raw) {
    if (dbm_within_range(raw)) [[likely]]
        return static_cast<int32_t>(raw);
    dbm_note_overflow();
    return raw > kLargestBound ? kNoBound : kSmallestBound;
}

// The raw bound of x_i - x_j < c (strict) or <= c, saturated beyond the range.
constexpr int32_t rawBound(int32_t c, bool strict) { return saturatedBound(2 * int64_t(c) + (strict ? 0 : 1)); }
constexpr int32_t rawConstant(int32_t raw) { return raw >> 1; }
constexpr bool rawIsStrict(int32_t raw) { return (raw & 1) == 0; }

// A bound on a line of the protocol's state block is the raw bound with bit 0 inverted:
// an even b = 2c is x_i - x_j <= c, an odd b = 2c+1 is x_i - x_j < c, and no bound is
// 2147483647. The state's printer writes bounds with the one, the state reader reads them
// with the other; every int is a line bound, the range's ends and the smallest int included.
constexpr int32_t lineBound(int32_t raw) { return raw ^ 1; }
constexpr int32_t rawOfLineBound(int32_t b) { return b ^ 1; }
static_assert(lineBound(kNoBound) == INT32_MAX && rawOfLineBound(INT32_MAX) == kNoBound);

// The sum of two finite raw bounds in 64 bits, never saturated: for comparisons. The
// constants add, and the sum is non-strict only when both are.
constexpr int64_t rawSumExact(int32_t a, int32_t b) { return int64_t(a) + int64_t(b) - int64_t((a | b) & 1); }

// The same sum, saturated beyond the range.
constexpr int32_t rawSum(int32_t a, int32_t b) { return saturatedBound(rawSumExact(a, b)); }

// Bounds beyond the range in closures. A closure that meets a sum beyond the range redoes
// itself in 64 bits (UnpackedRegion::closeExactly) and clamps what passes the range
// (dbm_clamp_wide): an upper bound above it becomes no bound, a lower bound below it
// x_j - x_i > 2^30 - 2. Each clamped bound is looser than the exact one and lies beyond
// every constant of the model, so the zone lies between the exact zone and its
// extrapolation at 2^30 - 2; but it is no longer closed.
//
// The notes of bounds beyond the range belong to one scope: a search, one simulation
// request or one trace replay. beginScope starts two of them together:
// - clamped and clampedBetweenClocks below: some closure of the scope clamped a bound;
// - the constraint library's overflow flag (dbm_overflowed, read as saturated): some
//   bound of the scope was stored saturated, so a zone holds valuations it should not.
// The third, DBM_CLAMPED, is a record's own: a record made from a zone of the scope
// (asDBM, through markRecord) carries the scope's clamped into the constraint library,
// which cannot see the scope, and the record's own closure sets it when it clamps. A
// record lives only as long as the computation it was made for, so the bit goes with it.
// Whoever runs the scope begins it before its first closure and reads the notes before
// the next scope begins (a scope ends where the next begins). Zones of one scope never
// meet zones of another: a search that clamped leaves no list for a later one to reuse,
// and a replay takes its start state in (note of its clampedBits).
struct OutOfRangeBounds {
    // Some zone of this scope was clamped. From then on every closure of the scope pivots
    // on every clock in 64 bits: the marked clocks alone no longer reach every path of a
    // matrix that is not closed.
    static inline bool clamped = false;
    // A clamped bound lay on a path between clocks (anything but a lower bound of a clock
    // that nothing bounds from above, such as "#tau"): the zone holds valuations beyond
    // every constant that a difference constraint may tell apart.
    static inline bool clampedBetweenClocks = false;

    static void beginScope() {
        clamped = false;
        clampedBetweenClocks = false;
        dbm_clear_overflow();
    }
    // Some bound of this scope was stored saturated: nothing shown or decided from its
    // zones can be trusted.
    static bool saturated() { return dbm_overflowed(); }
    // Called by closeExactly with what dbm_clamp_wide reported.
    static void note(int clampedBits) {
        if (clampedBits == 0) return;
        clamped = true;
        if (clampedBits & (DBM_CLAMPED_UPPER | DBM_CLAMPED_LOWER)) clampedBetweenClocks = true;
    }
    // Once some zone of the scope was clamped, a record made from one of its zones may be:
    // it then reads its closed form in 64 bits.
    static void markRecord(_dbm_* record) {
        if (clamped) record->status |= DBM_CLAMPED;
    }
};

// slot := min(slot, a + b) for finite a and b, as the closures do. Returns whether the
// sum is the tighter bound and beyond the range (above it where the slot has no bound,
// below it elsewhere): the closure is then redone exactly. Such a sum below the range is
// stored as the int range allows (a bound the zone implies, clamped by the redone
// closure). On a diagonal entry a sum below the range is a negative cycle like any other:
// the zone is empty, exactly.
[[nodiscard]] inline bool tightenBySum(int32_t& slot, int32_t a, int32_t b, bool diagonal) {
    const int64_t s = rawSumExact(a, b);
    if (s >= slot) return slot == kNoBound;
    if (s < kSmallestBound) [[unlikely]] {
        slot = s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
        return !diagonal;
    }
    slot = static_cast<int32_t>(s);
    return false;
}

#endif
