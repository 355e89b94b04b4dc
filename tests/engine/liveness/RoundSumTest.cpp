/*
 * Checks when a RoundSum reports runsOut, given the constant assignments of a round and the zone
 * the round is left in. The helper sum fills one RoundSum in a fixed order: clear to the clock
 * dimension, one assignConstant per step, then a closed ScratchZone built from the listed bounds
 * and passed to addZone. The fixture clears the global ClockInfo and sets the tau index to -1 for
 * each test, restoring the saved index afterwards. The tests then cover single rounds, rounds put
 * together from parts and compared against other rounds, and the effect of the tau clock.
 */
#include "engine/liveness/RoundSum.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/tables/ClockInfo.h"
#include "model/zones/RawBound.h"
#include "model/zones/ScratchZone.h"
#include "model/zones/UnpackedRegion.h"

namespace {

// A bound of -1 on either side means that side is left open. Strictness applies only to the lower
// side, because the upper side is always set non-strict.
struct Bound {
    int clock;
    int64_t lower;  // -1: none
    bool strict;
    int64_t upper;  // -1: none
};

struct Assignment {
    int clock;
    int64_t value;
};

// A round's sum from its assignments and one zone it is left in.
void sum(RoundSum& round, int dimension, const std::vector<Assignment>& steps, const std::vector<Bound>& zone) {
    // Clearing first lets one RoundSum be filled again and again. The test of other rounds refills
    // `others` three times, and no earlier steps may carry over.
    round.clear(static_cast<std::size_t>(dimension));
    for (const Assignment& a : steps) round.assignConstant(static_cast<std::size_t>(a.clock), a.value);
    ScratchZone z(dimension, true);
    for (const Bound& b : zone) {
        // The lower bound goes in row 0, column clock, negated. For example, {1, 2, false, -1}
        // sets 0 - x1 <= 2 as -2, which is x1 >= 2, and skips the upper side.
        if (b.lower >= 0) z->set(0, b.clock, rawBound(static_cast<int32_t>(-b.lower), b.strict));
        if (b.upper >= 0) z->set(b.clock, 0, rawBound(static_cast<int32_t>(b.upper), false));
    }
    z->close();
    round.addZone(z.get());
}

class RoundSumTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClockInfo::clear();
        // Saved because the tau index is global, and TearDown puts it back for tests outside this
        // fixture.
        tau = ClockInfo::getTauIndex();
        // With -1, no clock is treated as the elapsed-time clock, so every bounded clock counts.
        ClockInfo::setTauIndex(-1);
    }
    void TearDown() override { ClockInfo::setTauIndex(tau); }
    int tau = -1;
};

TEST_F(RoundSumTest, RefutesOnlyWithATimeUnitPerRoundAndAnUnassignedBoundedClock) {
    struct Case {
        const char* name;
        int dimension;
        std::vector<Assignment> steps;
        std::vector<Bound> zone;
        bool runsOut;
    };
    // A width of 70 places clocks 66 and 69 beyond 64.
    const int kWide = 70;
    const Case cases[] = {
        {"x1 := 1, left at x1 >= 2, x2 <= 8", 3, {{1, 1}}, {{1, 2, false, -1}, {2, -1, false, 8}}, true},
        {"left at x1 > 1 only", 3, {{1, 1}}, {{1, 1, true, -1}, {2, -1, false, 8}}, false},
        {"x1 := 1 and x1 := 2", 3, {{1, 1}, {1, 2}}, {{1, 2, false, -1}, {2, -1, false, 8}}, false},
        {"the bounded clock is assigned too", 3, {{1, 1}, {2, 0}}, {{1, 2, false, -1}, {2, -1, false, 8}}, false},
        {"no clock bounded but the one assigned", 3, {{1, 1}}, {{1, 2, false, 3}}, false},
        {"nothing assigned", 3, {}, {{1, 2, false, -1}, {2, -1, false, 8}}, false},
        // Values a float would round: 20000001 is no float.
        {"a reset beyond 2^24", 3, {{1, 20000000}}, {{1, 20000001, false, -1}, {2, -1, false, 8}}, true},
        {"left one below a reset beyond 2^24", 3, {{1, 20000001}}, {{1, 20000001, false, -1}, {2, -1, false, 8}},
         false},
        {"clocks beyond 64", kWide, {{66, 1}}, {{66, 2, false, -1}, {69, -1, false, 8}}, true},
        {"beyond 64, bounded clock assigned", kWide, {{66, 1}, {69, 0}}, {{66, 2, false, -1}, {69, -1, false, 8}},
         false},
    };
    // Each case gets a fresh RoundSum. Whatever the case expects, runsOut must be false once the
    // round is marked untold.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundSum round;
        sum(round, c.dimension, c.steps, c.zone);
        EXPECT_EQ(round.runsOut(), c.runsOut);
        round.markUntold();
        EXPECT_FALSE(round.runsOut());
    }
}

// A sum made of parts (steps of one node, the zone of another) answers as the sum of all
// at once; assignments of other rounds count for the bounded clock and for r.
TEST_F(RoundSumTest, PartsAddUpAndOtherRoundsCount) {
    // whole holds everything at once; steps and zone hold one half each, and neither half alone
    // runs out.
    RoundSum whole, steps, zone, round;
    sum(whole, 3, {{1, 1}}, {{1, 2, false, -1}, {2, -1, false, 8}});
    sum(steps, 3, {{1, 1}}, {});
    sum(zone, 3, {}, {{1, 2, false, -1}, {2, -1, false, 8}});
    EXPECT_FALSE(steps.runsOut());
    EXPECT_FALSE(zone.runsOut());
    round.assign(steps);
    round.add(zone);
    EXPECT_EQ(round.runsOut(), whole.runsOut());
    EXPECT_TRUE(round.runsOut());

    // The other rounds are refilled three times. Assigning clock 1 the value 1, as round does,
    // still runs out. Assigning it 5, or assigning the bounded clock 2, does not. An untold other
    // round never lets it run out.
    RoundSum others;
    sum(others, 3, {{1, 1}}, {});
    EXPECT_TRUE(round.runsOutWithin(others));
    sum(others, 3, {{1, 5}}, {});
    EXPECT_FALSE(round.runsOutWithin(others));
    sum(others, 3, {{2, 0}}, {});
    EXPECT_FALSE(round.runsOutWithin(others));
    others.clear(3);
    others.markUntold();
    EXPECT_FALSE(round.runsOutWithin(others));
}

// The reference clock and the elapsed-time clock measure no round.
TEST_F(RoundSumTest, ElapsedTimeBoundsNoRound) {
    // Making x2 the tau clock removes the only unassigned bounded clock, x2 <= 8. Setting the
    // index back afterwards makes the same, unchanged round run out, so the tau index is read when
    // runsOut is asked, not when the round is summed.
    ClockInfo::setTauIndex(2);
    RoundSum round;
    sum(round, 3, {{1, 1}}, {{1, 2, false, -1}, {2, -1, false, 8}});
    EXPECT_FALSE(round.runsOut());
    ClockInfo::setTauIndex(-1);
    EXPECT_TRUE(round.runsOut());
}

}  // namespace
