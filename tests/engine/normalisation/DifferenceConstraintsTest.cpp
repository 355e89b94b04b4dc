// The compact set of difference constraints against a plain set of single constraints.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>
#include <set>
#include <vector>

#include "engine/normalisation/DifferenceConstraints.h"
#include "model/zones/RawBound.h"

namespace {

// One constraint per raw bound, with the clipping the compact set promises.
void addNaive(std::set<Zone::Constraint>& set, int32_t i, int32_t j, int64_t lo, int64_t hi) {
    // Takes raw bounds from lo to hi in steps of two, so only values of lo's parity appear. For
    // example, lo 1 and hi 9 give 1, 3, 5, 7, 9. An empty range with hi < lo adds nothing.
    for (int64_t r = lo; r <= hi; r += 2) {
        // Values above kLargestBound are dropped. Values below kSmallestBound are raised to it,
        // and the set then merges those repeats into one constraint.
        if (r > kLargestBound) continue;
        set.insert(Zone::Constraint{i, j, static_cast<int32_t>(std::max<int64_t>(r, kSmallestBound))});
    }
}

// The set's order and uniqueness become the expected output, so expand must give sorted
// constraints with no duplicates.
std::vector<Zone::Constraint> asVector(const std::set<Zone::Constraint>& set) {
    return std::vector<Zone::Constraint>(set.begin(), set.end());
}

TEST(DifferenceConstraintsTest, RunsMergeAndClipLikeSingleConstraints) {
    struct Add {
        int32_t i, j;
        int64_t lo, hi;
    };
    const std::vector<std::pair<const char*, std::vector<Add>>> cases = {
        {"overlapping runs of one parity", {{1, 2, 1, 9}, {1, 2, 5, 15}}},
        {"adjacent runs merge", {{1, 2, 1, 3}, {1, 2, 5, 7}, {1, 2, -3, -1}}},
        {"a run bridging two", {{1, 2, 0, 2}, {1, 2, 8, 10}, {1, 2, 4, 6}}},
        {"both parities interleave", {{1, 2, 0, 6}, {1, 2, 1, 7}}},
        {"pairs kept apart, ordered", {{2, 1, 0, 4}, {1, 2, 3, 5}, {1, 1, -2, 2}}},
        {"empty range", {{1, 2, 5, 3}}},
        {"above the largest bound", {{1, 2, int64_t(kLargestBound) - 4, int64_t(kLargestBound) + 6},
                                     {1, 2, int64_t(kLargestBound) - 5, int64_t(kLargestBound) + 5}}},
        {"below the range", {{1, 2, int64_t(INT32_MIN) - 7, int64_t(kSmallestBound) + 5},
                             {1, 2, int64_t(INT32_MIN) - 6, int64_t(kSmallestBound) + 2}}},
        {"only below the int range", {{1, 2, int64_t(INT32_MIN) - 9, int64_t(INT32_MIN) - 3}}},
    };
    // Each case is fed to both sets in the same order, then compared by contents, by size (a
    // 64-bit count) and by emptiness.
    for (const auto& [what, adds] : cases) {
        DifferenceConstraints compact;
        std::set<Zone::Constraint> naive;
        for (const Add& a : adds) {
            compact.add(a.i, a.j, a.lo, a.hi);
            addNaive(naive, a.i, a.j, a.lo, a.hi);
        }
        EXPECT_EQ(compact.expand(), asVector(naive)) << what;
        EXPECT_EQ(compact.size(), int64_t(naive.size())) << what;
        EXPECT_EQ(compact.empty(), naive.empty()) << what;
    }
}

TEST(DifferenceConstraintsTest, RandomSetsAgreeAndEqualSetsCompareEqual) {
    // A fixed seed makes every round reproducible.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        DifferenceConstraints compact, reversed;
        std::set<Zone::Constraint> naive;
        std::vector<std::array<int64_t, 4>> adds;
        // From one to six additions per round.
        const int n = 1 + int(random() % 6);
        for (int k = 0; k < n; ++k) {
            const int64_t lo = int64_t(random() % 41) - 20;
            // hi is lo + 2k - 2 with k in 0..7, so the parity matches lo. With k = 0, hi is lo -
            // 2, an empty range.
            const int64_t hi = lo + 2 * int64_t(random() % 8) - 2;
            // Both i and j come from {1, 2}, so pairs like (1, 1) and (2, 2) occur too.
            adds.push_back({int64_t(1 + random() % 2), int64_t(1 + random() % 2), lo, hi});
        }
        for (const auto& a : adds) {
            compact.add(int32_t(a[0]), int32_t(a[1]), a[2], a[3]);
            addNaive(naive, int32_t(a[0]), int32_t(a[1]), a[2], a[3]);
        }
        // The same additions in reverse order must make a set equal to the forward one under ==.
        for (auto a = adds.rbegin(); a != adds.rend(); ++a)
            reversed.add(int32_t((*a)[0]), int32_t((*a)[1]), (*a)[2], (*a)[3]);
        ASSERT_EQ(compact.expand(), asVector(naive)) << round;
        EXPECT_TRUE(compact == reversed) << round;
        // The searches against a scan: holds for bounds up to (or from) a random threshold.
        for (const DifferenceConstraints::Pair& pair : compact.getPairs()) {
            const int32_t t = int32_t(random() % 51) - 25;
            const auto upTo = [&](int32_t r) { return r <= t; };
            const auto from = [&](int32_t r) { return r >= t; };
            bool lastFound = false, firstFound = false;
            int32_t last = 0, first = 0;
            // Scans the naive set in its order, keeping only this pair's constraints. last becomes
            // the final bound at or below t, and first becomes the earliest bound at or above t.
            for (const Zone::Constraint& c : naive) {
                if (c.i != pair.i || c.j != pair.j) continue;
                if (upTo(c.bound)) last = c.bound, lastFound = true;
                if (from(c.bound) && !firstFound) first = c.bound, firstFound = true;
            }
            int32_t raw = 0;
            // raw is only compared when a bound was found, since its value is not checked on a
            // miss.
            ASSERT_EQ(DifferenceConstraints::lastHolding(pair, upTo, raw), lastFound) << round;
            if (lastFound) {
                EXPECT_EQ(raw, last) << round;
            }
            ASSERT_EQ(DifferenceConstraints::firstHolding(pair, from, raw), firstFound) << round;
            if (firstFound) {
                EXPECT_EQ(raw, first) << round;
            }
        }
    }
}

// A bound over the whole int range is two runs, not four billion constraints.
TEST(DifferenceConstraintsTest, TheWholeIntRangeStaysSmall) {
    DifferenceConstraints set;
    // Both ends are odd, and both lie past the clipping limits on their sides.
    set.add(1, 2, 2 * int64_t(INT32_MIN) + 1, 2 * int64_t(INT32_MAX) + 1);
    ASSERT_EQ(set.getPairs().size(), 1u);
    const DifferenceConstraints::Pair& pair = set.getPairs()[0];
    // Clipping leaves one pair: a single-value run at kSmallestBound and one run from
    // kSmallestBound + 1 up to kLargestBound. The size is still counted as roughly two billion.
    EXPECT_EQ(pair.runs[0], (std::vector<DifferenceConstraints::Run>{{kSmallestBound, kSmallestBound}}));
    EXPECT_EQ(pair.runs[1], (std::vector<DifferenceConstraints::Run>{{kSmallestBound + 1, kLargestBound}}));
    EXPECT_EQ(set.size(), (int64_t(1) << 31) - 2);
}

}  // namespace
