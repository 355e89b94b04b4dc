/*
 * Checks that PropertyValue returns its held pointer only for a matching request. Plain types such
 * as bool and int must match exactly. An Object-derived value is found as itself or through any of
 * its bases. A cost function is returned only by costFunction, and an empty value answers null to
 * every request.
 */
#include "engine/pipeline/PropertyValue.h"

#include <gtest/gtest.h>

#include "model/base/Ref.h"

namespace {

class Base : public Object {};
class Derived : public Base {};
class Other : public Object {};

// Returns a fixed 42 so that the call through costFunction() can be checked.
int costOf(const GlobalState*) { return 42; }

TEST(PropertyValueTest, AnswersOnlyTheTypeItHolds) {
    bool flag = true;
    int bound = 3;
    Ref<Derived> derived = new Derived;

    PropertyValue none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.get<bool>(), nullptr);
    EXPECT_EQ(none.costFunction(), nullptr);

    PropertyValue ofFlag(&flag);
    EXPECT_EQ(ofFlag.get<bool>(), &flag);
    EXPECT_EQ(ofFlag.get<int>(), nullptr);
    EXPECT_EQ(ofFlag.get<Base>(), nullptr);

    PropertyValue ofBound(&bound);
    EXPECT_EQ(ofBound.get<int>(), &bound);
    EXPECT_EQ(ofBound.get<bool>(), nullptr);

    // Object-derived values are found through any of their bases.
    PropertyValue ofObject(derived.get());
    EXPECT_EQ(ofObject.get<Derived>(), derived.get());
    EXPECT_EQ(ofObject.get<Base>(), derived.get());
    EXPECT_EQ(ofObject.get<Object>(), derived.get());
    EXPECT_EQ(ofObject.get<Other>(), nullptr);

    PropertyValue ofCost(&costOf);
    ASSERT_NE(ofCost.costFunction(), nullptr);
    EXPECT_EQ(ofCost.costFunction()(nullptr), 42);
    EXPECT_EQ(ofCost.get<int>(), nullptr);
}

}  // namespace
