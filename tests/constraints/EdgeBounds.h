#pragma once

// Bounds implied at the edge of the range, for the zone, record and deadlock tables.
//
// Each case is a zone of loadable constraints (constants within 2^30 - 2) whose closure
// implies x - base <= c or x - base >= c (strict or not) for c in 2^30 - 3 .. 2^30 + 1,
// base being the reference clock (a clock's own bound) or another clock (a difference):
// y - base bounded by b = 2^29 and x - y by a = c - b, on one side (free) or both
// (fixed: x - y = a). The oracle is independent of the code under test: 64-bit raw
// bounds, a plain Floyd-Warshall, membership of doubled valuations (halves are exact).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace edge_bounds {

// The largest loadable constant, and the range of raw bounds every matrix holds.
constexpr int64_t kLoadable = (int64_t(1) << 30) - 2;
constexpr int64_t kLargestRaw = 2 * kLoadable + 1;  // x <= 2^30 - 2
constexpr int64_t kSmallestRaw = -2 * kLoadable;    // x > 2^30 - 2 as a lower bound
constexpr int64_t kOpen = INT64_MAX;                 // no bound

inline int64_t raw(int64_t c, bool strict) { return 2 * c + (strict ? 0 : 1); }
inline bool withinRange(int64_t r) { return r >= kSmallestRaw && r <= kLargestRaw; }

// x_i - x_j <= / < as a raw bound.
struct Bound {
    int i, j;
    int64_t raw;
};

struct Case {
    std::string name;
    int x, y, base;
    bool upper, fixed, strict;
    int64_t c, a, b;
    // Constraints in two groups: closed after the first, the narrow closures see the
    // second as one bound (free) or one pair (fixed). swapped() gives the other order.
    std::vector<Bound> first, second;
    // The closed form has a bound beyond the range; and one on a path between clocks
    // (every clamped upper bound, and a clamped lower bound of a clock bounded from above).
    bool clamps, betweenClocks;

    std::vector<Bound> all() const {
        std::vector<Bound> v = first;
        v.insert(v.end(), second.begin(), second.end());
        return v;
    }
};

// Every case over clocks x, y and z (z the base of a difference).
inline std::vector<Case> cases(int x, int y, int z) {
    std::vector<Case> out;
    const int64_t b = int64_t(1) << 29;
    for (int base : {0, z})
        for (bool upper : {true, false})
            for (bool fixed : {false, true})
                for (bool strict : {false, true})
                    for (int64_t c = kLoadable - 1; c <= kLoadable + 3; ++c) {
                        Case k;
                        k.x = x, k.y = y, k.base = base;
                        k.upper = upper, k.fixed = fixed, k.strict = strict;
                        k.c = c, k.a = c - b, k.b = b;
                        // y - base <= b (strict when the case is), or y - base >= b.
                        k.first = {upper ? Bound{y, base, raw(b, strict)} : Bound{base, y, raw(-b, strict)}};
                        if (upper || fixed) k.second.push_back({x, y, raw(k.a, false)});
                        if (!upper || fixed) k.second.push_back({y, x, raw(-k.a, false)});
                        const int64_t implied = upper ? raw(c, strict) : raw(-c, strict);
                        k.clamps = !withinRange(implied);
                        k.betweenClocks = k.clamps && (upper || fixed);
                        k.name = std::string(base == 0 ? "x" : "x - z") + (upper ? (strict ? " < " : " <= ")
                                                                                  : (strict ? " > " : " >= ")) +
                                 std::to_string(c) + (fixed ? ", x - y fixed" : "");
                        out.push_back(k);
                    }
    return out;
}

// Row-major 64-bit matrices of raw bounds, kOpen for no bound.
using Wide = std::vector<int64_t>;

inline int64_t sum(int64_t p, int64_t q) {
    if (p == kOpen || q == kOpen) return kOpen;
    return p + q - ((p | q) & 1);
}

// Every clock >= 0 and the given constraints.
inline Wide given(int d, const std::vector<Bound>& bounds) {
    Wide w(size_t(d) * d, kOpen);
    for (int i = 0; i < d; ++i) w[i * d + i] = 1, w[i] = 1;
    for (const Bound& k : bounds) w[k.i * d + k.j] = std::min(w[k.i * d + k.j], k.raw);
    return w;
}

// false when empty.
inline bool close(Wide& w, int d) {
    for (int k = 0; k < d; ++k)
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) w[i * d + j] = std::min(w[i * d + j], sum(w[i * d + k], w[k * d + j]));
    for (int i = 0; i < d; ++i)
        if (w[i * d + i] < 1) return false;
    return true;
}

// What the range holds of a closed matrix: above it no bound, below it its smallest bound.
inline Wide clamped(Wide w) {
    for (int64_t& v : w)
        if (v != kOpen && v > kLargestRaw) v = kOpen;
        else if (v < kSmallestRaw) v = kSmallestRaw;
    return w;
}

inline bool anyBeyond(const Wide& w) {
    for (int64_t v : w)
        if (v != kOpen && !withinRange(v)) return true;
    return false;
}

// x := value on a closed matrix.
inline void reset(Wide& w, int d, int clock, int64_t value) {
    for (int i = 0; i < d; ++i) {
        if (i == clock) continue;
        w[clock * d + i] = sum(raw(value, false), w[i]);      // x - x_i = v + (0 - x_i)
        w[i * d + clock] = sum(w[i * d], raw(-value, false));  // x_i - x = (x_i - 0) - v
    }
    w[clock * d + clock] = 1;
}

// Extrapolation by maximal constants (one per clock, max[0] for the reference clock) of a
// closed matrix: an upper bound above the row clock's maximum goes, a lower bound below
// minus the column clock's maximum becomes x_j - x_i > max.
inline void extrapolate(Wide& w, int d, const std::vector<int64_t>& max) {
    auto constant = [](int64_t r) { return r >> 1; };
    for (int j = 1; j < d; ++j)
        if (constant(w[j]) < -max[j]) w[j] = -2 * max[j];
    for (int i = 1; i < d; ++i)
        for (int j = 0; j < d; ++j) {
            int64_t& v = w[i * d + j];
            if (i == j || v == kOpen) continue;
            if (constant(v) > max[i]) v = kOpen;
            else if (constant(v) < -max[j]) v = -2 * max[j];
        }
}

// Valuations doubled (p[0] = 0).
using Point = std::vector<int64_t>;

inline bool meets(int64_t diff2, int64_t r) {
    if (r == kOpen) return true;
    return (r & 1) ? diff2 <= r - 1 : diff2 < r;
}

inline bool holds(const Wide& w, int d, const Point& p) {
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
            if (i != j && !meets(p[i] - p[j], w[i * d + j])) return false;
    return true;
}

// Some clock or difference lies beyond 2^30 - 2: where clamping may add valuations.
inline bool beyond(const Point& p) {
    for (int64_t u : p)
        for (int64_t v : p)
            if (u - v > 2 * kLoadable) return true;
    return false;
}

// Points around the case's edges in halves: y - base around b, x - y around a, x - base
// around c and around 2^30 - 2; base 0, 1/2 or 1 when it is a clock; every other clock 0,
// except clock `reset`, which takes value - 1/2, value, value + 1/2 and 0.
inline std::vector<Point> points(const Case& k, int d, int resetClock = -1, int64_t value = 0) {
    std::vector<Point> out;
    std::vector<int64_t> bases = k.base == 0 ? std::vector<int64_t>{0} : std::vector<int64_t>{0, 1, 2};
    std::vector<int64_t> others = resetClock < 0 ? std::vector<int64_t>{0}
                                                 : std::vector<int64_t>{0, 2 * value - 1, 2 * value, 2 * value + 1};
    for (int64_t s : bases)
        for (int64_t r : others)
            for (int64_t d1 = -2; d1 <= 2; ++d1) {
                const int64_t y = s + 2 * k.b + d1;
                std::vector<int64_t> xs;
                for (int64_t d2 = -2; d2 <= 2; ++d2) xs.push_back(y + 2 * k.a + d2);
                for (int64_t e = -2; e <= 2; ++e) xs.push_back(s + 2 * kLoadable + e);
                for (int64_t x : xs) {
                    Point p(d, 0);
                    p[k.y] = y, p[k.x] = x;
                    if (k.base) p[k.base] = s;
                    if (resetClock >= 0) p[resetClock] = r;
                    out.push_back(p);
                }
            }
    return out;
}

inline std::string describe(const Point& p) {
    std::string out = "(";
    for (std::size_t i = 1; i < p.size(); ++i) out += (i > 1 ? ", " : "") + std::to_string(p[i]);
    return out + ") in halves";
}

// The check every closure beyond the range answers to: m, a closed zone or record read as
// 64-bit raw bounds (kOpen for none), holds only bounds within the range, is the exact
// closed form with what lies beyond the range clamped, entry by entry, holds every point
// that exact holds, and adds only points beyond 2^30 - 2.
inline ::testing::AssertionResult isClampedClosure(const Wide& m, int d, const Wide& closedForm, const Wide& exact,
                                                   const std::vector<Point>& points) {
    const Wide expected = clamped(closedForm);
    for (int e = 0; e < d * d; ++e) {
        if (m[e] != kOpen && !withinRange(m[e]))
            return ::testing::AssertionFailure() << "entry " << e << " (" << m[e] << ") lies beyond the range";
        if (m[e] != expected[e])
            return ::testing::AssertionFailure() << "entry " << e << " is " << m[e] << ", the clamped closed form "
                                                 << expected[e];
    }
    for (const Point& p : points) {
        const bool in = holds(m, d, p), wanted = holds(exact, d, p);
        if (wanted && !in) return ::testing::AssertionFailure() << "misses " << describe(p);
        if (in && !wanted && !beyond(p)) return ::testing::AssertionFailure() << "adds " << describe(p);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace edge_bounds
