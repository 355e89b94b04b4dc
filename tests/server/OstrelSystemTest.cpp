#include <gtest/gtest.h>

#include "model/Bug.h"
#include "server/OstrelSystem.h"
#include "tests/model/ModelFixture.h"

namespace {

using namespace fixture;

class OstrelSystemTest : public ModelTest {
protected:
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
    EXPECT_EQ(ClockInfo::getTauIndex(), -1);
}

}  // namespace
