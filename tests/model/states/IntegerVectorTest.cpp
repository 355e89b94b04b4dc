/*
 * Tests an integer valuation stored as one word holding the variable count, followed by one int32
 * per variable filled from the initial values in IntegerInfo. The fixture registers a, b and c
 * before each test and clears the table after, so every test sees them at indices 0, 1 and 2.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "model/states/IntegerVector.h"
#include "model/tables/IntegerInfo.h"

namespace {

class IntegerVectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        IntegerInfo::clear();
        IntegerInfo::addVariable("a", -10, 10, 5);
        IntegerInfo::addVariable("b", 0, 3, 0);
        IntegerInfo::addVariable("c", -5, 5, -2);
    }
    void TearDown() override { IntegerInfo::clear(); }
};

TEST_F(IntegerVectorTest, CreateFillsInitialValues) {
    IntegerVector* v = IntegerVector::create(3, true);
    // Reading the object as raw words shows its layout: the count 3 first, then the initial values
    // 5, 0 and -2 in registration order, which is why wordCount(3) is 4.
    const int32_t* block = reinterpret_cast<const int32_t*>(v);
    EXPECT_EQ(std::vector<int32_t>(block, block + 4), (std::vector<int32_t>{3, 5, 0, -2}));
    EXPECT_EQ(IntegerVector::wordCount(3), 4);

    std::ostringstream out, formula;
    v->print(out);
    v->printAsFormula(formula);
    EXPECT_EQ(out.str(), "a=5 b=0 c=-2 ");
    EXPECT_EQ(formula.str(), " and a==5 and b==0 and c==-2");

    IntegerVector* w = v->clone();
    EXPECT_EQ(w->size(), 3);
    EXPECT_TRUE(w->equals(*v));
    (*w)[1] = 2;
    // The static form of equals, taking two pointers, gives the same answer as the member form.
    EXPECT_FALSE(IntegerVector::equals(v, w));
    v->copyFrom(*w);
    EXPECT_EQ((*v)[1], 2);
    IntegerVector::free(v);
    IntegerVector::free(w);
    // Freeing a null vector must do nothing.
    IntegerVector::free(nullptr);
}

TEST_F(IntegerVectorTest, HiddenValuesNeverMakeValuationsDiffer) {
    // The hidden variable is appended after the three model variables.
    int depth = IntegerInfo::addHiddenVariable("#depth", 0);
    int32_t a[5], b[5];
    IntegerVector* x = IntegerVector::createAt(4, true, a);
    IntegerVector* y = IntegerVector::createAt(4, true, b);
    EXPECT_EQ(IntegerVector::createAt(4, true, nullptr), nullptr);
    (*x)[depth] = 7;
    // The two vectors differ only in the hidden slot, so equals still reports them equal.
    EXPECT_TRUE(x->equals(*y));
    (*y)[2] = 1;
    EXPECT_FALSE(x->equals(*y));

    // With filling off, createAt reuses b untouched, and b still holds y's values from above.
    IntegerVector* unfilled = IntegerVector::createAt(4, false, b);
    EXPECT_EQ((*unfilled)[2], 1);  // left as it was
    std::ostringstream out;
    x->print(out);
    // Printing still includes hidden variables, unlike equals.
    EXPECT_EQ(out.str(), "a=5 b=0 c=-2 #depth=7 ");
}

}  // namespace
