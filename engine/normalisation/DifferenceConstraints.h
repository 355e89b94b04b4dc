#ifndef OSTREL_ENGINE_NORMALISATION_DIFFERENCECONSTRAINTS_H
#define OSTREL_ENGINE_NORMALISATION_DIFFERENCECONSTRAINTS_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/zones/Zone.h"

// An ordered set of difference constraints (clock i, clock j, raw bound on x_i - x_j),
// ordered by i, then j, then raw bound. A bound that ranges over an integer variable adds
// one constraint per value, so the bounds of one clock pair are held as runs of equal
// parity (strict bounds are even, non-strict odd) rather than one by one: a set of any size
// costs memory by its number of runs, and the constraints of a pair that meet a zone are
// found by binary search, since whether a zone meets x_i - x_j <= r is monotone in r.
class DifferenceConstraints {
public:
    // Raw bounds lo, lo + 2, ..., hi.
    struct Run {
        int32_t lo;
        int32_t hi;
        bool operator==(const Run& o) const { return lo == o.lo && hi == o.hi; }
    };
    // The bounds of one clock pair: runs[0] the even (strict) bounds, runs[1] the odd ones,
    // each sorted, disjoint and never adjacent.
    struct Pair {
        int32_t i;
        int32_t j;
        std::vector<Run> runs[2];
        bool operator==(const Pair& o) const {
            return i == o.i && j == o.j && runs[0] == o.runs[0] && runs[1] == o.runs[1];
        }
    };

    // Adds (i, j, r) for every raw r = lo, lo + 2, ..., hi (lo and hi of equal parity; an
    // empty range when lo > hi). Bounds above the range constrain nothing and are
    // dropped; bounds below it become its smallest bound (as closures clamp them).
    void add(int32_t i, int32_t j, int64_t lo, int64_t hi);

    bool empty() const { return pairs.empty(); }
    // The number of constraints (64 bits: a set can hold more than an int counts).
    int64_t size() const;
    // The clock pairs in increasing (i, j) order.
    const std::vector<Pair>& getPairs() const { return pairs; }
    // Calls visit(constraint) for every constraint in set order.
    template <typename Visit>
    void forEach(Visit visit) const;
    // Every constraint in set order; meant for small sets (tests).
    std::vector<Zone::Constraint> expand() const;

    // The largest raw bound of the pair for which holds(raw) is true, where holds is true
    // up to some bound and false above it; false when it holds for none.
    template <typename Holds>
    static bool lastHolding(const Pair& pair, Holds holds, int32_t& raw);
    // The smallest raw bound of the pair for which holds(raw) is true, where holds is
    // false up to some bound and true above it; false when it holds for none.
    template <typename Holds>
    static bool firstHolding(const Pair& pair, Holds holds, int32_t& raw);

    bool operator==(const DifferenceConstraints& o) const { return pairs == o.pairs; }

private:
    std::vector<Pair> pairs;
};

template <typename Visit>
void DifferenceConstraints::forEach(Visit visit) const {
    for (const Pair& p : pairs) {
        // Merges the even and the odd runs of the pair in increasing bound order.
        std::size_t at[2] = {0, 0};
        int64_t next[2] = {0, 0};
        for (int k = 0; k < 2; ++k)
            if (!p.runs[k].empty()) next[k] = p.runs[k][0].lo;
        const auto more = [&](int k) { return at[k] < p.runs[k].size(); };
        while (more(0) || more(1)) {
            const int k = !more(0) ? 1 : !more(1) ? 0 : (next[0] < next[1] ? 0 : 1);
            visit(Zone::Constraint{p.i, p.j, static_cast<int32_t>(next[k])});
            next[k] += 2;
            if (next[k] > p.runs[k][at[k]].hi && ++at[k] < p.runs[k].size()) next[k] = p.runs[k][at[k]].lo;
        }
    }
}

namespace differenceSearch {
// The number of leading indices in [0, n) for which the predicate holds, where it holds
// up to some index and not beyond.
template <typename Pred>
int64_t holdingPrefix(int64_t n, Pred pred) {
    int64_t lo = 0, hi = n;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (pred(mid)) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}
inline int32_t at(const DifferenceConstraints::Run& run, int64_t step) {
    return static_cast<int32_t>(run.lo + 2 * step);
}
inline int64_t steps(const DifferenceConstraints::Run& run) { return (int64_t(run.hi) - run.lo) / 2 + 1; }
}  // namespace differenceSearch

template <typename Holds>
bool DifferenceConstraints::lastHolding(const Pair& pair, Holds holds, int32_t& raw) {
    using namespace differenceSearch;
    bool found = false;
    int32_t best = 0;
    for (const std::vector<Run>& runs : pair.runs) {
        // The last run whose first bound holds, then the last bound of it that holds.
        const int64_t n = holdingPrefix(int64_t(runs.size()), [&](int64_t k) { return holds(runs[std::size_t(k)].lo); });
        if (n == 0) continue;
        const Run& run = runs[std::size_t(n - 1)];
        const int32_t r = at(run, holdingPrefix(steps(run), [&](int64_t t) { return holds(at(run, t)); }) - 1);
        best = found ? std::max(best, r) : r;
        found = true;
    }
    if (found) raw = best;
    return found;
}

template <typename Holds>
bool DifferenceConstraints::firstHolding(const Pair& pair, Holds holds, int32_t& raw) {
    using namespace differenceSearch;
    bool found = false;
    int32_t best = 0;
    for (const std::vector<Run>& runs : pair.runs) {
        // The first run whose last bound holds, then the first bound of it that holds.
        const int64_t n = holdingPrefix(int64_t(runs.size()), [&](int64_t k) { return !holds(runs[std::size_t(k)].hi); });
        if (n == int64_t(runs.size())) continue;
        const Run& run = runs[std::size_t(n)];
        const int32_t r = at(run, holdingPrefix(steps(run), [&](int64_t t) { return !holds(at(run, t)); }));
        best = found ? std::min(best, r) : r;
        found = true;
    }
    if (found) raw = best;
    return found;
}

#endif
