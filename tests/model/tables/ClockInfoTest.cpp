/*
 * Tests the clock table: clocks are numbered from 0 in the order added, names are copied, removal
 * is unimplemented, and the tau index is kept apart from the clock list.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "model/base/Bug.h"
#include "model/tables/ClockInfo.h"

namespace {

TEST(ClockInfoTest, ClocksAreNumberedInOrder) {
    ClockInfo::clear();
    EXPECT_EQ(ClockInfo::addClock("t(0)"), 0);
    EXPECT_EQ(ClockInfo::addClock("x"), 1);
    std::string name = "y";
    EXPECT_EQ(ClockInfo::addClock(name.c_str()), 2);
    // Changing the source string afterwards must not change the stored name.
    name = "changed";  // the table keeps its own copy
    EXPECT_EQ(ClockInfo::size(), 3);
    EXPECT_STREQ(ClockInfo::getName(2), "y");
    EXPECT_EQ(ClockInfo::getId(2), 2);

    std::ostringstream out;
    ClockInfo::print(out);
    EXPECT_EQ(out.str(), "ClockInfo:\n  Clock #0  t(0) (0)\n  Clock #1  x (1)\n  Clock #2  y (2)\n");

    // removeClock throws a Bug whose message is "NI: " followed by the function's signature.
    try {
        ClockInfo::removeClock(1);
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& b) {
        EXPECT_STREQ(b.what(), "NI: static void ClockInfo::removeClock(int)");
    }

    ClockInfo::clear();
    EXPECT_EQ(ClockInfo::size(), 0);
    EXPECT_EQ(ClockInfo::addClock("t(0)"), 0);
    ClockInfo::clear();
}

TEST(ClockInfoTest, TauIndexIsSeparate) {
    // This relies on every earlier test leaving the tau index at -1, as this test does at its end.
    EXPECT_EQ(ClockInfo::getTauIndex(), -1);
    ClockInfo::setTauIndex(4);
    ClockInfo::clear();
    // clear leaves the tau index as it was.
    EXPECT_EQ(ClockInfo::getTauIndex(), 4);  // the loaded model resets it, not clear
    ClockInfo::setTauIndex(-1);
}

}  // namespace
