/*
 * Tests the channel table: ids start at 1 and follow the order of add, and clear resets the
 * numbering.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "model/tables/ChannelInfo.h"

namespace {

TEST(ChannelInfoTest, IdsStartAtOne) {
    ChannelInfo::clear();
    EXPECT_EQ(ChannelInfo::add(false, false, "a"), 1);
    EXPECT_EQ(ChannelInfo::add(true, true, "b"), 2);
    EXPECT_EQ(ChannelInfo::size(), 2);
    EXPECT_EQ(ChannelInfo::get(2).name, "b");
    EXPECT_TRUE(ChannelInfo::get(2).urgent);
    EXPECT_TRUE(ChannelInfo::get(2).broadcast);
    EXPECT_FALSE(ChannelInfo::get(1).urgent);

    std::ostringstream out;
    ChannelInfo::print(out);
    // Each channel prints as its name, one of its flags and its id, and the output ends with a
    // two-space indent after the last newline.
    EXPECT_EQ(out.str(), "Number of channels: 2\n  a (false, 1)\n  b (true, 2)\n  ");

    ChannelInfo::clear();
    // After clear, the next channel gets id 1 again.
    EXPECT_EQ(ChannelInfo::add(false, false, "c"), 1);
    ChannelInfo::clear();
}

}  // namespace
