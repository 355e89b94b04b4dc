#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "model/base/Bug.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/MinimalGraph.h"
#include "model/zones/PackedRegion.h"
#include "model/zones/UnpackedRegion.h"
#include "tests/model/zones/ZoneOracle.h"
#include "tests/model/zones/ZonePtr.h"

using oracle::Matrix;
using oracle::Point;

namespace {

class PackedRegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClockInfo::clear();
        for (const char* name : {"t(0)", "x", "y", "z", "u", "v"}) ClockInfo::addClock(name);
        PackedRegion::setExactRelation(1);
    }
    void TearDown() override {
        ClockInfo::clear();
        PackedRegion::setExactRelation(1);
    }

    ZonePtr fresh(int d) { return ZonePtr(UnpackedRegion::create(d, true)); }
    // A closed zone from (i, j, c, strict) tightenings of a fresh one.
    ZonePtr zone(int d, std::initializer_list<std::tuple<int, int, int, bool>> bounds) {
        ZonePtr z = fresh(d);
        for (auto [i, j, c, strict] : bounds) z->tighten(i, j, c, strict);
        z->close();
        return z;
    }
    // The kept bounds as (i, j, raw) triples in entry order.
    static std::vector<std::tuple<int, int, int32_t>> kept(const MinimalGraph& g) {
        std::vector<std::tuple<int, int, int32_t>> out;
        int d = g.getDimension();
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j)
                if (g.isKept(i, j)) out.emplace_back(i, j, g.getBound(i, j));
        return out;
    }
    // Closure of a fresh zone with only the bounds that keep selects (and optionally one
    // of them left out).
    static Matrix rebuilt(const MinimalGraph& g, int leaveOut = -1) {
        int d = g.getDimension();
        Matrix m(d * d);
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) {
                int e = i * d + j;
                m[e] = (i == j || i == 0) ? 1 : oracle::kInf;
                if (g.isKept(e) && e != leaveOut) m[e] = g.getBounds()[e];
            }
        oracle::floydWarshall(m, d);
        return m;
    }

    std::mt19937 rng{4711};
};

TEST_F(PackedRegionTest, MinimalGraphOfEqualClocks) {
    // x = y = 0: one zero cycle 0 -> x -> y -> 0, whose bound x >= 0 goes without saying.
    ZonePtr z = fresh(3);
    z->makeInitial();
    MinimalGraph g;
    z->minimalGraph(g);
    using T = std::tuple<int, int, int32_t>;
    EXPECT_EQ(kept(g), (std::vector<T>{{1, 2, 1}, {2, 0, 1}}));
    EXPECT_EQ(g.getKept(), 2);
    PackedPtr p(z->pack());
    EXPECT_EQ(p->getKept(), 2);
    ZonePtr back(p->unpack());
    EXPECT_EQ(oracle::matrixOf(*back), oracle::matrixOf(*z));
    EXPECT_FALSE(back->isTouched());

    // x_1 = x_2 = 5 keeps the cycle with its lower bound, which is a real one.
    ZonePtr five = zone(3, {{1, 0, 5, false}, {0, 1, -5, false}, {1, 2, 0, false}, {2, 1, 0, false}});
    MinimalGraph h;
    five->minimalGraph(h);
    EXPECT_EQ(kept(h), (std::vector<T>{{0, 1, -9}, {1, 2, 1}, {2, 0, 11}}));
}

TEST_F(PackedRegionTest, MinimalGraphOfOneClock) {
    using T = std::tuple<int, int, int32_t>;
    ZonePtr band = zone(2, {{1, 0, 2, false}, {0, 1, -1, false}});
    MinimalGraph g;
    band->minimalGraph(g);
    EXPECT_EQ(kept(g), (std::vector<T>{{0, 1, -1}, {1, 0, 5}}));

    ZonePtr free = fresh(2);
    MinimalGraph none;
    free->minimalGraph(none);
    EXPECT_EQ(none.getKept(), 0);
    PackedPtr p(free->pack());
    ZonePtr back(p->unpack());
    EXPECT_EQ(oracle::matrixOf(*back), oracle::matrixOf(*free));

    // Bounds implied through the reference clock are dropped.
    ZonePtr two = zone(3, {{1, 0, 2, false}, {0, 1, -1, false}, {2, 0, 4, false}, {0, 2, -3, false}});
    MinimalGraph h;
    two->minimalGraph(h);
    EXPECT_EQ(kept(h), (std::vector<T>{{0, 1, -1}, {0, 2, -5}, {1, 0, 5}, {2, 0, 9}}));
}

// Random closed zones: the kept bounds rebuild the zone, none of them is implied by the
// others, and packing then unpacking gives the same zone.
TEST_F(PackedRegionTest, MinimalGraphIsMinimalAndComplete) {
    for (int round = 0; round < 600; ++round) {
        int d = 2 + round % 5;
        ZonePtr z(oracle::randomNonEmptyZone(rng, d, 1 + round % 6));
        if (round % 7 == 0) z->makeInitial();
        if (round % 5 == 0) z->reset(1, 2);
        MinimalGraph g;
        z->minimalGraph(g);
        Matrix original = oracle::matrixOf(*z);
        ASSERT_EQ(rebuilt(g), original) << "round " << round;
        int count = 0;
        for (int e = 0; e < d * d; ++e) {
            if (!g.isKept(e)) continue;
            ++count;
            ASSERT_NE(rebuilt(g, e), original) << "round " << round << " entry " << e;
        }
        EXPECT_EQ(count, g.getKept());

        PackedPtr p(z->pack());
        EXPECT_EQ(p->getKept(), g.getKept());
        std::size_t expectedBytes = sizeof(PackedRegion) + 4 * ((d * d + 31) / 32 + g.getKept());
        EXPECT_EQ(PackedRegion::byteSize(g), (expectedBytes + alignof(PackedRegion) - 1) / alignof(PackedRegion) *
                                                 alignof(PackedRegion));
        ZonePtr back(p->unpack());
        ASSERT_EQ(oracle::matrixOf(*back), original) << "round " << round;
        EXPECT_EQ(back->relation(*z), Zone::Equal);
        EXPECT_EQ(p->getDimension(), d);
    }
}

TEST_F(PackedRegionTest, PackedInCallerMemory) {
    ZonePtr z = zone(3, {{1, 0, 4, false}, {2, 1, 1, true}});
    MinimalGraph g;
    z->minimalGraph(g);
    std::vector<std::max_align_t> block(PackedRegion::byteSize(g) / sizeof(std::max_align_t) + 1);
    PackedRegion* p = PackedRegion::createAt(g, block.data());
    ZonePtr back(p->unpack());
    EXPECT_EQ(oracle::matrixOf(*back), oracle::matrixOf(*z));
    p->~PackedRegion();
}

// Stored (packed) against new (unpacked): Superset when the new zone lies inside; otherwise
// the exact answer, or Different at once when the exact-relation flag is off.
TEST_F(PackedRegionTest, RelationAgreesWithInclusion) {
    int seen[5] = {};
    for (int round = 0; round < 300; ++round) {
        int d = 2 + round % 3;
        ZonePtr a(oracle::randomNonEmptyZone(rng, d, 1 + round % 4));
        ZonePtr b;
        switch (round % 3) {
            case 0: b.reset(oracle::randomNonEmptyZone(rng, d, 1 + round % 4)); break;
            case 1: b.reset(a->copy()); b->sp(); break;
            default: b.reset(a->copy()); b->tighten(1, 0, 1, false); b->close(); break;
        }
        if (b->isEmpty()) continue;
        bool aInB = true, bInA = true;
        for (const Point& p : oracle::wideGrid(d)) {
            bool inA = oracle::contains(*a, p), inB = oracle::contains(*b, p);
            aInB &= !inA || inB;
            bInA &= !inB || inA;
        }
        PackedPtr packed(a->pack());
        PackedRegion::setExactRelation(1);
        const Zone::Relation exact = packed->relation(*b);
        PackedRegion::setExactRelation(0);
        const Zone::Relation quick = packed->relation(*b);
        ++seen[exact];
        ASSERT_EQ(exact, bInA ? Zone::Superset : aInB ? Zone::Subset : Zone::Different) << round;
        ASSERT_EQ(quick, bInA ? Zone::Superset : Zone::Different) << round;
        // An unpacked zone compared with a packed one unpacks it.
        ASSERT_EQ(b->relation(*packed), b->relation(*a)) << round;
    }
    for (Zone::Relation r : {Zone::Different, Zone::Superset, Zone::Subset}) EXPECT_GT(seen[r], 0) << r;
}

// Zones too large for the point grid, whose keep bits span two words: the packed answer
// must be the one of the unpacked zone it stands for. Clock orders (x_p1 <= x_p2 <= ...
// <= c) are the zones stored states differ by most often; random ones mix in the rest.
TEST_F(PackedRegionTest, RelationOfLargeZonesAgreesWithUnpacked) {
    auto ordered = [this](int d, std::vector<int> order, int c) {
        ZonePtr z = fresh(d);
        for (std::size_t k = 0; k + 1 < order.size(); ++k) z->tighten(order[k], order[k + 1], 0, false);
        z->tighten(order.back(), 0, c, false);
        z->close();
        return z;
    };
    int seen[5] = {};
    PackedRegion::setExactRelation(1);
    for (int round = 0; round < 2000; ++round) {
        int d = 5 + round % 5;
        ZonePtr a, b;
        if (round % 2) {
            std::vector<int> first(d - 1), second;
            for (int k = 0; k < d - 1; ++k) first[k] = k + 1;
            std::shuffle(first.begin(), first.end(), rng);
            second = first;
            // Swap a neighbouring pair, or keep the order and loosen the bound.
            int at = int(rng() % (d - 2));
            if (round % 4 == 1) std::swap(second[at], second[at + 1]);
            a = ordered(d, first, 2);
            b = ordered(d, second, round % 8 == 3 ? 3 : 2);
            if (round % 3 == 0) std::swap(a, b);
        } else {
            a.reset(oracle::randomNonEmptyZone(rng, d, 2 + round % 7));
            b.reset(a->copy());
            b->tighten(1 + int(rng() % (d - 1)), 0, int(rng() % 3), false);
            b->close();
            if (b->isEmpty()) continue;
            if (round % 4 == 2) std::swap(a, b);
        }
        PackedPtr packed(a->pack());
        const Zone::Relation r = packed->relation(*b);
        const Zone::Relation expected = a->relation(*b);
        ++seen[expected];
        // Equal zones answer Superset packed: the stored zone contains the new one.
        ASSERT_EQ(r, expected == Zone::Equal ? Zone::Superset : expected) << round;
    }
    for (Zone::Relation r : {Zone::Different, Zone::Superset, Zone::Subset}) EXPECT_GT(seen[r], 0) << r;
}

TEST_F(PackedRegionTest, PrintsEveryKeptBound) {
    auto printed = [](const Region& r) {
        std::ostringstream out;
        r.print(out);
        return out.str();
    };
    PackedPtr band(zone(2, {{0, 1, -3, true}, {1, 0, 5, false}})->pack());
    EXPECT_EQ(printed(*band), "x>3, x<=5, ");

    PackedPtr pair(zone(3, {{1, 2, -1, false}, {2, 1, 2, true}, {0, 1, -1, false}})->pack());
    EXPECT_EQ(printed(*pair), "x>=1, x-y<=-1, y-x<2, ");

    // x = y + 1: the clocks form a zero cycle of their own, kept as both bounds.
    PackedPtr cycle(zone(3, {{1, 2, 1, false}, {2, 1, -1, false}})->pack());
    EXPECT_EQ(printed(*cycle), "x>=1, x-y<=1, y-x<=-1, ");

    // The largest finite constant prints as a number; a magnitude of 2^30 - 1 as "inf".
    PackedPtr huge(zone(2, {{1, 0, 0x3ffffffe, false}})->pack());
    EXPECT_EQ(printed(*huge), "x<=1073741822, ");
    ZonePtr z = fresh(2);
    z->set(1, 0, INT32_MIN + 3);  // filled by hand, beyond the range: the printer shows what is kept
    z->set(0, 1, INT32_MIN + 2);
    MinimalGraph g;
    z->minimalGraph(g);
    PackedPtr tight(PackedRegion::create(g));
    EXPECT_EQ(printed(*tight), "x>inf, x<=-inf, ");

    std::ostringstream formula;
    band->printAsFormula(formula);
    EXPECT_EQ(formula.str(), "");
    EXPECT_TRUE(band->isPacked());
    EXPECT_FALSE(band->isEmpty());
}

TEST_F(PackedRegionTest, UnimplementedOperationsThrowBug) {
    PackedPtr p(fresh(2)->pack());
    ZonePtr u = fresh(2);
    auto message = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const Bug& b) {
            return b.what();
        }
        return "no Bug";
    };
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { p->copy(); }, "NI: virtual PackedRegion* PackedRegion::copy() const"},
        {[&] { p->pack(); }, "NI: virtual PackedRegion* PackedRegion::copy() const"},
        {[&] { *p = *u; }, "NI: virtual Region& PackedRegion::operator=(const Region&)"},
        {[&] { p->convexHull(u.get()); }, "NI: virtual void PackedRegion::convexHull(UnpackedRegion*)"},
        {[&] { p->sp(); }, "NI: virtual void PackedRegion::sp()"},
        {[&] { p->wp(); }, "NI: virtual void PackedRegion::wp()"},
        {[&] { p->hasPoints({1, 0, 1}); }, "NI: virtual bool PackedRegion::hasPoints(Zone::Constraint) const"},
        {[&] { p->isUnbounded(); }, "NI: virtual bool PackedRegion::isUnbounded() const"},
        {[&] { p->asDBM(nullptr); }, "NI: virtual _dbm_* PackedRegion::asDBM(_dbm_*) const"},
        {[&] { p->tightenRaw(1, 0, 1); }, "NI: virtual bool PackedRegion::tightenRaw(int, int, int)"},
        {[&] { p->tighten(1, 0, 1, false); }, "NI: virtual bool PackedRegion::tighten(int, int, int, bool)"},
        {[&] { p->close(); }, "NI: virtual void PackedRegion::close()"},
    };
    for (const auto& [call, text] : cases) EXPECT_EQ(message(call), text);
}

}  // namespace
