#include "engine/normalisation/DifferenceConstraints.h"

#include <algorithm>
#include <climits>

#include "model/zones/RawBound.h"

namespace {

// Adds the run [lo, hi] (same parity) to sorted, disjoint, non-adjacent runs.
void addRun(std::vector<DifferenceConstraints::Run>& runs, int32_t lo, int32_t hi) {
    // The first run that ends at or after lo - 2 (touching or overlapping the new one).
    auto first = std::lower_bound(runs.begin(), runs.end(), int64_t(lo) - 2,
                                  [](const DifferenceConstraints::Run& r, int64_t v) { return r.hi < v; });
    auto last = first;
    int32_t newLo = lo, newHi = hi;
    while (last != runs.end() && int64_t(last->lo) <= int64_t(hi) + 2) {
        newLo = std::min(newLo, last->lo);
        newHi = std::max(newHi, last->hi);
        ++last;
    }
    if (first == last) {
        runs.insert(first, DifferenceConstraints::Run{lo, hi});
        return;
    }
    *first = DifferenceConstraints::Run{newLo, newHi};
    runs.erase(first + 1, last);
}

}  // namespace

void DifferenceConstraints::add(int32_t i, int32_t j, int64_t lo, int64_t hi) {
    if (lo > hi) return;
    const int parity = int(lo & 1);
    // Drop what lies above the largest finite bound (keeping the parity of hi).
    if (hi > kLargestBound) hi = kLargestBound - ((int64_t(kLargestBound) - parity) & 1);
    if (lo > hi) return;
    auto at = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(i, j),
                               [](const Pair& p, std::pair<int32_t, int32_t> key) {
                                   return std::make_pair(p.i, p.j) < key;
                               });
    if (at == pairs.end() || at->i != i || at->j != j) at = pairs.insert(at, Pair{i, j, {}});
    // Bounds below the range all become its smallest bound, which is even (strict).
    if (lo < kSmallestBound) {
        addRun(at->runs[0], kSmallestBound, kSmallestBound);
        lo += ((int64_t(kSmallestBound) - lo + 1) / 2) * 2;
        if (lo > hi) return;
    }
    addRun(at->runs[parity], static_cast<int32_t>(lo), static_cast<int32_t>(hi));
}

int64_t DifferenceConstraints::size() const {
    int64_t n = 0;
    for (const Pair& p : pairs)
        for (const std::vector<Run>& runs : p.runs)
            for (const Run& r : runs) n += (int64_t(r.hi) - r.lo) / 2 + 1;
    return n;
}

std::vector<Zone::Constraint> DifferenceConstraints::expand() const {
    std::vector<Zone::Constraint> out;
    forEach([&](const Zone::Constraint& c) { out.push_back(c); });
    return out;
}
