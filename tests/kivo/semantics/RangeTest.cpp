/*
 * Tests range_t, an inclusive interval of 32-bit integers with join, intersect and containment. A
 * default range is empty, with lower at intMax and upper at intMin, so joining it with another
 * range leaves that range unchanged. Any range whose lower bound exceeds its upper bound counts as
 * empty.
 */
#include "kivo/semantics/Range.h"

#include <gtest/gtest.h>

#include <limits>

namespace KIVO {
namespace {

TEST(RangeTest, EmptyRangeIsTheUnitOfJoin) {
    range_t empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.lower, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(empty.upper, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(empty.join(range_t(2, 5)), range_t(2, 5));
    EXPECT_EQ(range_t(2, 5).join(empty), range_t(2, 5));
    EXPECT_TRUE(empty.intersect(range_t(2, 5)).isEmpty());
    EXPECT_EQ(range_t(7), range_t(7, 7));
    EXPECT_FALSE(range_t(7).isEmpty());
    EXPECT_TRUE(range_t(1, 0).isEmpty());
}

TEST(RangeTest, Operations) {
    struct Row {
        range_t a, b, join, meet;
    } rows[] = {
        {{0, 10}, {3, 4}, {0, 10}, {3, 4}},
        {{0, 10}, {5, 11}, {0, 11}, {5, 10}},
        {{-5, -1}, {1, 5}, {-5, 5}, {1, -1}},
        {{std::numeric_limits<int32_t>::min(), 0},
         {0, std::numeric_limits<int32_t>::max()},
         {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
         {0, 0}},
    };
    // Each row is checked in both orders, so join and intersect must be symmetric. Disjoint ranges
    // meet as {1, -1}, whose raw bounds are compared as they stand.
    for (const Row& r : rows) {
        EXPECT_EQ(r.a.join(r.b), r.join);
        EXPECT_EQ(r.b.join(r.a), r.join);
        EXPECT_EQ(r.a.intersect(r.b), r.meet);
        EXPECT_EQ(r.b.intersect(r.a), r.meet);
    }
    // That reversed result counts as empty.
    EXPECT_TRUE(range_t(-5, -1).intersect(range_t(1, 5)).isEmpty());
}

TEST(RangeTest, Contains) {
    range_t r(0, 10);
    EXPECT_TRUE(r.contains(range_t(0, 10)));
    EXPECT_TRUE(r.contains(range_t(3, 4)));
    EXPECT_FALSE(r.contains(range_t(-1, 5)));
    EXPECT_FALSE(r.contains(range_t(5, 11)));
    // Both ends are included: 0 and 10 are contained, while -1 and 11 are not.
    EXPECT_TRUE(r.contains(0));
    EXPECT_TRUE(r.contains(10));
    EXPECT_FALSE(r.contains(-1));
    EXPECT_FALSE(r.contains(11));
    EXPECT_NE(range_t(0, 1), range_t(0, 2));
}

} // namespace
} // namespace KIVO
