/*
 * Runs the same typed checks on Bug, RuntimeError and CannotEvaluateExpression: printf-style
 * formatting in the constructor, what() cut to 255 characters, and catching as std::exception.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/RuntimeError.h"

namespace {

template <class E>
class ExceptionTest : public ::testing::Test {};
using ExceptionTypes = ::testing::Types<Bug, RuntimeError, CannotEvaluateExpression>;
TYPED_TEST_SUITE(ExceptionTest, ExceptionTypes);

TYPED_TEST(ExceptionTest, FormatsPrintfStyle) {
    TypeParam e("%s %d", "Division by zero at", 7);
    EXPECT_STREQ(e.what(), "Division by zero at 7");
}

TYPED_TEST(ExceptionTest, CutsLongMessagesTo255) {
    std::string longText(400, 'x');
    // The "NI: " prefix plus 400 x's is 404 characters, so what() must keep its first 255.
    TypeParam e("NI: %s", longText.c_str());
    EXPECT_EQ(std::strlen(e.what()), 255u);
    EXPECT_EQ(std::string(e.what()).substr(0, 5), "NI: x");
}

TYPED_TEST(ExceptionTest, IsAStdException) {
    try {
        throw TypeParam("%s", "boom");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "boom");
    }
}

}  // namespace
