/*
 * Tests ChannelSet, which records send and receive flags per channel id in words of 32 ids. Ids
 * start at 1, and id 0 is ignored. complements() is checked through a table of single-id cases
 * covering both words of a 40-channel set. Further tests cover trim, word counts, clearing, ids
 * outside the sized words and sets of different word counts.
 */
#include <gtest/gtest.h>

#include "model/runtime/ChannelSet.h"

namespace {

enum Side { kNone, kSend, kReceive };

// Sets at most one flag; kNone leaves the set empty, which gives the table its all-empty row.
ChannelSet with(int channels, Side side, int k) {
    ChannelSet s(channels);
    if (side == kSend) s.setSend(k);
    if (side == kReceive) s.setReceive(k);
    return s;
}

TEST(ChannelSetTest, ComplementsTable) {
    struct Case {
        int channels;
        Side a;
        int ka;
        Side b;
        int kb;
        bool expected;
    };
    // complements holds only when one set sends and the other receives on the same id. Id 33
    // checks the second of two words for 40 channels, and id 64 the last bit of a 64-channel set.
    const Case cases[] = {
        {3, kSend, 3, kReceive, 3, true},     {3, kReceive, 3, kSend, 3, true},
        {3, kSend, 3, kSend, 3, false},       {3, kReceive, 3, kReceive, 3, false},
        {3, kSend, 2, kReceive, 3, false},    {3, kNone, 1, kNone, 1, false},
        {40, kSend, 33, kReceive, 33, true},  // second word
        {40, kSend, 32, kReceive, 33, false}, {64, kReceive, 64, kSend, 64, true},
    };
    for (const Case& c : cases) {
        ChannelSet a = with(c.channels, c.a, c.ka), b = with(c.channels, c.b, c.kb);
        EXPECT_EQ(ChannelSet::complements(a, b), c.expected)
            << c.channels << " channels, ids " << c.ka << "/" << c.kb;
    }
}

// Trimming keeps every id held; a trimmed set still meets a longer one on those ids.
TEST(ChannelSetTest, TrimKeepsTheWordsUpToTheLastIdHeld) {
    ChannelSet s(100);
    s.trim();
    // A set with no ids held trims to zero words.
    EXPECT_EQ(s.wordCount(), 0);
    ChannelSet a(100), b(100);
    a.setSend(40);
    a.setReceive(3);
    b.setReceive(40);
    a.trim();
    // The highest id held is 40, in the second word, so two words remain.
    EXPECT_EQ(a.wordCount(), 2);
    EXPECT_TRUE(a.hasSend(40));
    EXPECT_TRUE(a.hasReceive(3));
    EXPECT_TRUE(ChannelSet::complements(a, b));
    EXPECT_TRUE(ChannelSet::complements(b, a));
    // s has no words left, so nothing can be matched against it.
    EXPECT_FALSE(ChannelSet::complements(a, s));
}

TEST(ChannelSetTest, SizesClearsAndIgnoresIdsOutsideTheTable) {
    EXPECT_EQ(ChannelSet(0).wordCount(), 0);
    // 32 ids fit one word, and 33 need a second.
    EXPECT_EQ(ChannelSet(32).wordCount(), 1);
    EXPECT_EQ(ChannelSet(33).wordCount(), 2);

    ChannelSet s(33);
    EXPECT_TRUE(s.isEmpty());
    s.setSend(33);
    s.setReceive(1);
    EXPECT_TRUE(s.hasSend(33));
    EXPECT_TRUE(s.hasReceive(1));
    EXPECT_FALSE(s.hasSend(1));
    s.clearSend(33);
    s.clearReceive(1);
    EXPECT_TRUE(s.isEmpty());

    // Ids 0, negative or beyond the sized words change nothing.
    s.setSend(0);
    s.setSend(-4);
    s.setReceive(65);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.hasReceive(65));

    // Sets of different sizes compare over the common words.
    ChannelSet small(1), large(64);
    small.setSend(1);
    large.setReceive(1);
    large.setReceive(64);
    // small has one word and large two, so only the first word is compared. There send 1 meets
    // receive 1, in either argument order.
    EXPECT_TRUE(ChannelSet::complements(small, large));
    EXPECT_TRUE(ChannelSet::complements(large, small));
}

}  // namespace
