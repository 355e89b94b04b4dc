#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

#include "constraints/Cdd.h"
#include "constraints/Dbm.h"
#include "tests/constraints/EdgeBounds.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/MinimalGraph.h"
#include "model/zones/UnpackedRegion.h"
#include "tests/model/zones/ZoneOracle.h"
#include "tests/model/zones/ZonePtr.h"

using oracle::contains;
using oracle::Matrix;
using oracle::Point;

namespace {

class UnpackedRegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClockInfo::clear();
        for (const char* name : {"t(0)", "x", "y", "z"}) ClockInfo::addClock(name);
        ClockInfo::setTauIndex(-1);
    }
    void TearDown() override {
        ClockInfo::clear();
        ClockInfo::setTauIndex(-1);
    }

    ZonePtr fresh(int d) { return ZonePtr(UnpackedRegion::create(d, true)); }
    ZonePtr random(int d, int n = 4) { return ZonePtr(oracle::randomNonEmptyZone(rng, d, n)); }
    ZonePtr copyOf(const UnpackedRegion& z) { return ZonePtr(z.copy()); }

    static std::string printed(const Region& z) {
        std::ostringstream out;
        z.print(out);
        return out.str();
    }
    static std::string formula(const Region& z) {
        std::ostringstream out;
        z.printAsFormula(out);
        return out.str();
    }
    // The zone is closed: a full closure changes nothing.
    static bool isClosed(const UnpackedRegion& z) {
        Matrix m = oracle::matrixOf(z);
        oracle::floydWarshall(m, z.getDimension());
        return m == oracle::matrixOf(z);
    }

    std::mt19937 rng{20261215};
};

TEST_F(UnpackedRegionTest, FreshZoneBoundsEveryClockBelowOnly) {
    ZonePtr z = fresh(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(z->get(i, j), (i == 0 || i == j) ? kLessEqualZero : kNoBound) << i << "," << j;
    EXPECT_FALSE(z->isEmpty());
    EXPECT_TRUE(z->isUnbounded());
    EXPECT_FALSE(z->isTouched());
    EXPECT_FALSE(z->isPacked());
    EXPECT_EQ(z->getDimension(), 3);
}

TEST_F(UnpackedRegionTest, BlockSizesComeFromTheLayout) {
    for (int d : {1, 2, 32, 33, 255}) {
        std::size_t bytes = UnpackedRegion::byteSize(d);
        EXPECT_EQ(bytes % alignof(UnpackedRegion), 0u);
        EXPECT_GE(bytes, sizeof(UnpackedRegion) + 4 * std::size_t(d * d + UnpackedRegion::touchedWordCount(d)));
        EXPECT_EQ(std::size_t(UnpackedRegion::wordCount(d)) * 4, bytes);
    }
    EXPECT_EQ(UnpackedRegion::touchedWordCount(32), 1);
    EXPECT_EQ(UnpackedRegion::touchedWordCount(33), 2);
    EXPECT_EQ(UnpackedRegion::touchedWordCount(255), 8);

    // A zone built in caller memory stays inside its block.
    std::vector<std::max_align_t> block(UnpackedRegion::byteSize(5) / sizeof(std::max_align_t) + 1);
    UnpackedRegion* z = UnpackedRegion::createAt(5, true, block.data());
    auto end = reinterpret_cast<const char*>(block.data()) + UnpackedRegion::byteSize(5);
    EXPECT_LE(reinterpret_cast<const char*>(z->getBounds() + 25 + 1), end);
    z->~UnpackedRegion();
}

TEST_F(UnpackedRegionTest, TightenRawChecksOnlyTheOppositeBound) {
    ZonePtr z = fresh(3);
    // A bound equal to the stored one changes nothing and marks nothing.
    EXPECT_TRUE(z->tightenRaw(0, 1, kLessEqualZero));
    EXPECT_FALSE(z->isTouched());

    // x <= 3, then x >= 4: the second call sees the cycle through the opposite bound.
    EXPECT_TRUE(z->tighten(1, 0, 3, false));
    EXPECT_TRUE(z->isTouched());
    EXPECT_FALSE(z->tighten(0, 1, -4, false));
    EXPECT_EQ(z->get(0, 1), rawBound(-4, false));  // stored all the same

    // x <= 3 and x >= 3 is the point x = 3; x < 3 and x >= 3 is empty.
    ZonePtr p = fresh(2);
    EXPECT_TRUE(p->tighten(1, 0, 3, false));
    EXPECT_TRUE(p->tighten(0, 1, -3, false));
    EXPECT_FALSE(p->tighten(1, 0, 3, true));

    // Longer negative cycles are left to the closure.
    ZonePtr q = fresh(3);
    EXPECT_TRUE(q->tighten(1, 0, 1, false));   // x <= 1
    EXPECT_TRUE(q->tighten(2, 1, 0, false));   // y <= x
    EXPECT_TRUE(q->tighten(0, 2, -2, false));  // y >= 2
    EXPECT_FALSE(q->isEmpty());
    q->close();
    EXPECT_TRUE(q->isEmpty());
}

// Random tightenings of closed zones, closed over the touched clocks or over all, against a
// full Floyd-Warshall of the same matrix.
TEST_F(UnpackedRegionTest, ClosureAgreesWithFloydWarshall) {
    std::uniform_int_distribution<int> count(1, 3), coin(0, 1);
    for (int round = 0; round < 3000; ++round) {
        int d = 2 + round % 5;
        ZonePtr z = random(d, round % 3);
        std::uniform_int_distribution<int> clock(0, d - 1), constant(-4, 4);
        for (int n = count(rng); n > 0; --n) {
            int i = clock(rng), j = clock(rng);
            if (i != j) z->tighten(i, j, constant(rng), coin(rng));
        }
        Matrix expected = oracle::matrixOf(*z);
        bool nonEmpty = oracle::floydWarshall(expected, d);

        ZonePtr all = copyOf(*z);
        z->close();
        all->closeAll();
        EXPECT_FALSE(all->isTouched());
        EXPECT_EQ(z->isEmpty(), !nonEmpty);
        EXPECT_EQ(all->isEmpty(), !nonEmpty);
        if (nonEmpty) {
            EXPECT_FALSE(z->isTouched());
            EXPECT_EQ(oracle::matrixOf(*z), expected) << "round " << round;
            EXPECT_EQ(oracle::matrixOf(*all), expected) << "round " << round;
        }
    }
}

// The closure stops at the first negative cycle: a pivot of the first touched word that
// finds the zone empty leaves the word of a later clock marked.
TEST_F(UnpackedRegionTest, ClosureStopsAtTheFirstNegativeCycle) {
    ZonePtr z = fresh(40);
    z->tighten(36, 0, 5, false);                // x_36 <= 5, in the second word
    z->tighten(1, 2, -1, false);                // x_1 - x_2 <= -1
    EXPECT_FALSE(z->tighten(2, 1, 0, false));   // x_2 - x_1 <= 0: a negative cycle
    z->close();
    EXPECT_TRUE(z->isEmpty());
    EXPECT_TRUE(z->isTouched());
}

TEST_F(UnpackedRegionTest, ClosureWorksAtTheClockLimit) {
    ZonePtr z = fresh(255);
    EXPECT_EQ(UnpackedRegion::touchedWordCount(255), 8);
    for (int k = 1; k < 255; ++k) z->tighten(k, k - 1, 1, false);  // x_k <= x_{k-1} + 1
    Matrix expected = oracle::matrixOf(*z);
    ASSERT_TRUE(oracle::floydWarshall(expected, 255));
    z->close();
    EXPECT_EQ(oracle::matrixOf(*z), expected);
    EXPECT_EQ(z->get(254, 0), rawBound(254, false));
    z->tighten(0, 254, -255, false);  // x_254 >= 255 contradicts x_254 <= 254
    z->close();
    EXPECT_TRUE(z->isEmpty());
}

TEST_F(UnpackedRegionTest, ArithmeticNearTheLimitsSaturates) {
    ZonePtr z = fresh(3);
    z->tighten(1, 0, 0x3ffffff0, false);
    z->tighten(2, 1, 0x3ffffff0, false);
    z->close();  // x_2 - x_0 would overflow: it stays unbounded
    EXPECT_EQ(z->get(2, 0), kNoBound);
    EXPECT_FALSE(z->isEmpty());
    z->reset(1, 0x3ffffff0);
    z->reset(2, -0x3ffffff0);
    EXPECT_FALSE(z->isEmpty());
    EXPECT_EQ(rawSum(kLargestBound, kLargestBound), kNoBound);
    EXPECT_EQ(rawSum(INT32_MIN, INT32_MIN), kSmallestBound);
    EXPECT_EQ(rawBound(0x3ffffffe, false), kLargestBound);
    EXPECT_EQ(rawBound(0x40000000, false), kNoBound);
    EXPECT_EQ(rawBound(-0x40000000, true), kSmallestBound);
    EXPECT_EQ(rawBound(-0x50000000, false), kSmallestBound);
    // A huge guard constant loosens nothing and empties nothing.
    ZonePtr g = fresh(2);
    EXPECT_TRUE(g->tighten(1, 0, 0x60000000, false));
    EXPECT_EQ(g->get(1, 0), kNoBound);
}

// Only a bound the encoding cannot take at all (a constant or a reset sum beyond the
// range, a record bound beyond it) raises the overflow flag. A closure whose sums leave
// the range is redone exactly, clamps them and notes it: between clocks unless the bound
// is a lower bound of a clock that nothing bounds from above. The edge of the range on
// both sides: a lower bound of exactly 2^30 - 1 or 2^30 fits the int range but not the
// range, and a strict upper bound of 2^30 - 1 is the encoding's no bound.
TEST_F(UnpackedRegionTest, BoundsBeyondTheRangeAreNotedByKind) {
    struct Case {
        const char* what;
        bool overflows, clamped, betweenClocks;
        void (*run)(UnpackedRegion&);
    };
    const Case cases[] = {
        {"bounds in range", false, false, false,
         [](UnpackedRegion& z) {
             z.tighten(1, 0, 0x3ffffffe, false);
             z.tighten(0, 1, -0x3ffffffe, false);
             z.close();
             z.reset(2, 0x3ffffffe);
         }},
        {"a sum above the range", false, true, true,
         [](UnpackedRegion& z) {
             z.tighten(1, 0, 0x3ffffff0, false);
             z.tighten(2, 1, 0x3ffffff0, false);
             z.close();
         }},
        {"a sum above the range where the bound is finite already", false, false, false,
         [](UnpackedRegion& z) {
             z.tighten(1, 0, 0x3ffffff0, false);
             z.tighten(1, 2, 0x3ffffff0, false);
             z.tighten(2, 0, 0x3ffffff0, false);
             z.close();
         }},
        {"opposite bounds whose cycle lies below the range", false, false, false,
         [](UnpackedRegion& z) {
             z.tighten(1, 2, -0x3ffffff0, false);
             z.tighten(2, 1, -0x3ffffff0, false);
             z.close();
             if (!z.isEmpty()) ADD_FAILURE() << "the cycle is negative";
         }},
        {"a strict sum of exactly 2^30 - 1", false, true, true,
         [](UnpackedRegion& z) {
             z.tighten(1, 2, 715827882, true);
             z.tighten(2, 0, 357913941, false);
             z.close();
             if (z.get(1, 0) != kNoBound) ADD_FAILURE() << "x < 2^30 - 1 is beyond the range";
         }},
        {"a sum of exactly 2^30 - 2", false, false, false,
         [](UnpackedRegion& z) {
             z.tighten(1, 2, 715827882, false);
             z.tighten(2, 0, 357913940, false);
             z.close();
             if (z.get(1, 0) != kLargestBound) ADD_FAILURE() << "x <= 2^30 - 2 is within the range";
         }},
        {"a lower bound of exactly 2^30 between clocks", false, true, true,
         [](UnpackedRegion& z) {
             z.tighten(0, 1, -0x20000000, false);
             z.tighten(1, 2, -0x20000000, false);
             z.tighten(2, 1, 0x30000000, false);
             z.close();
             if (z.get(0, 2) != kSmallestBound) ADD_FAILURE() << "y >= 2^30 is clamped to y > 2^30 - 2";
         }},
        {"a lower bound of exactly 2^30 - 1 on a clock bounded only from below", false, true, false,
         [](UnpackedRegion& z) {
             z.tighten(0, 1, -0x20000000, false);
             z.tighten(1, 2, -0x1fffffff, false);
             z.close();
         }},
        {"a lower bound of exactly 2^30 - 2", false, false, false,
         [](UnpackedRegion& z) {
             z.tighten(0, 1, -0x20000000, false);
             z.tighten(1, 2, -0x1ffffffe, false);
             z.tighten(2, 1, 0x30000000, false);
             z.close();
         }},
        {"a client's bound below the range, closed", false, true, true,
         [](UnpackedRegion& z) {
             z.tightenRaw(0, 1, INT32_MIN + 1);
             z.tighten(1, 2, 5, false);
             z.close();
             if (z.get(0, 1) != kSmallestBound) ADD_FAILURE() << "clamped to the range";
         }},
        {"a sum below the range", false, true, true,
         [](UnpackedRegion& z) {
             z.tighten(0, 1, -0x3ffffff0, false);
             z.tighten(1, 2, -0x3ffffff0, false);
             z.tighten(2, 1, 0x3ffffff0, false);  // y is bounded from above by x
             z.close();
         }},
        {"a sum below the range on a clock bounded only from below", false, true, false,
         [](UnpackedRegion& z) {
             z.tighten(0, 1, -0x3ffffff0, false);
             z.tighten(1, 2, -0x3ffffff0, false);
             z.close();
         }},
        {"a constant above the range", true, false, false, [](UnpackedRegion& z) { z.tighten(1, 0, 0x40000000, false); }},
        {"a constant below the range", true, false, false,
         [](UnpackedRegion& z) { z.tighten(0, 1, -0x40000001, false); }},
        {"a reset beside a large bound", true, false, false,
         [](UnpackedRegion& z) {
             z.tighten(1, 0, 0x3ffffff0, false);
             z.close();
             z.reset(2, -0x3ffffff0);  // x - y <= 2 * 0x3ffffff0
         }},
        {"a record bound beyond the range", false, false, false,
         [](UnpackedRegion& z) {
             DbmScratch record(z.getDimension());
             dbm_init(record.get());
             z.asDBM(record.get());
             dbm_clear_overflow();
             for (int32_t raw : {kNoBound, INT32_MIN + 3}) {
                 dbm_put_raw(record.get(), 1, 0, raw);
                 z.fromDBM(record.get());
                 if (!dbm_overflowed()) ADD_FAILURE() << "fromDBM kept quiet";
                 dbm_clear_overflow();
             }
         }},
    };
    for (const Case& c : cases) {
        ZonePtr z = fresh(3);
        OutOfRangeBounds::beginScope();
        c.run(*z);
        EXPECT_EQ(dbm_overflowed(), c.overflows) << c.what;
        EXPECT_EQ(OutOfRangeBounds::clamped, c.clamped) << c.what;
        EXPECT_EQ(OutOfRangeBounds::clampedBetweenClocks, c.betweenClocks) << c.what;
        for (int e = 0; e < 9; ++e)
            if (z->getBounds()[e] != kNoBound && !dbm_within_range(z->getBounds()[e]) && !z->isEmpty())
                ADD_FAILURE() << c.what << ": entry " << e << " lies beyond the range";
    }
    OutOfRangeBounds::beginScope();
}

namespace wide {

// The reference the clamped closure is held to: raw bounds in 64 bits (edge_bounds::Wide,
// kOpen for no bound), closed by edge_bounds::close.
using edge_bounds::kOpen;

int32_t clamp(int64_t v) {
    if (v > kLargestBound) return kNoBound;
    return v < kSmallestBound ? kSmallestBound : int32_t(v);
}

// x_i - x_j = diff (in halves, so strictness shows) meets the raw bound.
bool meets(int64_t diff, int64_t raw) {
    if (raw == kOpen || raw == kNoBound) return true;
    const int64_t c = (raw >> 1) * 2;
    return (raw & 1) ? diff <= c : diff < c;
}
template <class M>
bool holds(const M& m, int d, const std::vector<int64_t>& p) {
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
            if (!meets(p[i] - p[j], m[i * d + j])) return false;
    return true;
}

}  // namespace wide

// Zones over constants near the end of the range, whose closures need bounds beyond it.
// The closed zone must equal the exact closure (in 64 bits) with what lies beyond the range
// clamped, hold every point the constraints allow, and add only points in which two
// clocks lie more than 2^30 - 2 apart (beyond every constant): each clock's value drawn
// from the constants it meets, their sums and their neighbours, where every bound of the
// zone changes its answer.
TEST_F(UnpackedRegionTest, ClosureBeyondTheRangeKeepsExactlyTheZone) {
    const int d = 4;
    const int32_t big[] = {0x20000000, 0x3ffffffe, 0x3ffffff0, 0x30000000, 5, 0};
    std::uniform_int_distribution<int> pick(0, 5), clock(0, d - 1), coin(0, 1);
    int clampedUpper = 0, clampedLower = 0, tested = 0;
    for (int round = 0; round < 3000; ++round) {
        ZonePtr z = fresh(d);
        edge_bounds::Wide ref(d * d);
        for (int e = 0; e < d * d; ++e) ref[e] = z->getBounds()[e] == kNoBound ? wide::kOpen : z->getBounds()[e];
        std::vector<int64_t> values{0};
        for (int n = 0, count = 2 + round % 5; n < count; ++n) {
            int i = clock(rng), j = clock(rng);
            if (i == j) continue;
            int32_t c = big[pick(rng)];
            if (i == 0 || (j != 0 && coin(rng))) c = -c;
            const int32_t raw = rawBound(c, coin(rng) == 0);
            z->tightenRaw(i, j, raw);
            ref[i * d + j] = std::min<int64_t>(ref[i * d + j], raw);
            values.push_back(std::abs(int64_t(c)));
        }
        OutOfRangeBounds::beginScope();
        z->close();
        const bool nonEmpty = edge_bounds::close(ref, d);
        ASSERT_EQ(z->isEmpty(), !nonEmpty) << round;
        ASSERT_FALSE(dbm_overflowed());
        if (!nonEmpty) continue;
        ++tested;
        bool upper = false, lower = false;
        for (int e = 0; e < d * d; ++e) {
            ASSERT_EQ(z->getBounds()[e], wide::clamp(ref[e])) << round << " entry " << e;
            upper |= ref[e] != wide::kOpen && ref[e] > kLargestBound;
            lower |= ref[e] < kSmallestBound;
        }
        EXPECT_EQ(OutOfRangeBounds::clamped, upper || lower);
        clampedUpper += upper;
        clampedLower += lower;

        // Candidate values in halves: 0, each constant and each sum of two, one half off.
        std::vector<int64_t> axis;
        for (int64_t a : values)
            for (int64_t b : values)
                for (int64_t off : {-1, 0, 1}) axis.push_back(std::max<int64_t>(0, 2 * (a + b) + off));
        std::sort(axis.begin(), axis.end());
        axis.erase(std::unique(axis.begin(), axis.end()), axis.end());
        std::vector<int64_t> p(d, 0);
        std::uniform_int_distribution<std::size_t> at(0, axis.size() - 1);
        for (int sample = 0; sample < 400; ++sample) {
            for (int k = 1; k < d; ++k) p[k] = axis[at(rng)];
            const bool exact = wide::holds(ref, d, p);
            const bool held = wide::holds(z->getBounds(), d, p);
            ASSERT_TRUE(held || !exact) << round;
            if (held && !exact) {
                bool beyond = false;
                for (int i = 0; i < d; ++i)
                    for (int j = 0; j < d; ++j) beyond |= p[i] - p[j] > 2 * int64_t(kLargestBound >> 1);
                ASSERT_TRUE(beyond) << round;
            }
        }
    }
    // The table must reach both kinds of clamping, or it tests the fast path only.
    EXPECT_GT(clampedUpper, 50);
    EXPECT_GT(clampedLower, 50);
    EXPECT_GT(tested, 500);
    OutOfRangeBounds::beginScope();
}

// The table of implied bounds at the edge of the range (tests/constraints/EdgeBounds.h):
// x - base <= c or >= c, strict or not, for c in 2^30 - 3 .. 2^30 + 1, each the sum of
// loadable bounds, through every closure of a zone (narrow, all constraints at once or one
// group after the other; closeAll; closeExactly; extrapolation, whose closure derives the
// relaxed bound again; a reset to 1, 2^29 or 2^30 - 2 in the scope the closure left), the
// diagram and back, and the minimal form read back in a fresh scope. Each result is the exact closed form
// with what lies beyond the range clamped, entry by entry, holds every point the
// constraints allow and adds only points beyond 2^30 - 2; the notes say whether and where
// a clamp happened.
TEST_F(UnpackedRegionTest, ImpliedBoundsAtTheEdgeOfTheRange) {
    namespace eb = edge_bounds;
    ClockInfo::addClock("w");
    const int d = 5, w = 4;
    const int64_t resetValues[] = {1, int64_t(1) << 29, eb::kLoadable};
    const std::vector<int64_t> maxima{0, eb::kLoadable - 1, eb::kLoadable, eb::kLoadable, eb::kLoadable};
    const std::vector<int32_t> maxima32(maxima.begin(), maxima.end());
    ASSERT_EQ(cdd_init(64, 10000, 10000), 0);
    cdd_add_clocks(d);
    auto wideOf = [&](const UnpackedRegion& z) {
        eb::Wide m(d * d);
        for (int e = 0; e < d * d; ++e) m[e] = z.getBounds()[e] == kNoBound ? eb::kOpen : z.getBounds()[e];
        return m;
    };
    // The zone is the clamped closed form; exact holds its points (within the range
    // exactly, beyond it the zone may hold more).
    auto expectZone = [&](const char* op, const UnpackedRegion& z, const eb::Wide& closedForm, const eb::Wide& exact,
                          const std::vector<eb::Point>& points) {
        SCOPED_TRACE(op);
        ASSERT_FALSE(z.isEmpty());
        ASSERT_FALSE(z.isTouched());
        ASSERT_TRUE(eb::isClampedClosure(wideOf(z), d, closedForm, exact, points));
    };
    auto expectNotes = [&](const char* op, const eb::Case& k) {
        EXPECT_EQ(OutOfRangeBounds::clamped, k.clamps) << op;
        EXPECT_EQ(OutOfRangeBounds::clampedBetweenClocks, k.betweenClocks) << op;
        EXPECT_FALSE(dbm_overflowed()) << op;
    };
    auto tighten = [](UnpackedRegion& z, const std::vector<eb::Bound>& bounds) {
        for (const eb::Bound& b : bounds) z.tightenRaw(b.i, b.j, int32_t(b.raw));
    };
    auto tightened = [&](const std::vector<eb::Bound>& bounds) {
        ZonePtr z = fresh(d);
        tighten(*z, bounds);
        return z;
    };
    // Printed as the minimal form and read back by a client: a fresh scope, the same matrix.
    auto expectReadBack = [&](const char* op, const UnpackedRegion& z) {
        SCOPED_TRACE(op);
        OutOfRangeBounds::beginScope();
        OutOfRangeBounds::note(z.clampedBits());
        MinimalGraph graph;
        z.minimalGraph(graph);
        OutOfRangeBounds::beginScope();
        ZonePtr back = fresh(d);
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j)
                if (i != j && graph.isKept(i, j)) {
                    ASSERT_TRUE(dbm_within_range(graph.getBound(i, j))) << i << " " << j;
                    back->tightenRaw(i, j, graph.getBound(i, j));
                }
        back->close();
        EXPECT_EQ(wideOf(*back), wideOf(z));
    };

    int clamping = 0;
    for (const eb::Case& k : eb::cases(1, 2, 3)) {
        SCOPED_TRACE(k.name);
        const eb::Wide exact = eb::given(d, k.all());
        eb::Wide closedForm = exact;
        ASSERT_TRUE(eb::close(closedForm, d));
        ASSERT_EQ(eb::anyBeyond(closedForm), k.clamps);
        clamping += k.clamps;
        const std::vector<eb::Point> points = eb::points(k, d);

        OutOfRangeBounds::beginScope();
        ZonePtr z = tightened(k.all());
        z->close();
        expectNotes("close", k);
        expectZone("close", *z, closedForm, exact, points);

        for (bool firstGroupFirst : {true, false}) {
            OutOfRangeBounds::beginScope();
            ZonePtr step = tightened(firstGroupFirst ? k.first : k.second);
            step->close();
            tighten(*step, firstGroupFirst ? k.second : k.first);
            step->close();
            const char* op = firstGroupFirst ? "close, then x - y" : "close, then y - base";
            expectNotes(op, k);
            expectZone(op, *step, closedForm, exact, points);
        }

        OutOfRangeBounds::beginScope();
        ZonePtr all = tightened(k.all());
        all->closeAll();
        expectNotes("closeAll", k);
        expectZone("closeAll", *all, closedForm, exact, points);

        OutOfRangeBounds::beginScope();
        ZonePtr exactly = tightened(k.all());
        exactly->closeExactly();
        expectNotes("closeExactly", k);
        expectZone("closeExactly", *exactly, closedForm, exact, points);

        // x's maximum lies below 2^30 - 2: its bounds at the edge are relaxed and derived
        // again by the closure.
        OutOfRangeBounds::beginScope();
        ZonePtr extrapolated = tightened(k.all());
        extrapolated->extrapolateMaxBounds(maxima32.data());
        expectNotes("extrapolation", k);
        eb::Wide relaxed = closedForm;
        eb::extrapolate(relaxed, d, maxima);
        ASSERT_TRUE(eb::close(relaxed, d));
        expectZone("extrapolation", *extrapolated, relaxed, relaxed, points);

        // In the scope of the closure: w := v bounds w - x (or x - w) again, within the
        // range or clamped anew.
        for (int64_t value : resetValues) {
            SCOPED_TRACE(::testing::Message() << "w := " << value);
            OutOfRangeBounds::beginScope();
            OutOfRangeBounds::note(z->clampedBits());
            ZonePtr reset = copyOf(*z);
            reset->reset(w, int32_t(value));
            eb::Wide resetForm = closedForm;
            eb::reset(resetForm, d, w, value);
            expectZone("reset", *reset, resetForm, resetForm, eb::points(k, d, w, value));
            EXPECT_FALSE(dbm_overflowed()) << "reset";
            expectReadBack("minimal form after the reset", *reset);
        }

        // The diagram of the zone, in its scope, and the zones read back from it.
        OutOfRangeBounds::beginScope();
        OutOfRangeBounds::note(z->clampedBits());
        std::vector<UnpackedRegion*> parts;
        {
            cdd diagram = z->asCDD();
            parts = Region::fromCDD(diagram);
        }
        for (UnpackedRegion* part : parts) {
            part->close();
            for (int e = 0; e < d * d; ++e)
                EXPECT_TRUE(part->getBounds()[e] == kNoBound || dbm_within_range(part->getBounds()[e])) << "diagram part";
        }
        const eb::Wide m = wideOf(*z);
        for (const eb::Point& p : points) {
            bool found = false;
            for (UnpackedRegion* part : parts) found |= !part->isEmpty() && eb::holds(wideOf(*part), d, p);
            EXPECT_EQ(found, eb::holds(m, d, p)) << "diagram at x " << p[1] << ", y " << p[2] << ", z " << p[3];
        }
        for (UnpackedRegion* part : parts) Region::free(part);
        EXPECT_FALSE(dbm_overflowed()) << "diagram";

        expectReadBack("minimal form", *z);
        expectReadBack("minimal form after extrapolation", *extrapolated);
    }
    EXPECT_EQ(clamping, 48);  // every case with c of 2^30 - 1 or more
    cdd_done();
    OutOfRangeBounds::beginScope();
}

// x - y = 2^29 and y <= 2^29 imply x <= 2^30, which the range cannot hold. The zone keeps
// its points; what is derived from it later (a reset of another clock to 2^29 bounds x - z
// by 2^29 again), what its minimal form prints and reads back, and its delay stay exact.
TEST_F(UnpackedRegionTest, ZoneWithABoundBeyondTheRangeStaysExact) {
    const int32_t k = 0x20000000;
    OutOfRangeBounds::beginScope();
    ZonePtr z = fresh(4);
    z->tighten(1, 2, k, false);
    z->tighten(2, 1, -k, false);
    z->tighten(2, 0, k, false);
    z->close();
    EXPECT_EQ(z->get(1, 0), kNoBound);
    EXPECT_TRUE(OutOfRangeBounds::clamped);
    EXPECT_TRUE(OutOfRangeBounds::clampedBetweenClocks);

    // Minimal form: x and y form one class; y <= 2^29 must survive it.
    MinimalGraph graph;
    z->minimalGraph(graph);
    ZonePtr back = fresh(4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i != j && graph.isKept(i, j)) {
                back->tightenRaw(i, j, graph.getBound(i, j));
            }
    back->close();
    EXPECT_EQ(oracle::matrixOf(*back), oracle::matrixOf(*z));

    ZonePtr reset = copyOf(*z);
    reset->reset(3, k);
    EXPECT_EQ(reset->get(1, 3), rawBound(k, false));  // x - z <= 2^30 - 2^29
    EXPECT_EQ(reset->get(1, 0), kNoBound);

    ZonePtr delayed = copyOf(*z);
    delayed->sp();
    delayed->tighten(2, 0, k, false);  // the invariant again
    delayed->close();
    EXPECT_EQ(oracle::matrixOf(*delayed), oracle::matrixOf(*z));
    OutOfRangeBounds::beginScope();
}

TEST_F(UnpackedRegionTest, DelayAndPastByPointSampling) {
    for (int round = 0; round < 24; ++round) {
        int d = 2 + round % 3;
        ZonePtr z = random(d);
        ZonePtr up = copyOf(*z), down = copyOf(*z);
        up->sp();
        down->wp();
        EXPECT_TRUE(isClosed(*up));
        EXPECT_TRUE(isClosed(*down));
        for (const Point& p : oracle::quarterGrid(d)) {
            int lowest = p[1];
            for (int i = 1; i < d; ++i) lowest = std::min(lowest, p[i]);
            bool fromBefore = false, reachesLater = false;
            Point q = p;
            for (int delta = 0; delta <= lowest && !fromBefore; ++delta) {
                for (int i = 1; i < d; ++i) q[i] = p[i] - delta;
                fromBefore = contains(*z, q);
            }
            for (int delta = 0; delta <= 64 && !reachesLater; ++delta) {
                for (int i = 1; i < d; ++i) q[i] = p[i] + delta;
                reachesLater = contains(*z, q);
            }
            ASSERT_EQ(contains(*up, p), fromBefore) << "round " << round;
            ASSERT_EQ(contains(*down, p), reachesLater) << "round " << round;
        }
    }
}

// Whether some value of clock x in [from, to] (eighths) puts p, otherwise unchanged, in z.
bool someValueOf(const UnpackedRegion& z, Point p, int x, int from, int to) {
    for (int v = from; v <= to; ++v) {
        p[x] = v;
        if (contains(z, p)) return true;
    }
    return false;
}

TEST_F(UnpackedRegionTest, ResetFreeAndUnconstrainByPointSampling) {
    for (int round = 0; round < 24; ++round) {
        int d = 2 + round % 3;
        ZonePtr z = random(d);
        int x = 1 + round % (d - 1);
        int value = round % 3;
        ZonePtr reset = copyOf(*z), freed = copyOf(*z), loose = copyOf(*z);
        reset->reset(x, value);
        freed->freeClock(x);
        loose->unconstrain(x);
        EXPECT_TRUE(isClosed(*reset));
        EXPECT_TRUE(isClosed(*freed));
        EXPECT_TRUE(isClosed(*loose));
        for (const Point& p : oracle::quarterGrid(d)) {
            bool before = someValueOf(*z, p, x, 0, 64);
            ASSERT_EQ(contains(*reset, p), p[x] == value * oracle::kUnit && before) << round;
            ASSERT_EQ(contains(*freed, p), before) << round;
            ASSERT_EQ(contains(*loose, p), before) << round;
        }
        // Only unconstrain lets the clock go below 0.
        Point below = oracle::quarterGrid(d)[0];
        below[x] = -1;
        bool others = someValueOf(*z, below, x, 0, 64);
        below[x] = -1;
        EXPECT_EQ(contains(*loose, below), others);
        EXPECT_FALSE(contains(*freed, below));
    }
}

TEST_F(UnpackedRegionTest, ResetOfTwoEqualClocks) {
    ZonePtr z = fresh(3);
    z->makeInitial();
    z->reset(1, 5);
    EXPECT_EQ(z->get(1, 2), rawBound(5, false));
    EXPECT_EQ(z->get(2, 1), rawBound(-5, false));
    EXPECT_EQ(z->get(1, 0), rawBound(5, false));
    EXPECT_EQ(z->get(0, 1), rawBound(-5, false));
    EXPECT_EQ(printed(*z), "x>=5, x<=5, x-y<=5, y<=0, y-x<=-5");
}

TEST_F(UnpackedRegionTest, SetClockConstrainAndHasPointsBySampling) {
    for (int round = 0; round < 40; ++round) {
        int d = 2 + round % 3;
        ZonePtr z = random(d);
        std::uniform_int_distribution<int> clock(0, d - 1), constant(-3, 3), coin(0, 1);
        int i = clock(rng), j = clock(rng);
        if (i == j) j = (i + 1) % d;
        Zone::Constraint c{i, j, rawBound(constant(rng), coin(rng) == 1)};
        int x = 1 + round % (d - 1), value = round % 4;

        ZonePtr constrained = copyOf(*z), set = copyOf(*z);
        constrained->constrain(c);
        constrained->close();
        bool setKept = set->setClock(x, value);

        bool someInConstraint = false, someWithValue = false;
        // Up to 8: a constraint may leave only points beyond the usual grid.
        for (const Point& p : oracle::wideGrid(d)) {
            bool in = contains(*z, p);
            bool meets = oracle::meets(int64_t(p[i]) - p[j], c.bound);
            bool hasValue = p[x] == value * oracle::kUnit;
            someInConstraint |= in && meets;
            someWithValue |= in && hasValue;
            if (!constrained->isEmpty()) {
                ASSERT_EQ(contains(*constrained, p), in && meets);
            }
            if (!set->isEmpty()) {
                ASSERT_EQ(contains(*set, p), in && hasValue);
            }
        }
        EXPECT_EQ(z->hasPoints(c), someInConstraint) << round;
        EXPECT_EQ(!constrained->isEmpty(), someInConstraint) << round;
        EXPECT_EQ(setKept, someWithValue) << round;
        EXPECT_EQ(!set->isEmpty(), someWithValue) << round;
    }
    ZonePtr z = fresh(2);
    EXPECT_TRUE(z->hasPoints({1, 0, kNoBound}));
    EXPECT_TRUE(z->hasPoints({0, 1, rawBound(-7, true)}));  // x > 7: no upper bound on x
}

TEST_F(UnpackedRegionTest, IntersectAndHullBySampling) {
    for (int round = 0; round < 40; ++round) {
        int d = 2 + round % 3;
        ZonePtr a = random(d), b = random(d);
        ZonePtr both = copyOf(*a), hull = copyOf(*a);
        both->intersect(*b);
        hull->convexHull(b.get());

        Matrix meet = oracle::matrixOf(*a), join = meet;
        for (std::size_t e = 0; e < meet.size(); ++e) {
            meet[e] = std::min(meet[e], b->getBounds()[e]);
            join[e] = std::max(join[e], b->getBounds()[e]);
        }
        bool nonEmpty = oracle::floydWarshall(meet, d);
        oracle::floydWarshall(join, d);
        EXPECT_EQ(both->isEmpty(), !nonEmpty);
        if (nonEmpty) {
            EXPECT_EQ(oracle::matrixOf(*both), meet);
        }
        EXPECT_EQ(oracle::matrixOf(*hull), join);
        for (const Point& p : oracle::wideGrid(d)) {
            bool inA = contains(*a, p), inB = contains(*b, p);
            if (nonEmpty) {
                ASSERT_EQ(contains(*both, p), inA && inB);
            }
            if (inA || inB) {
                ASSERT_TRUE(contains(*hull, p));
            }
        }
    }
}

TEST_F(UnpackedRegionTest, RelationAgreesWithInclusion) {
    int seen[5] = {};
    for (int round = 0; round < 400; ++round) {
        int d = 2 + round % 3;
        ZonePtr a = random(d, 1 + round % 4);
        ZonePtr b;
        switch (round % 4) {
            case 0: b = random(d, 1 + round % 4); break;
            case 1: b = copyOf(*a); b->sp(); break;
            case 2: b = copyOf(*a); b->tighten(1, 0, 1, false); b->close(); break;
            default: b = copyOf(*a); break;
        }
        if (b->isEmpty()) continue;
        bool aInB = true, bInA = true;
        for (const Point& p : oracle::wideGrid(d)) {
            bool inA = contains(*a, p), inB = contains(*b, p);
            aInB &= !inA || inB;
            bInA &= !inB || inA;
        }
        const Zone::Relation expected = aInB && bInA ? Zone::Equal
                                        : aInB           ? Zone::Subset
                                        : bInA           ? Zone::Superset
                                                         : Zone::Different;
        const Zone::Relation r = a->relation(*b);
        ++seen[r];
        ASSERT_EQ(r, expected) << "round " << round;
    }
    for (Zone::Relation r : {Zone::Different, Zone::Superset, Zone::Subset, Zone::Equal}) {
        EXPECT_GT(seen[r], 0) << r;
    }

    ZonePtr z = fresh(2);
    z->tighten(1, 0, 3, false);
    z->close();
    ZonePtr later = copyOf(*z);
    later->sp();
    EXPECT_EQ(z->relation(*z), Zone::Equal);
    EXPECT_EQ(z->relation(*later), Zone::Subset);
    EXPECT_EQ(later->relation(*z), Zone::Superset);
    EXPECT_EQ(fresh(1)->relation(*fresh(1)), Zone::Equal);
}

TEST_F(UnpackedRegionTest, ExtrapolationContainsTheZone) {
    for (int round = 0; round < 40; ++round) {
        int d = 2 + round % 3;
        ZonePtr z = random(d, 5);
        std::uniform_int_distribution<int> bound(-1, 3), kind(0, 3);
        int32_t maxBounds[4], active[4];
        maxBounds[0] = active[0] = 0x3fffffff;
        for (int k = 1; k < d; ++k) {
            maxBounds[k] = bound(rng);
            active[k] = kind(rng) == 0 ? UnpackedRegion::kInactiveClock : bound(rng);
        }
        ZonePtr byMax = copyOf(*z), byActive = copyOf(*z);
        byMax->extrapolateMaxBounds(maxBounds);
        byActive->extrapolateActive(active);
        EXPECT_TRUE(isClosed(*byMax));
        EXPECT_FALSE(byMax->isEmpty());
        EXPECT_FALSE(byActive->isEmpty());
        // A lower bound within the maximum stays; one beyond it is relaxed to at most x > m
        // (x >= 0 for a negative maximum; closure may tighten it again), never tightened.
        for (int k = 1; k < d; ++k) {
            const int32_t before = z->get(0, k), after = byMax->get(0, k);
            if (before >> 1 >= -maxBounds[k]) {
                EXPECT_EQ(after, before) << round << " clock " << k;
            } else {
                EXPECT_GE(after, before) << round << " clock " << k;
                EXPECT_LE(after, maxBounds[k] >= 0 ? rawBound(-maxBounds[k], true) : kLessEqualZero)
                    << round << " clock " << k;
            }
        }
        for (const Point& p : oracle::wideGrid(d)) {
            if (!contains(*z, p)) continue;
            ASSERT_TRUE(contains(*byMax, p)) << round;
            ASSERT_TRUE(contains(*byActive, p)) << round;
        }
    }
}

TEST_F(UnpackedRegionTest, ExtrapolationByMaximalBounds) {
    ZonePtr z = fresh(3);
    z->tighten(1, 0, 3, false);    // x <= 3
    z->tighten(0, 2, -5, true);    // y > 5
    z->tighten(1, 2, -4, false);   // x - y <= -4
    z->close();
    int32_t m[3] = {0x3fffffff, 2, 3};
    z->extrapolateMaxBounds(m);
    EXPECT_EQ(z->get(1, 0), kNoBound);             // 3 > m_x: dropped
    EXPECT_EQ(z->get(0, 2), rawBound(-3, true));   // y > 5 beyond m_y: y > 3
    EXPECT_EQ(z->get(1, 2), rawBound(-3, true));   // x - y <= -4 below -m_y: x - y < -3
    int32_t tight[3] = {0x3fffffff, 2, 2};
    z->extrapolateMaxBounds(tight);
    EXPECT_EQ(z->get(1, 2), rawBound(-2, true));   // now below -m_y = -2: x - y < -2
    EXPECT_EQ(z->get(0, 2), rawBound(-2, true));

    // A lower bound that grows above the maximum (x > 5, x > 6, ...) always gives x > 2,
    // and a clock compared with nothing keeps only x >= 0: the zones repeat.
    for (int lower : {5, 6, 1000}) {
        ZonePtr late = fresh(3);
        late->tighten(0, 1, -lower, true);
        late->tighten(0, 2, -lower, false);
        late->tighten(1, 2, 0, false);
        late->close();
        int32_t small[3] = {0x3fffffff, 2, UnpackedRegion::kInactiveClock};
        late->extrapolateMaxBounds(small);
        EXPECT_EQ(late->get(0, 1), rawBound(-2, true)) << lower;
        EXPECT_EQ(late->get(1, 0), kNoBound) << lower;
        EXPECT_EQ(late->get(0, 2), kLessEqualZero) << lower;
        EXPECT_EQ(late->get(1, 2), kNoBound) << lower;
    }
    // A lower bound within the maximum stays.
    ZonePtr within = fresh(2);
    within->tighten(0, 1, -2, false);
    within->close();
    int32_t two[2] = {0x3fffffff, 2};
    within->extrapolateMaxBounds(two);
    EXPECT_EQ(within->get(0, 1), rawBound(-2, false));

    ZonePtr one = fresh(1);
    int32_t none[1] = {0};
    one->extrapolateMaxBounds(none);
    EXPECT_EQ(one->get(0, 0), kLessEqualZero);
}

TEST_F(UnpackedRegionTest, ExtrapolationByActiveClocks) {
    // 2 <= x <= 3, 4 <= y <= 6, y - x in [1, 4]; y inactive, m_x = 1.
    ZonePtr z = fresh(3);
    z->tighten(1, 0, 3, false);
    z->tighten(0, 1, -2, false);
    z->tighten(2, 0, 6, false);
    z->tighten(0, 2, -4, false);
    z->close();
    int32_t m[3] = {0x3fffffff, 1, UnpackedRegion::kInactiveClock};
    z->extrapolateActive(m);
    EXPECT_EQ(z->get(0, 1), rawBound(-1, true));      // x > 1
    EXPECT_EQ(z->get(0, 2), kLessEqualZero);          // the inactive clock keeps only y >= 0
    // x <= 3 exceeds m_x and goes first; the inactive column then copies no bound.
    EXPECT_EQ(z->get(1, 0), kNoBound);
    EXPECT_EQ(z->get(1, 2), kNoBound);
    for (int j = 0; j < 3; ++j)
        if (j != 2) {
            EXPECT_EQ(z->get(2, j), kNoBound) << j;
        }

    // With x <= 1 kept, the inactive column gets exactly x - x_0.
    ZonePtr w = fresh(3);
    w->tighten(1, 0, 1, true);
    w->tighten(2, 1, 0, false);
    w->close();
    int32_t n[3] = {0x3fffffff, 4, UnpackedRegion::kInactiveClock};
    w->extrapolateActive(n);
    EXPECT_EQ(w->get(1, 2), rawBound(1, true));
    EXPECT_EQ(w->get(1, 0), rawBound(1, true));
}

TEST_F(UnpackedRegionTest, InitialZone) {
    ZonePtr z = fresh(3);
    z->touch(1);
    z->makeInitial();
    EXPECT_FALSE(z->isTouched());
    EXPECT_EQ(printed(*z), "x<=0, x-y<=0, y<=0, y-x<=0");
    EXPECT_TRUE(contains(*z, Point{0, 0, 0}));
    EXPECT_FALSE(contains(*z, Point{0, 1, 1}));

    // "#tau" is bounded only from below by the other clocks.
    ClockInfo::setTauIndex(3);
    ZonePtr t = fresh(4);
    t->makeInitial();
    EXPECT_TRUE(contains(*t, Point{0, 0, 0, 40}));
    EXPECT_FALSE(contains(*t, Point{0, 0, 1, 40}));
    EXPECT_EQ(t->get(3, 0), kNoBound);
    EXPECT_EQ(t->get(0, 3), kLessEqualZero);
    EXPECT_TRUE(isClosed(*t));

    // Assignment through the interface copies bounds and marks.
    ZonePtr other = fresh(4);
    other->touch(2);
    Region& target = *t;
    target = *other;
    EXPECT_EQ(oracle::matrixOf(*t), oracle::matrixOf(*other));
    EXPECT_TRUE(t->isTouched());
    ZonePtr again = fresh(4);
    again->assign(*t);
    again->close();
    EXPECT_EQ(again->relation(*fresh(4)), Zone::Equal);
}

TEST_F(UnpackedRegionTest, IsUnbounded) {
    ZonePtr z = fresh(3);
    z->tighten(1, 0, 4, false);
    z->close();
    EXPECT_FALSE(z->isUnbounded());
    z->sp();
    EXPECT_TRUE(z->isUnbounded());
    EXPECT_TRUE(fresh(0)->isUnbounded());
}

TEST_F(UnpackedRegionTest, PrintersWriteEveryFiniteEntry) {
    ZonePtr z = fresh(3);
    z->set(1, 0, rawBound(3, false));
    z->set(1, 2, rawBound(2, true));
    z->set(0, 2, rawBound(-1, true));
    z->set(2, 1, rawBound(-1, false));
    EXPECT_EQ(printed(*z), "y>1, x<=3, x-y<2, y-x<=-1");
    EXPECT_EQ(formula(*z), " and y>1 and x<=3 and x<y+2 and y<=x-1");

    ZonePtr c = fresh(3);
    c->set(1, 2, rawBound(0, true));
    c->set(2, 1, rawBound(0, false));
    c->set(0, 1, rawBound(0, true));
    EXPECT_EQ(printed(*c), "x>0, x-y<0, y-x<=0");
    EXPECT_EQ(formula(*c), " and x>0 and x<y and y<=x");
    EXPECT_EQ(printed(*fresh(3)), "");
    EXPECT_EQ(formula(*fresh(3)), "");

    std::ostringstream raw, intervals;
    ZonePtr r = fresh(2);
    r->tighten(1, 0, 2, true);
    r->printRaw(raw);
    r->printIntervals(intervals);
    EXPECT_EQ(raw.str(), "1 1\n4 1\n");
    EXPECT_EQ(intervals.str(), "x>=0,x<2");
}

}  // namespace
