/*
 * Checks that building an OstrelSystem, which fills the shared ClockInfo and IntegerInfo tables
 * and sets loadedSystem, refuses bad loads without leaving a partial state behind. A second load
 * while a model is present throws Bug and leaves the first model intact. A model whose state
 * exceeds CommonBuilder::kMaxStateBytes throws ModelLoadError, and the tables end up empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "kivo/input/ParseEntryPoints.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "loading/ModelLoadError.h"
#include "model/base/Bug.h"
#include "model/states/GlobalState.h"
#include "server/OstrelSystem.h"
#include "tests/model/runtime/ModelFixture.h"

namespace {

using namespace fixture;

class OstrelSystemTest : public ModelTest {
protected:
    // Clears the global model pointer before the base fixture tears down, so a model set up by one
    // test cannot reach the next.
    void TearDown() override {
        loadedSystem = nullptr;
        ModelTest::TearDown();
    }
};

TEST_F(OstrelSystemTest, SecondModelIsRefusedAndLeavesTheFirstOneAlone) {
    ClockInfo::addClock("t(0)");
    ClockInfo::addClock("x");
    IntegerInfo::addVariable("a", 0, 3, 1);
    loadedSystem = system({process("P", 2, {edge(0, 1)})});
    try {
        OstrelSystem second(nullptr, true, true);
        FAIL() << "a second runtime model was loaded";
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Internal server error");
    }
    // The refused load undid nothing of the model that was there.
    EXPECT_TRUE(loadedSystem);
    EXPECT_EQ(ClockInfo::size(), 2);
    EXPECT_EQ(IntegerInfo::size(), 1);
    // The tau index is still -1, so the refused load did not add its hidden clock.
    EXPECT_EQ(ClockInfo::getTauIndex(), -1);
}

TEST_F(OstrelSystemTest, TheHiddenCounterCountsTowardsTheStateLimit) {
    // As many integers as fit beside one clock, one process and no hidden counter.
    int most = 0;
    while (GlobalState::compactBytes(1, most + 1, 2) <= std::size_t(CommonBuilder::kMaxStateBytes)) ++most;
    // The loop leaves most as the largest count for which compactBytes, called with most+1, stays
    // within the limit, so an array of exactly that many integers fits.
    const std::string text = "<nta><declaration>clock x; int a[" + std::to_string(most) +
                             "];</declaration><template><name>P</name><location id=\"a\"><name>A</name></location>"
                             "<init ref=\"a\"/></template><system>system P;</system></nta>";
    KIVO::TimedAutomataSystem document;
    KIVO::ErrorHandler errors;
    KIVO::parseXMLBuffer(text.c_str(), &errors, &document, false);
    ASSERT_FALSE(errors.hasErrors());
    { OstrelSystem fits(&document, false, false); }
    try {
        // The same document with the third argument true no longer fits, so that setting adds one
        // more integer to the state.
        OstrelSystem over(&document, false, true);
        FAIL() << "a state over the limit was loaded";
    } catch (const ModelLoadError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("State too large: the model needs ", 0), 0u) << e.what();
    }
    // Nothing of the refused load stays behind.
    EXPECT_FALSE(loadedSystem);
    // A zero sum means both tables are empty.
    EXPECT_EQ(ClockInfo::size() + IntegerInfo::size(), 0);
}

}  // namespace
