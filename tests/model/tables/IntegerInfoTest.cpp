/*
 * Tests the integer-variable table: model variables come first, hidden ones are appended after
 * them with the full int32 domain, and find looks up either kind by name, returning -1 when the
 * name is absent.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "model/tables/IntegerInfo.h"

namespace {

TEST(IntegerInfoTest, VariablesThenHiddenOnes) {
    IntegerInfo::clear();
    IntegerInfo::addVariable("a", 0, 10, 5);
    IntegerInfo::addVariable("b", -3, 3, 0);
    EXPECT_EQ(IntegerInfo::find("zz"), -1);
    int depth = IntegerInfo::addHiddenVariable("#depth", 0);
    EXPECT_EQ(depth, 2);  // the number of model variables
    EXPECT_EQ(IntegerInfo::find("#depth"), 2);
    EXPECT_EQ(IntegerInfo::find("b"), 1);
    EXPECT_EQ(IntegerInfo::size(), 3);
    EXPECT_EQ(IntegerInfo::nonHiddenCount(), 2);
    const IntegerInfo::Entry& e = IntegerInfo::get(2);
    EXPECT_TRUE(e.hidden);
    // A hidden variable gets INT32_MIN to INT32_MAX as its domain, whatever its initial value.
    EXPECT_EQ(e.lower, INT32_MIN);
    EXPECT_EQ(e.upper, INT32_MAX);
    EXPECT_EQ(IntegerInfo::get(1).lower, -3);
    EXPECT_EQ(IntegerInfo::get(1).index, 1);

    std::ostringstream out;
    IntegerInfo::print(out);
    // Each variable prints as its name and index, then its domain and initial value, then a blank
    // line; hidden variables are listed too.
    EXPECT_EQ(out.str(),
              "Integer a (0)\n  Domain: [0, 10] = 5\n\n"
              "Integer b (1)\n  Domain: [-3, 3] = 0\n\n"
              "Integer #depth (2)\n  Domain: [-2147483648, 2147483647] = 0\n\n");

    IntegerInfo::clear();
    EXPECT_EQ(IntegerInfo::nonHiddenCount(), 0);
    // After clear, indices restart at 0 and nonHiddenCount counts only the new variable.
    IntegerInfo::addVariable("c", 0, 1, 1);
    EXPECT_EQ(IntegerInfo::get(0).index, 0);
    EXPECT_EQ(IntegerInfo::nonHiddenCount(), 1);
    IntegerInfo::clear();
}

}  // namespace
