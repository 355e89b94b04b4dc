#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kivo/semantics/ErrorHandler.h"
#include "model/base/Bug.h"
#include "model/zones/RawBound.h"
#include "server/EndOfInput.h"
#include "server/InputReader.h"
#include "server/Protocol.h"
#include "server/ProtocolError.h"
#include "tests/model/runtime/ModelFixture.h"
#include "tests/model/states/CountingAllocator.h"

namespace {

using namespace fixture;

// Two processes (3 and 2 locations; P has two edges, Q one), clocks x and y after the
// reference clock, variables a and b.
class ProtocolTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ClockInfo::addClock("t(0)");
        ClockInfo::addClock("x");
        ClockInfo::addClock("y");
        IntegerInfo::addVariable("a", -10, 10, 0);
        IntegerInfo::addVariable("b", 0, 5, 3);
        model = system({process("P", 3, {edge(0, 1), edge(1, 2)}), process("Q", 2, {edge(0, 1)})});
        allocator = Ref<CountingAllocator>(new CountingAllocator(std::size_t(model->stateSize())));
    }

    GlobalState* read(const std::string& text) {
        std::istringstream in(text);
        InputReader reader(in);
        return readState(reader, *model, *allocator);
    }

    std::string readError(const std::string& text) {
        try {
            read(text);
        } catch (const ProtocolError& e) {
            return e.what();
        }
        return "no error";
    }

    std::string print(const GlobalState* state, int format) {
        std::ostringstream out;
        printState(out, state, format);
        return out.str();
    }

    // Reading either form of s back gives the same zone.
    void expectRoundTrip(const GlobalState* s) {
        for (int format : {0, 1}) {
            GlobalState* back = read(print(s, format));
            EXPECT_EQ(back->getZone()->relation(*s->getZone()), Zone::Equal) << "format " << format;
            allocator->deallocate(back);
        }
    }

    Ref<System> model;
    Ref<CountingAllocator> allocator;
};

TEST_F(ProtocolTest, StateBlockRoundTripsInBothFormats) {
    // x <= 5 (b 10), y < 5 (b 11), x - y <= 2, values -3 and 4.
    const std::string block = "2\n1\n.\n1\n0\n10\n.\n2\n0\n11\n.\n1\n2\n4\n.\n.\n-3\n4\n.\n";
    GlobalState* s = read(block);
    EXPECT_EQ(s->location(0), 2);
    EXPECT_EQ(s->location(1), 1);
    EXPECT_EQ(s->getUnpackedZone()->get(1, 0), 11);  // x <= 5
    EXPECT_EQ(s->getUnpackedZone()->get(2, 0), 10);  // y < 5
    EXPECT_EQ(s->getValuation()->values()[0], -3);
    EXPECT_EQ(s->getValuation()->values()[1], 4);

    // The minimal form of this zone is the three constraints sent, in row-major order.
    EXPECT_EQ(print(s, 1), "2\n1\n.\n1\n0\n10\n.\n1\n2\n4\n.\n2\n0\n11\n.\n.\n-3\n4\n.\n");

    // Format 0 writes every bound, diagonals and the lower bounds of row 0 included.
    std::string all = print(s, 0);
    EXPECT_NE(all.find("\n0\n0\n0\n.\n"), std::string::npos);
    EXPECT_NE(all.find("\n1\n1\n0\n.\n"), std::string::npos);
    EXPECT_NE(all.find("\n2\n2\n0\n.\n"), std::string::npos);
    EXPECT_NE(all.find("\n0\n1\n0\n.\n"), std::string::npos);

    expectRoundTrip(s);
    allocator->deallocate(s);
    EXPECT_EQ(allocator->live, 0);
}

TEST_F(ProtocolTest, RandomZonesSurvivePrintAndReadInBothFormats) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> clock(0, 2), bound(-8, 16), count(0, 5);
    int nonEmpty = 0;
    for (int round = 0; round < 300; ++round) {
        std::string block = "0\n0\n.\n";
        for (int k = count(rng); k > 0; --k) {
            int i = clock(rng), j = clock(rng);
            if (i == j) continue;
            block += std::to_string(i) + "\n" + std::to_string(j) + "\n" + std::to_string(bound(rng)) + "\n.\n";
        }
        block += ".\n0\n0\n.\n";
        GlobalState* s = read(block);
        if (s->getZone()->isEmpty()) {
            allocator->deallocate(s);
            continue;
        }
        ++nonEmpty;
        SCOPED_TRACE(block);
        expectRoundTrip(s);
        allocator->deallocate(s);
    }
    EXPECT_GT(nonEmpty, 50);
    EXPECT_EQ(allocator->live, 0);
}

TEST_F(ProtocolTest, ReadFailuresNameTheProblemAndGiveTheBlockBack) {
    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"3\n0\n.\n.\n0\n0\n.\n", "State inconsistent with current system"},
        {"0\n2\n.\n.\n0\n0\n.\n", "State inconsistent with current system"},
        {"-1\n0\n.\n.\n0\n0\n.\n", "Bad control state"},
        {"x\n0\n.\n.\n0\n0\n.\n", "Bad integer value"},
        {"0\n0\n0\n.\n0\n0\n.\n", "No terminating . after control state"},
        {"0\n0\n.\n3\n0\n1\n.\n.\n0\n0\n.\n", "State inconsistent with current system"},
        {"0\n0\n.\n1\n3\n1\n.\n.\n0\n0\n.\n", "State inconsistent with current system"},
        {"0\n0\n.\n-1\n0\n1\n.\n.\n0\n0\n.\n", "Bad constraint"},
        {"0\n0\n.\n1\n-2\n1\n.\n.\n0\n0\n.\n", "Bad constraint"},
        {"0\n0\n.\n1\n0\n\n.\n.\n0\n0\n.\n", "Bad integer value"},
        {"0\n0\n.\n1\n0\n10\n1\n", "No terminating . after constraint"},
        {"0\n0\n.\n.\n0\nz\n.\n", "Bad integer value"},
        {"0\n0\n.\n.\n0\n0\n0\n", "No terminating . after integer assignment"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readError(c.input), c.message) << c.input;
        EXPECT_EQ(allocator->live, 0) << c.input;
    }
    // The end of input inside a block gives the block back too.
    EXPECT_THROW(read("0\n0\n.\n1\n"), EndOfInput);
    EXPECT_EQ(allocator->live, 0);
}

TEST_F(ProtocolTest, ClientBoundsAreClampedAndEmptyZonesAccepted) {
    // The largest int is exactly "no bound". A loose diagonal stays <= 0, and a lower
    // bound that would let y go negative stays y >= 0, even at 2147483646. None of these
    // raises the overflow flag.
    OutOfRangeBounds::beginScope();
    GlobalState* s = read("0\n0\n.\n2\n0\n2147483647\n.\n1\n1\n40\n.\n"
                          "0\n2\n12\n.\n0\n1\n2147483646\n.\n.\n0\n0\n.\n");
    const UnpackedRegion* z = s->getUnpackedZone();
    EXPECT_EQ(z->get(2, 0), kNoBound);
    EXPECT_EQ(z->get(1, 1), kLessEqualZero);
    EXPECT_EQ(z->get(0, 2), kLessEqualZero);
    EXPECT_EQ(z->get(0, 1), kLessEqualZero);
    EXPECT_FALSE(z->isEmpty());
    EXPECT_FALSE(dbm_overflowed());
    allocator->deallocate(s);

    // 2147483646 has the raw value 0x7fffffff: x <= 1073741823, beyond the range; the
    // smallest int is y >= 2^30, below it. Both are clamped back to the range (no bound,
    // y > 2^30 - 2) after the client's bounds are closed, and noted, not refused.
    OutOfRangeBounds::beginScope();
    s = read("0\n0\n.\n1\n0\n2147483646\n.\n0\n2\n-2147483648\n.\n.\n0\n0\n.\n");
    EXPECT_EQ(s->getUnpackedZone()->get(1, 0), kNoBound);
    EXPECT_EQ(s->getUnpackedZone()->get(0, 2), kSmallestBound);
    EXPECT_FALSE(dbm_overflowed());
    EXPECT_TRUE(OutOfRangeBounds::clamped);
    allocator->deallocate(s);

    // Closed before it is clamped: y >= 2^30 - 1 and y - x < 2^30 - 3 give x > 2, which
    // a clamp of y first (y > 2^30 - 2) would lose.
    OutOfRangeBounds::beginScope();
    s = read("0\n0\n.\n0\n2\n-2147483646\n.\n2\n1\n2147483643\n.\n.\n0\n0\n.\n");
    EXPECT_EQ(s->getUnpackedZone()->get(0, 1), rawBound(-2, true));
    EXPECT_EQ(s->getUnpackedZone()->get(0, 2), kSmallestBound);
    allocator->deallocate(s);
    OutOfRangeBounds::beginScope();

    // x <= 3 and x >= 5: empty, but read.
    s = read("0\n0\n.\n1\n0\n6\n.\n0\n1\n-10\n.\n.\n0\n0\n.\n");
    EXPECT_TRUE(s->getZone()->isEmpty());
    allocator->deallocate(s);
}

// The ends of the int range on a line are bounds like any other: each is read as its own
// bound, which the bound it implies through a second constraint shows after the clamp,
// and the state read survives print and read in both formats.
TEST_F(ProtocolTest, BoundsAtTheEndsOfTheIntsAreReadAsTheyAreAndRoundTrip) {
    const struct {
        const char* what;
        const char* block;
        int i, j;
        int32_t expected;
    } cases[] = {
        // x <= 2^30 - 1 and y - x <= -5 give y <= 2^30 - 6.
        {"2147483646 is x <= 2^30 - 1", "0\n0\n.\n1\n0\n2147483646\n.\n2\n1\n-10\n.\n.\n0\n0\n.\n", 2, 0,
         rawBound((1 << 30) - 6, false)},
        // y >= 2^30 and y - x <= 2^30 - 5 give x >= 5.
        {"the smallest int is y >= 2^30", "0\n0\n.\n0\n2\n-2147483648\n.\n2\n1\n2147483638\n.\n.\n0\n0\n.\n", 0, 1,
         rawBound(-5, false)},
        {"2147483644 is the range's top, x <= 2^30 - 2", "0\n0\n.\n1\n0\n2147483644\n.\n.\n0\n0\n.\n", 1, 0,
         kLargestBound},
        {"2147483647 is no bound", "0\n0\n.\n1\n0\n2147483647\n.\n2\n1\n-10\n.\n.\n0\n0\n.\n", 2, 0, kNoBound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OutOfRangeBounds::beginScope();
        GlobalState* s = read(c.block);
        EXPECT_EQ(s->getUnpackedZone()->get(c.i, c.j), c.expected);
        expectRoundTrip(s);
        allocator->deallocate(s);
    }
    EXPECT_EQ(allocator->live, 0);
}

TEST_F(ProtocolTest, TauIsReadButNeverWrittenAndHiddenValuesStartAtTheirInitialValue) {
    int tau = ClockInfo::addClock("#tau");
    ClockInfo::setTauIndex(tau);
    IntegerInfo::addHiddenVariable("#depth", 0);
    model = system({process("P", 3, {edge(0, 1)}), process("Q", 2, {})});
    allocator = Ref<CountingAllocator>(new CountingAllocator(std::size_t(model->stateSize())));

    GlobalState* s = read("0\n0\n.\n3\n0\n20\n.\n1\n0\n10\n.\n.\n1\n2\n.\n");
    EXPECT_EQ(s->getUnpackedZone()->get(3, 0), 21);
    EXPECT_EQ(s->getValuation()->values()[2], 0);
    for (int format : {0, 1}) {
        std::string text = print(s, format);
        // No constraint group names clock 3.
        EXPECT_EQ(text.find("\n3\n"), std::string::npos) << text;
        EXPECT_NE(text.find("1\n2\n.\n"), std::string::npos) << text;
    }
    allocator->deallocate(s);
}

TEST_F(ProtocolTest, ModelWithoutVariablesHasOnlyTheDotLine) {
    IntegerInfo::clear();
    model = system({process("P", 3, {})});
    allocator = Ref<CountingAllocator>(new CountingAllocator(std::size_t(model->stateSize())));
    GlobalState* s = read("1\n.\n.\n.\n");
    EXPECT_EQ(print(s, 1), "1\n.\n.\n.\n");
    allocator->deallocate(s);
}

TEST_F(ProtocolTest, OnlyZoneFormatsZeroAndOneExist) {
    GlobalState* s = read("0\n0\n.\n.\n0\n0\n.\n");
    std::ostringstream out;
    EXPECT_THROW(printState(out, s, 2), Bug);
    EXPECT_THROW(printState(out, s, -1), Bug);
    allocator->deallocate(s);
}

TEST_F(ProtocolTest, TransitionReferencesAreCheckedAgainstTheModel) {
    auto readRef = [&](const std::string& text) {
        std::istringstream in(text);
        InputReader reader(in);
        return readTransition(reader, *model);
    };
    EXPECT_EQ(readRef("0\n2\n"), model->getProcess(0)->getTransitions()[1].get());
    EXPECT_EQ(readRef("1\n1\n"), model->getProcess(1)->getTransitions()[0].get());
    for (const char* bad : {"2\n1\n", "-1\n1\n", "0\n0\n", "0\n3\n", "1\n2\n", "0\n-5\n"}) {
        try {
            readRef(bad);
            ADD_FAILURE() << bad;
        } catch (const ProtocolError& e) {
            EXPECT_STREQ(e.what(), "Transition inconsistent with current system") << bad;
        }
    }
    EXPECT_THROW(readRef("0\nnext\n"), ProtocolError);
}

TEST_F(ProtocolTest, SuccessorBlockListsItsTransitionsInOrder) {
    model->analyse();
    GlobalState* s = read("1\n0\n.\n.\n0\n3\n.\n");
    const std::vector<const Transition*> list = {model->getProcess(1)->getTransitions()[0].get(),
                                                 model->getProcess(0)->getTransitions()[1].get()};
    std::ostringstream out;
    printSuccessor(out, s, list, 1);
    // The minimal form of "every clock >= 0" has no constraint.
    EXPECT_EQ(out.str(), "1\n0\n.\n.\n0\n3\n.\n1 1\n0 2\n.\n");
    allocator->deallocate(s);
}

TEST(ProtocolErrorsTest, BlocksCarryPathPositionAndFramedMessage) {
    KIVO::error_t guard{3, 5, 3, 9, "/nta/template[1]/transition[2]/label[1]", "syntax error"};
    KIVO::error_t framed{-1, -1, -1, -1, "", "line\nbreak"};
    KIVO::error_t dot{1, 1, 1, 2, "/nta", "."};
    std::ostringstream out;
    printErrors(out, "error", {guard, framed});
    printErrors(out, "warning", {dot});
    EXPECT_EQ(out.str(),
              "error\n/nta/template[1]/transition[2]/label[1]\n3 5 3 9\nsyntax error\n.\n"
              "error\n\n-1 -1 -1 -1\nline?break\n.\n"
              "warning\n/nta\n1 1 1 2\n. \n.\n");
}

}  // namespace
