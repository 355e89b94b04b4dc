/*
 * Tests the server option record and the parser for "name value" option lines. The record returned
 * by serverOptions() is shared process-wide, so SetUp and TearDown reset it to a default Options
 * and no test sees another's settings. The tests cover the defaults and the values that accepted
 * lines store. Refused lines must throw ProtocolError with a fixed message and leave the value
 * unchanged. Option names are looked up exactly, for a given length.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/Options.h"
#include "server/ProtocolError.h"

namespace {

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { serverOptions() = Options(); }
    void TearDown() override { serverOptions() = Options(); }
};

TEST_F(OptionsTest, InitialRecord) {
    const ModelCheckerOptions& r = serverOptions().record;
    EXPECT_EQ(r.representation, 1);
    EXPECT_EQ(r.order, 0);
    EXPECT_EQ(r.trace, 0);
    EXPECT_EQ(r.exactRelation, 1);
    EXPECT_EQ(r.reduction, 1);
    EXPECT_EQ(r.hashTableSize, 65536);
    EXPECT_EQ(r.bitStateTableSize, 16384);
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(serverOptions().zoneFormat, 1);
    EXPECT_FALSE(serverOptions().normalise);
    EXPECT_FALSE(serverOptions().storeFlag);
}

// Each line applied to a fresh record, then one field read back.
TEST_F(OptionsTest, ValuesFromLines) {
    // In each case only one member pointer is set: plain selects an int field of Options, word a
    // field of the model checker record.
    struct Case {
        const char* line;
        int Options::*plain;
        int32_t ModelCheckerOptions::*word;
        int expected;
    } cases[] = {
        {"order 1", nullptr, &ModelCheckerOptions::order, 1},
        {"order 2", nullptr, &ModelCheckerOptions::order, 0},
        {"order x", nullptr, &ModelCheckerOptions::order, 0},
        {"order    1", nullptr, &ModelCheckerOptions::order, 1},
        {"reduction 0", nullptr, &ModelCheckerOptions::reduction, 0},
        {"reduction 2abc", nullptr, &ModelCheckerOptions::reduction, 2},
        {"representation 3", nullptr, &ModelCheckerOptions::representation, 3},
        {"trace 2", nullptr, &ModelCheckerOptions::trace, 2},
        {"reuse True", nullptr, &ModelCheckerOptions::flags, 0x100},
        {"reuse 1", nullptr, &ModelCheckerOptions::flags, 0x100},
        {"reuse F", nullptr, &ModelCheckerOptions::flags, 0},
        {"zoneFormat 0", &Options::zoneFormat, nullptr, 0},
        {"verbose 1", nullptr, &ModelCheckerOptions::flags, 0},
    };
    for (const Case& c : cases) {
        // The record is reset for every case as well, because SetUp runs only once for the whole
        // loop.
        serverOptions() = Options();
        applyOptionLine(c.line);
        int got = c.plain ? serverOptions().*c.plain : serverOptions().record.*c.word;
        EXPECT_EQ(got, c.expected) << c.line;
    }
    // These two options are bool fields, which the int member pointers in Case cannot reach, so
    // they are checked on their own.
    applyOptionLine("normalise T");
    EXPECT_TRUE(serverOptions().normalise);
    applyOptionLine("storeFlag 1");
    EXPECT_TRUE(serverOptions().storeFlag);
}

TEST_F(OptionsTest, RefusedLinesKeepTheValue) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"reduction 5", "Invalid reduction"},
        {"reduction -1", "Invalid reduction"},
        {"trace 4", "Invalid setting for trace option"},
        {"zoneFormat 2", "Invalid zone format"},
        {"representation 4", "Invalid representation"},
        {"representation -1", "Invalid representation"},
        {"reuse yes", "Protocol violation: T, F, 0 or 1 expected"},
        {"trace x", "Bad integer value"},
        {"trace", "Syntax error"},
        {"trace    ", "Syntax error"},
        // The syntax test comes before the name lookup.
        {"verbose", "Syntax error"},
    };
    for (const Case& c : cases) {
        serverOptions() = Options();
        try {
            applyOptionLine(c.line);
            // This is reached only if the line was accepted instead of throwing.
            ADD_FAILURE() << c.line;
        } catch (const ProtocolError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.line;
        }
        // After any refused line, all four of these fields must still hold their defaults.
        EXPECT_EQ(serverOptions().record.reduction, 1);
        EXPECT_EQ(serverOptions().record.trace, 0);
        EXPECT_EQ(serverOptions().zoneFormat, 1);
        EXPECT_EQ(serverOptions().record.representation, 1);
    }
}

TEST_F(OptionsTest, UnchangedValueSkipsTheRangeTest) {
    // Setting the current value is never range-tested, so only a change can fail.
    applyOptionLine("reduction 1");
    EXPECT_EQ(serverOptions().record.reduction, 1);
}

TEST_F(OptionsTest, LookupIsExact) {
    EXPECT_NE(lookupOption("zoneFormat", 10), nullptr);
    EXPECT_EQ(lookupOption("zoneformat", 10), nullptr);
    // Only the first 4 characters, "trac", are compared, so a prefix of a name is not found, and
    // "orders" does not match "order".
    EXPECT_EQ(lookupOption("trace", 4), nullptr);
    EXPECT_EQ(lookupOption("orders", 6), nullptr);
}

}  // namespace
