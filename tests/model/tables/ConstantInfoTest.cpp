/*
 * Tests the constant table: values are stored in order of addition and read back by index.
 */
#include <gtest/gtest.h>

#include "model/tables/ConstantInfo.h"

namespace {

TEST(ConstantInfoTest, ValuesByIndex) {
    ConstantInfo::clear();
    EXPECT_EQ(ConstantInfo::add(7), 0);
    const int32_t more[] = {1, -2, 3};
    // addRange returns the index of the first value it stores.
    EXPECT_EQ(ConstantInfo::addRange(more, 3), 1);
    // The three values take indices 1 to 3, so the next one lands at 4.
    EXPECT_EQ(ConstantInfo::add(9), 4);
    EXPECT_EQ(ConstantInfo::size(), 5);
    EXPECT_EQ(ConstantInfo::get(2), -2);
    EXPECT_EQ(ConstantInfo::get(4), 9);
    ConstantInfo::clear();
    EXPECT_EQ(ConstantInfo::size(), 0);
}

}  // namespace
