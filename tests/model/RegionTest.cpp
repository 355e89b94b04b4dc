/*
 * Checks conversions of UnpackedRegion zones to and from the matrix module's _dbm_ records and to
 * and from cdd diagrams. The oracle module supplies random non-empty zones, point grids and a
 * membership test. Each test starts with a fresh clock table of three clocks, the reference clock
 * first, a cdd package set up for three clocks, and one record of dimension 3. TearDown releases
 * all of these in reverse order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <vector>

#include "constraints/Cdd.h"
#include "constraints/Dbm.h"
#include "model/Bug.h"
#include "model/ClockInfo.h"
#include "model/PackedRegion.h"
#include "model/UnpackedRegion.h"
#include "tests/model/ZoneOracle.h"

using oracle::Matrix;
using oracle::Point;

namespace {

// Lets unique_ptr release zones through Region::free instead of delete, including when an
// assertion returns early.
struct ZoneDeleter {
    void operator()(Region* r) const { Region::free(r); }
};
using ZonePtr = std::unique_ptr<UnpackedRegion, ZoneDeleter>;

// Conversions between zones, _dbm_ records and diagrams.
class RegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClockInfo::clear();
        for (const char* name : {"t(0)", "x", "y"}) ClockInfo::addClock(name);
        // The cdd package must have started before clocks are added to it; a fatal failure here
        // skips the test body.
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
    // Writes -1 into entry (0, 1), the lower bound x >= 1, and leaves entry (1, 0) at the zone's
    // own no bound.
    z->tighten(0, 1, -1, false);  // x >= 1, no upper bound
    z->close();
    dbm_init(record);
    EXPECT_EQ(z->asDBM(record), record);
    // The zone's kNoBound appears in the record as INT32_MAX, while finite entries keep their
    // value.
    EXPECT_EQ(dbm_get_raw(record, 1, 0), INT32_MAX);
    EXPECT_EQ(dbm_get_raw(record, 0, 1), -1);
    EXPECT_EQ(dbm_get_raw(record, 1, 1), 1);

    ZonePtr back(UnpackedRegion::create(3, false));
    back->fromDBM(record);
    EXPECT_EQ(back->get(1, 0), kNoBound);
    // fromDBM leaves the zone marked touched and unclosed, so it is closed before the matrices are
    // compared.
    EXPECT_TRUE(back->isTouched());  // marked, not closed
    back->close();
    EXPECT_EQ(oracle::matrixOf(*back), oracle::matrixOf(*z));

    // The record's no bound everywhere, the diagonal included, becomes the zone's.
    dbm_unconstrained(record);
    back->fromDBM(record);
    // The nine entries are every entry of the 3 by 3 matrix, diagonal included.
    for (int e = 0; e < 9; ++e) EXPECT_EQ(back->getBounds()[e], kNoBound) << e;
}

TEST_F(RegionTest, RecordsAgreeWithTheMatrixModule) {
    // Runs 200 random zones whose constraint count cycles through 1 to 5. Every entry must equal
    // the record's raw value, with kNoBound mapped to INT32_MAX.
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
        ASSERT_EQ(back->relation(*z), 4);
    }
}

TEST_F(RegionTest, DiagramsRoundTrip) {
    for (int round = 0; round < 60; ++round) {
        ZonePtr a(oracle::randomNonEmptyZone(rng, 3, 1 + round % 5));
        ZonePtr b(oracle::randomNonEmptyZone(rng, 3, 1 + round % 5));
        cdd da = a->asCDD();
        cdd db = b->asCDD();
        // By De Morgan, not(not a and not b) is a or b, built from negation and conjunction alone.
        cdd both = cdd_neg(cdd_apply(cdd_neg(da.edge()), cdd_neg(db.edge()), CDD_AND));
        std::vector<UnpackedRegion*> zones = Region::fromCDD(both);
        ASSERT_FALSE(zones.empty());
        for (UnpackedRegion* z : zones) {
            z->close();
            ASSERT_FALSE(z->isEmpty());
        }
        // Every grid point must lie in some returned zone exactly when it lies in a or in b.
        for (const Point& p : oracle::wideGrid(3)) {
            bool expected = oracle::contains(*a, p) || oracle::contains(*b, p);
            bool found = false;
            for (UnpackedRegion* z : zones) found |= oracle::contains(*z, p);
            ASSERT_EQ(found, expected) << round;
        }
        // fromCDD hands back raw pointers that the caller frees.
        for (UnpackedRegion* z : zones) Region::free(z);
    }
    // The false diagram yields no zones at all.
    EXPECT_TRUE(Region::fromCDD(cdd(cdd_false)).empty());
}

TEST_F(RegionTest, PackedZonesHaveNoDiagram) {
    ZonePtr z(UnpackedRegion::create(3, true));
    std::unique_ptr<PackedRegion, ZoneDeleter> p(z->pack());
    try {
        p->asCDD();
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& b) {
        // A packed zone refuses asCDD by throwing Bug with this exact text.
        EXPECT_STREQ(b.what(), "NI: virtual cdd PackedRegion::asCDD() const");
    }
}

}  // namespace
