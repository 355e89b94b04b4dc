#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "constraints/Cdd.h"
#include "constraints/Dbm.h"
#include "model/base/Bug.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/PackedRegion.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"
#include "tests/model/zones/ZoneOracle.h"
#include "tests/model/zones/ZonePtr.h"

using oracle::Matrix;
using oracle::Point;

namespace {

// Conversions between zones, _dbm_ records and diagrams.
class RegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClockInfo::clear();
        for (const char* name : {"t(0)", "x", "y"}) ClockInfo::addClock(name);
        ASSERT_EQ(cdd_init(64, 10000, 10000), 0);
        cdd_add_clocks(3);
        record = dbm_alloc(3);
    }
    void TearDown() override {
        dbm_free(record);
        cdd_done();
        ClockInfo::clear();
    }

    _dbm_* record = nullptr;
    std::mt19937 rng{99};
};

TEST_F(RegionTest, DbmRecordsUseTheirOwnNoBound) {
    ZonePtr z(UnpackedRegion::create(3, true));
    z->tighten(0, 1, -1, false);  // x >= 1, no upper bound
    z->close();
    dbm_init(record);
    EXPECT_EQ(z->asDBM(record), record);
    EXPECT_EQ(dbm_get_raw(record, 1, 0), INT32_MAX);
    EXPECT_EQ(dbm_get_raw(record, 0, 1), -1);
    EXPECT_EQ(dbm_get_raw(record, 1, 1), 1);

    ZonePtr back(UnpackedRegion::create(3, false));
    back->fromDBM(record);
    EXPECT_EQ(back->get(1, 0), kNoBound);
    EXPECT_TRUE(back->isTouched());  // marked, not closed
    back->close();
    EXPECT_EQ(oracle::matrixOf(*back), oracle::matrixOf(*z));

    // The record's no bound everywhere, the diagonal included, becomes the zone's.
    dbm_unconstrained(record);
    back->fromDBM(record);
    for (int e = 0; e < 9; ++e) EXPECT_EQ(back->getBounds()[e], kNoBound) << e;
}

TEST_F(RegionTest, RecordsAgreeWithTheMatrixModule) {
    for (int round = 0; round < 200; ++round) {
        ZonePtr z(oracle::randomNonEmptyZone(rng, 3, 1 + round % 5));
        dbm_init(record);
        z->asDBM(record);
        dbm_close(record);  // already closed: nothing moves
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                int32_t raw = z->get(i, j);
                ASSERT_EQ(dbm_get_raw(record, i, j), raw == kNoBound ? INT32_MAX : raw);
            }
        ZonePtr back(UnpackedRegion::create(3, false));
        back->fromDBM(record);
        back->close();
        ASSERT_EQ(back->relation(*z), Zone::Equal);
    }
}

// The zones of a union and of a difference (complemented edges on the way) cover exactly
// the points of the diagram.
TEST_F(RegionTest, DiagramsRoundTrip) {
    for (int round = 0; round < 60; ++round) {
        ZonePtr a(oracle::randomNonEmptyZone(rng, 3, 1 + round % 5));
        ZonePtr b(oracle::randomNonEmptyZone(rng, 3, 1 + round % 5));
        cdd da = a->asCDD();
        cdd db = b->asCDD();
        const bool difference = round % 2 == 1;
        cdd both = difference ? cdd(cdd_apply(da.edge(), cdd_neg(db.edge()), CDD_AND))
                              : cdd(cdd_neg(cdd_apply(cdd_neg(da.edge()), cdd_neg(db.edge()), CDD_AND)));
        std::vector<UnpackedRegion*> zones = Region::fromCDD(both);
        for (UnpackedRegion* z : zones) z->close();
        for (const Point& p : oracle::wideGrid(3)) {
            bool expected = difference ? oracle::contains(*a, p) && !oracle::contains(*b, p)
                                       : oracle::contains(*a, p) || oracle::contains(*b, p);
            bool found = false;
            for (UnpackedRegion* z : zones) found |= !z->isEmpty() && oracle::contains(*z, p);
            ASSERT_EQ(found, expected) << round;
        }
        for (UnpackedRegion* z : zones) Region::free(z);
    }
    EXPECT_TRUE(Region::fromCDD(cdd(cdd_false)).empty());
}

// Zones whose closed form passes the range: x - y = 2F with y <= 3F implies x <= 5F, and
// x - y = 2F with y >= 3F implies x >= 5F, both beyond what a zone holds. The diagram, and
// the zones read back from it, hold exactly the zone's points: x and y form one class, so
// y's bound stands for x's. Points around the clamped bounds and around y's.
TEST_F(RegionTest, DiagramsOfClampedZonesKeepTheirBounds) {
    const int32_t f = 1 << 28;
    struct Case {
        const char* what;
        bool upper;
    };
    for (const Case& c : {Case{"y <= 3F", true}, Case{"y >= 3F", false}}) {
        SCOPED_TRACE(c.what);
        OutOfRangeBounds::beginScope();
        ZonePtr z(UnpackedRegion::create(3, true));
        z->tighten(1, 2, 2 * f, false);
        z->tighten(2, 1, -2 * f, false);
        if (c.upper) z->tighten(2, 0, 3 * f, false);
        else z->tighten(0, 2, -3 * f, false);
        z->close();
        ASSERT_TRUE(OutOfRangeBounds::clamped);
        cdd d = z->asCDD();
        std::vector<UnpackedRegion*> zones = Region::fromCDD(d);
        for (UnpackedRegion* part : zones) part->close();
        int inside = 0;
        for (int64_t y : {int64_t(3) * f - 1, int64_t(3) * f, int64_t(3) * f + 1}) {
            for (int64_t dx : {int64_t(-1), int64_t(0), int64_t(1)}) {
                const int64_t x = y + 2 * f + dx;
                const bool expected = dx == 0 && (c.upper ? y <= 3 * f : y >= 3 * f);
                inside += expected;
                const int64_t v[3] = {0, x, y};
                auto holds = [&](const UnpackedRegion& r) {
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j) {
                            const int32_t raw = r.get(i, j);
                            if (i == j || raw == kNoBound) continue;
                            const int64_t diff = v[i] - v[j], k = rawConstant(raw);
                            if (rawIsStrict(raw) ? diff >= k : diff > k) return false;
                        }
                    return true;
                };
                EXPECT_EQ(holds(*z), expected) << x << " " << y;
                bool found = false;
                for (UnpackedRegion* part : zones) found |= !part->isEmpty() && holds(*part);
                EXPECT_EQ(found, expected) << "diagram " << x << " " << y;
            }
        }
        EXPECT_EQ(inside, 2);
        for (UnpackedRegion* part : zones) Region::free(part);
    }
    OutOfRangeBounds::beginScope();
}

// One zone per path to true, depth first with the intervals in order: the path's
// intervals on a fresh zone, not closed, empty when no valuation takes the path.
TEST_F(RegionTest, DiagramZonesAreThePathsInOrder) {
    // 1 <= x <= 2 or 4 < x, and for x > 4 also y - x < 1.
    cdd low = cdd_clock_interval(1, 0, dbm_raw_lt(1), dbm_raw_le(2));
    cdd high = cdd_apply(cdd_clock_interval(1, 0, dbm_raw_le(4), CDD_NO_UPPER),
                         cdd_constraint(2, 1, dbm_raw_lt(1)), CDD_AND);
    cdd both = cdd_neg(cdd_apply(cdd_neg(low.edge()), cdd_neg(high.edge()), CDD_AND));
    std::vector<UnpackedRegion*> zones = Region::fromCDD(both);
    ASSERT_EQ(zones.size(), 2u);
    ZonePtr fresh(UnpackedRegion::create(3, true));
    Matrix first = oracle::matrixOf(*fresh), second = first;
    first[1 * 3 + 0] = dbm_raw_le(2);
    first[0 * 3 + 1] = dbm_raw_le(-1);
    second[0 * 3 + 1] = dbm_raw_lt(-4);
    second[2 * 3 + 1] = dbm_raw_lt(1);
    EXPECT_EQ(oracle::matrixOf(*zones[0]), first);
    EXPECT_EQ(oracle::matrixOf(*zones[1]), second);
    EXPECT_TRUE(zones[0]->isTouched());
    for (UnpackedRegion* z : zones) Region::free(z);

    // x <= 1 and y >= 3 and x - y >= 0: kept by the diagram, empty once closed.
    cdd never = cdd_apply(cdd_apply(cdd_constraint(1, 0, dbm_raw_le(1)), cdd_constraint(0, 2, dbm_raw_le(-3)),
                                    CDD_AND),
                          cdd_constraint(2, 1, dbm_raw_le(0)), CDD_AND);
    zones = Region::fromCDD(never);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_FALSE(zones[0]->isEmpty());
    zones[0]->close();
    EXPECT_TRUE(zones[0]->isEmpty());
    Region::free(zones[0]);

    zones = Region::fromCDD(cdd(cdd_true));
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(oracle::matrixOf(*zones[0]), oracle::matrixOf(*fresh));
    Region::free(zones[0]);
}

TEST_F(RegionTest, PackedZonesHaveNoDiagram) {
    ZonePtr z(UnpackedRegion::create(3, true));
    PackedPtr p(z->pack());
    try {
        p->asCDD();
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& b) {
        EXPECT_STREQ(b.what(), "NI: virtual cdd PackedRegion::asCDD() const");
    }
}

}  // namespace
