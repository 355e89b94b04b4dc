/*
 * Checks the runtime expression nodes. Each node is built from Constant and Dereference leaves and
 * evaluated into an output buffer against a FakeState. The tests compare the result, the variable
 * values after the call, getRange and getSize, and check simplicity, clock-reset collection and
 * visitor order. They also check the Bug or CannotEvaluateExpression thrown on bad operators or
 * indices. Single-value cases are in a parametrised table. RangeProperty walks every valuation of
 * small domains to show that results stay inside getRange.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/Warnings.h"
#include "model/expressions/AndExpression.h"
#include "model/expressions/AssignmentConstantExpression.h"
#include "model/expressions/AssignmentExpression.h"
#include "model/expressions/AssignmentOpExpression.h"
#include "model/expressions/AssignmentReferenceExpression.h"
#include "model/expressions/BitExpression.h"
#include "model/expressions/CommaExpression.h"
#include "model/expressions/Constant.h"
#include "model/expressions/ConstantDereference.h"
#include "model/expressions/Dereference.h"
#include "model/expressions/Difference.h"
#include "model/expressions/Divide.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/IfExpression.h"
#include "model/expressions/MaxExpression.h"
#include "model/expressions/MinExpression.h"
#include "model/expressions/Modulus.h"
#include "model/expressions/NotExpression.h"
#include "model/expressions/OrExpression.h"
#include "model/expressions/PostDecrement.h"
#include "model/expressions/PostIncrement.h"
#include "model/expressions/PreDecrement.h"
#include "model/expressions/PreIncrement.h"
#include "model/expressions/Product.h"
#include "model/expressions/Range.h"
#include "model/expressions/StateExpression.h"
#include "model/expressions/Sum.h"
#include "model/runtime/ClockAssign.h"
#include "model/runtime/IntegerAssign.h"
#include "model/runtime/IntegerGuard.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/ConstantInfo.h"
#include "model/tables/IntegerInfo.h"
#include "tests/model/expressions/FakeState.h"

namespace {

using E = Ref<Expression>;

// c wraps a literal; var(i) reads variable i through a constant index, so var(0) is a and var(3)
// is d.
E c(int32_t v) { return E(new Constant(v)); }
E var(int32_t i) { return E(new Dereference(c(i))); }

// Variables a [0, 10] = 5, b [-3, 3] = 0, z [4, 4] = 4, d [-5, 5] = -1; constants 7, -2, 9.
class ExpressionTest : public ::testing::Test {
protected:
    // The tables are global, so they are cleared before and after each test. The adding order
    // gives a to d indices 0 to 3, matching kStart, and gives constants 7, -2 and 9 indices 0 to
    // 2.
    void SetUp() override {
        IntegerInfo::clear();
        ConstantInfo::clear();
        ClockInfo::clear();
        IntegerInfo::addVariable("a", 0, 10, 5);
        IntegerInfo::addVariable("b", -3, 3, 0);
        IntegerInfo::addVariable("z", 4, 4, 4);
        IntegerInfo::addVariable("d", -5, 5, -1);
        ConstantInfo::add(7);
        ConstantInfo::add(-2);
        ConstantInfo::add(9);
        // Warnings are off so repair messages do not print; the warning test turns them on itself.
        Warnings::setEnabled(false);
    }
    void TearDown() override {
        IntegerInfo::clear();
        ConstantInfo::clear();
        ClockInfo::clear();
        Warnings::setEnabled(false);
    }
};

// Each row builds a fresh tree with make. result is out[0] after eval, and valuesAfter is the
// whole variable array afterwards.
struct Case {
    std::string name;
    std::function<E()> make;
    int32_t result;
    std::vector<int32_t> valuesAfter;  // from a = 5, b = 0, z = 4, d = -1
    Expression::Bounds range;
};

// Values of a, b, z and d in index order, and the start of every FakeState below.
const std::vector<int32_t> kStart{5, 0, 4, -1};

// Worked rows: a + b and a - b both range over [0 - 3, 10 + 3] = [-3, 13]. -7 / 2 truncates toward
// zero to -3. INT32_MAX * 2 wraps to -2 with the full range. -1 * d, with d = -1 in [-5, 5], gives
// 1 over [-5, 5]. ++a ranges over [1, 10] and --a over [0, 9], because a cannot leave [0, 10].
std::vector<Case> evaluationCases() {
    // With divisor range [0, 4], 7 / 4 = 1 up to 7 / 1 = 7 gives the range [1, 7]. A zero divisor
    // that cannot be positive gives [-7, 7].
    const int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    // An index chosen by b ? 0 : 1 reads b when b = 0. Dereference then ranges over the union of a
    // and b, [-3, 10], and ConstantDereference over that of 7 and -2, [-2, 7].
    const Expression::Bounds kAll{kMin, kMax};
    // The overlapping reference copy turns {5, 0, 4, -1} into {5, 5, 0, 4}, reading the old values
    // rather than spreading 5. The constant copy writes 7 and -2 into z and d.
    return {
        {"Constant", [] { return c(7); }, 7, kStart, {7, 7}},
        {"NotOfFive", [] { return E(new NotExpression(c(5))); }, 0, kStart, {0, 1}},
        {"NotOfZero", [] { return E(new NotExpression(c(0))); }, 1, kStart, {0, 1}},
        {"CommaKeepsLeftEffect",
         [] { return E(new CommaExpression(E(new PreIncrement(c(0))), c(3))); }, 3,
         {6, 0, 4, -1}, {3, 3}},
        {"StateInLocation", [] { return E(new StateExpression(1, 2)); }, 1, kStart, {0, 1}},
        {"StateElsewhere", [] { return E(new StateExpression(0, 2)); }, 0, kStart, {0, 1}},
        {"IfElse", [] { return E(new IfExpression(c(0), c(4), c(9))); }, 9, kStart, {4, 9}},
        {"IfThen", [] { return E(new IfExpression(var(0), c(4), c(9))); }, 4, kStart, {4, 9}},
        // And yields right's own value; its range also holds the truth values.
        {"AndYieldsRight", [] { return E(new AndExpression(c(3), c(5))); }, 5, kStart, {0, 5}},
        {"AndShortCircuits",
         [] { return E(new AndExpression(c(0), E(new PreIncrement(c(0))))); }, 0, kStart,
         {0, 10}},
        {"OrYieldsLeft", [] { return E(new OrExpression(c(7), E(new PreIncrement(c(0))))); },
         7, kStart, {0, 10}},
        {"OrFallsThrough", [] { return E(new OrExpression(c(0), c(4))); }, 4, kStart, {0, 4}},
        {"ProductNegatesBound", [] { return E(new Product(c(-1), var(3))); }, 1, kStart,
         {-5, 5}},
        {"ProductWraps", [] { return E(new Product(c(kMax), c(2))); }, -2, kStart, kAll},
        {"SumWraps", [] { return E(new Sum(c(kMax), c(1))); }, kMin, kStart, kAll},
        {"Sum", [] { return E(new Sum(var(0), var(1))); }, 5, kStart, {-3, 13}},
        {"DifferenceWraps", [] { return E(new Difference(c(kMin), c(1))); }, kMax, kStart, kAll},
        {"Difference", [] { return E(new Difference(var(0), var(1))); }, 5, kStart, {-3, 13}},
        {"DivideTruncates", [] { return E(new Divide(c(-7), c(2))); }, -3, kStart, {-3, -3}},
        {"DivideMostNegativeByMinusOne", [] { return E(new Divide(c(kMin), c(-1))); }, kMin,
         kStart, kAll},
        // A zero divisor that can never be positive negates the dividend...
        {"DivideByZeroNegates", [] { return E(new Divide(c(7), c(0))); }, -7, kStart, {-7, 7}},
        // ...and one that can be positive keeps it.
        {"DivideByZeroKeeps",
         [] { return E(new Divide(c(7), E(new IfExpression(c(0), c(4), c(0))))); }, 7, kStart,
         {1, 7}},
        {"MinTieLeft", [] { return E(new MinExpression(c(3), c(3))); }, 3, kStart, {3, 3}},
        {"Min", [] { return E(new MinExpression(var(0), var(3))); }, -1, kStart, {-5, 10}},
        {"Max", [] { return E(new MaxExpression(var(0), var(3))); }, 5, kStart, {0, 10}},
        {"IntegerGuardDefaultIsNotEqual",
         [] { return E(new IntegerGuard(c(1), 5, c(2))); }, 1, kStart, {0, 1}},
        {"RangeClampsHigh", [] { return E(new Range(c(12), 1, 0, 10, 3)); }, 10, kStart, {0, 10}},
        {"RangeClampsLow", [] { return E(new Range(c(-1), 1, 0, 10, 3)); }, 0, kStart, {0, 10}},
        {"Dereference", [] { return var(0); }, 5, kStart, {0, 10}},
        {"DereferenceOverIndices",
         [] { return E(new Dereference(E(new IfExpression(var(1), c(0), c(1))))); }, 0, kStart,
         {-3, 10}},
        {"ConstantDereference", [] { return E(new ConstantDereference(c(2))); }, 9, kStart,
         {9, 9}},
        {"ConstantDereferenceOverIndices",
         [] { return E(new ConstantDereference(E(new IfExpression(var(1), c(0), c(1))))); }, -2,
         kStart, {-2, 7}},
        {"PreIncrement", [] { return E(new PreIncrement(c(0))); }, 6, {6, 0, 4, -1}, {1, 10}},
        {"PostIncrement", [] { return E(new PostIncrement(c(0))); }, 5, {6, 0, 4, -1}, {0, 10}},
        {"PreDecrement", [] { return E(new PreDecrement(c(0))); }, 4, {4, 0, 4, -1}, {0, 9}},
        {"PostDecrement", [] { return E(new PostDecrement(c(0))); }, 5, {4, 0, 4, -1}, {0, 10}},
        // A one-value domain cannot move in either direction.
        {"PreIncrementFixed", [] { return E(new PreIncrement(c(2))); }, 4, kStart, {4, 4}},
        {"PreDecrementFixed", [] { return E(new PreDecrement(c(2))); }, 4, kStart, {4, 4}},
        {"AssignmentYieldsIndex", [] { return E(new AssignmentExpression(c(1), c(2))); }, 1,
         {5, 2, 4, -1}, {0, 0}},
        {"AssignmentReference",
         [] { return E(new AssignmentReferenceExpression(c(3), c(0), 0)); }, 3, {5, 0, 4, 5},
         {0, 0}},
        {"AssignmentReferenceOverlapping",
         [] { return E(new AssignmentReferenceExpression(c(1), c(0), 3)); }, 1, {5, 5, 0, 4},
         {0, 0}},
        {"AssignmentConstant",
         [] { return E(new AssignmentConstantExpression(c(2), c(0), 2)); }, 2, {5, 0, 7, -2},
         {0, 0}},
    };
}

class EvaluationTable : public ExpressionTest, public ::testing::WithParamInterface<Case> {};

// The ranges of the assignment classes throw; their rows carry (0, 0) and skip the check.
bool hasRange(const std::string& name) { return name.rfind("Assignment", 0) != 0; }

// The state's second list gives the locations used by the StateExpression rows. out starts at -99
// so a slot left unwritten shows, and every node here has size 1.
TEST_P(EvaluationTable, ResultStateChangeAndRange) {
    const Case& k = GetParam();
    FakeState state(kStart, {0, 2});
    E e = k.make();
    int32_t out[4] = {-99, -99, -99, -99};
    e->eval(&state, out);
    EXPECT_EQ(out[0], k.result);
    EXPECT_EQ(state.values, k.valuesAfter);
    EXPECT_EQ(e->getSize(), 1);
    // hasRange is a prefix test, because rfind from position 0 only matches at the start; the rows
    // named Assignment... skip the range check.
    if (hasRange(k.name)) {
        EXPECT_EQ(e->getRange(), k.range);
    }
}

// Each test is named after its case, so case names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Classes, EvaluationTable, ::testing::ValuesIn(evaluationCases()),
                         [](const auto& info) { return info.param.name; });

// Shift counts are taken modulo 32, a negative one too (1 << -1 is 1 << 31), as the
// constant evaluator of the parser takes them; compiled code refuses a negative count.
TEST_F(ExpressionTest, BitOperations) {
    // The counts are taken modulo 32: 1 << 33 is 1 << 1 = 2, 3 << -31 is 3 << 1 = 6, and 64 >> -30
    // is 64 >> 2 = 16. The right shift keeps the sign, so -8 >> 1 = -4 and INT32_MIN >> 31 = -1.
    struct Row {
        int32_t l, op, r, result;
    } rows[] = {
        {12, 0, 10, 8},  {12, 1, 10, 14}, {12, 2, 10, 6}, {1, 3, 33, 2},
        {1, 3, 31, INT32_MIN}, {-8, 4, 1, -4}, {-8, 4, 33, -4}, {INT32_MIN, 4, 31, -1},
        {1, 3, -1, INT32_MIN}, {3, 3, -31, 6}, {-8, 4, -1, -1}, {64, 4, -30, 16},
    };
    FakeState state(kStart);
    for (const Row& row : rows) {
        E e(new BitExpression(c(row.l), row.op, c(row.r)));
        int32_t out = 0;
        e->eval(&state, &out);
        EXPECT_EQ(out, row.result) << row.l << " op " << row.op << " " << row.r;
    }
}

// -7 % 3 = -1 and 7 % -3 = 1. INT32_MIN % -1 gives 0, and a zero divisor gives the negated
// dividend, -7.
TEST_F(ExpressionTest, ModulusKeepsTheSignOfTheDividend) {
    struct Row {
        int32_t l, r, result;
    } rows[] = {{-7, 3, -1}, {7, -3, 1}, {INT32_MIN, -1, 0}, {7, 0, -7}};
    FakeState state(kStart);
    for (const Row& row : rows) {
        E e(new Modulus(c(row.l), c(row.r)));
        int32_t out = 0;
        e->eval(&state, &out);
        EXPECT_EQ(out, row.result) << row.l << " % " << row.r;
    }
}

TEST_F(ExpressionTest, IntegerGuardOperators) {
    // For 2 op 3 and 3 op 3, operators >=, <=, <, >, ==, !=.
    int32_t less[] = {0, 1, 1, 0, 0, 1};
    int32_t equal[] = {1, 1, 0, 0, 1, 0};
    FakeState state(kStart);
    for (int32_t op = 0; op < 6; ++op) {
        int32_t out = -1;
        E(new IntegerGuard(c(2), op, c(3)))->eval(&state, &out);
        EXPECT_EQ(out, less[op]) << "op " << op;
        E(new IntegerGuard(c(3), op, c(3)))->eval(&state, &out);
        EXPECT_EQ(out, equal[op]) << "op " << op;
    }
    // A default-built guard reports operation and type 5, the != of the table above, which is why
    // 1 against 2 gives 1 in the evaluation table.
    EXPECT_EQ(IntegerGuard().getOperation(), 5);
    EXPECT_EQ(IntegerGuard().getType(), 5);
}

// With a = 5 in [0, 10], op 41 adds: 5 + 3 = 8, while 5 + 100 = 105 clamps to 10, and 5 +
// INT32_MAX wraps negative and clamps to 0.
TEST_F(ExpressionTest, CompoundAssignmentsClampToTheDomain) {
    struct Row {
        int32_t op, value, after;  // a = 5 before, domain [0, 10]
    } rows[] = {
        {41, 3, 8}, {41, 100, 10}, {42, 20, 0}, {43, 2, 2}, {44, 3, 2}, {45, 2, 10},
        {46, 4, 4}, {47, 2, 7},    {48, 1, 4},  {49, 1, 10}, {50, 1, 2},
        {41, INT32_MAX, 0},  // wraps to a negative value, then clamps to the lower bound
        {43, 0, 0},          // 5 / 0 repaired to -5, clamped
        {44, 0, 0},
    };
    for (const Row& row : rows) {
        // A fresh state each row, so every row starts from a = 5.
        FakeState state(kStart);
        E e(new AssignmentOpExpression(c(0), c(row.value), row.op));
        int32_t out = -1;
        e->eval(&state, &out);
        // The assignment writes 0 into out, unlike IntegerAssign below, which leaves out
        // untouched.
        EXPECT_EQ(out, 0);
        EXPECT_EQ(state.values[0], row.after) << "op " << row.op << " value " << row.value;
    }
}

TEST_F(ExpressionTest, IncrementsSaturateAtTheBounds) {
    // a starts at its upper bound 10 and b at its lower bound -3, so increments and decrements
    // cannot move them.
    FakeState state({10, -3, 4, -1});
    int32_t out = 0;
    E(new PreIncrement(c(0)))->eval(&state, &out);
    EXPECT_EQ(out, 10);
    E(new PostIncrement(c(0)))->eval(&state, &out);
    EXPECT_EQ(out, 10);
    EXPECT_EQ(state.values[0], 10);
    E(new PostDecrement(c(1)))->eval(&state, &out);
    EXPECT_EQ(out, -3);
    E(new PreDecrement(c(1)))->eval(&state, &out);
    EXPECT_EQ(out, -3);
    EXPECT_EQ(state.values[1], -3);
}

TEST_F(ExpressionTest, IntegerAssignWritesNothingToOut) {
    FakeState state(kStart);
    int32_t out = -99;
    E(new IntegerAssign(c(1), c(3)))->eval(&state, &out);
    EXPECT_EQ(out, -99);
    EXPECT_EQ(state.values[1], 3);
    // Unlike the Assignment... classes, IntegerAssign gives a range of (0, 0) instead of throwing.
    EXPECT_EQ(E(new IntegerAssign(c(1), c(3)))->getRange(), Expression::Bounds(0, 0));
}

TEST_F(ExpressionTest, MultiValueOperands) {
    // A clamping node over three ints, and assignment of a three-int block.
    struct Three : Expression {
        void accept(ExpressionVisitor*) override {}
        void eval(PublicState*, int32_t* out) override {
            out[0] = -4;
            out[1] = 2;
            out[2] = 11;
        }
        bool isSimple() const override { return true; }
        Bounds getRange() const override { return {-4, 11}; }
        int32_t getSize() const override { return 3; }
        void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}
    };
    FakeState state(kStart);
    // Range clamps each of the three values to [0, 10]: -4 becomes 0, 2 stays and 11 becomes 10.
    E range(new Range(E(new Three), 3, 0, 10, 1));
    int32_t out[3];
    range->eval(&state, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{0, 2, 10}));
    EXPECT_EQ(range->getSize(), 3);

    int32_t index = -1;
    // The three-int block is written to indices 1 to 3, and out receives the start index 1.
    E(new AssignmentExpression(c(1), range))->eval(&state, &index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(state.values, (std::vector<int32_t>{5, 0, 2, 10}));

    E comma(new CommaExpression(c(1), range));
    // The comma takes its size and range from its right operand.
    EXPECT_EQ(comma->getSize(), 3);
    EXPECT_EQ(comma->getRange(), Expression::Bounds(0, 10));
}

TEST_F(ExpressionTest, BugTexts) {
    struct Row {
        std::string expected;
        std::function<void()> run;
    };
    FakeState state(kStart);
    int32_t out[2];
    // The texts must match exactly, including the mixed wording across classes: the reference
    // assignment reports the AssignmentExpression text.
    std::vector<Row> rows = {
        {"Internal error: BitExpression::compute -- Unknown operation in guard.",
         [&] { E(new BitExpression(c(1), 5, c(2)))->eval(&state, out); }},
        {"Internal error: call to BitExpression::getInnerRange",
         [&] { E(new BitExpression(c(1), 0, c(2)))->getRange(); }},
        {"Internal error: call to Modulus::getInnerRange",
         [&] { E(new Modulus(c(1), c(2)))->getRange(); }},
        {"Internal error: AssignmentExpression::getRange() should not be called",
         [&] { E(new AssignmentExpression(c(0), c(2)))->getRange(); }},
        {"Internal error: AssignmentOpExpression::getRange() should not be called",
         [&] { E(new AssignmentOpExpression(c(0), c(2), 41))->getRange(); }},
        {"Invalid operation in AssignmentOpExpression",
         [&] { E(new AssignmentOpExpression(c(0), c(2), 51))->eval(&state, out); }},
        {"Internal error: AssignmentExpression::getRange() should not be called",
         [&] { E(new AssignmentReferenceExpression(c(0), c(1), 1))->getRange(); }},
        {"Internal error: AssignmentConstantExpression::getRange() should not be called",
         [&] { E(new AssignmentConstantExpression(c(0), c(1), 1))->getRange(); }},
        {"IntegerGuard::eval() -- Unknown operation in guard.",
         [&] { E(new IntegerGuard(c(0), 6, c(1)))->eval(&state, out); }},
    };
    for (const Row& row : rows) {
        try {
            // Returning normally counts as a failure; only a Bug with the expected text passes.
            row.run();
            ADD_FAILURE() << "no Bug for " << row.expected;
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), row.expected.c_str());
        }
    }
}

TEST_F(ExpressionTest, IndicesOutsideTheTablesCannotBeEvaluated) {
    // Index 4 is past the four variables and 3 past the three constants. A two-value copy from
    // index 3, or into index 3, runs off the end. INT32_MAX and INT32_MIN are indices far outside
    // the table.
    std::vector<std::function<E()>> rows = {
        [] { return var(4); },
        [] { return var(-1); },
        [] { return E(new ConstantDereference(c(3))); },
        [] { return E(new AssignmentExpression(c(4), c(1))); },
        [] { return E(new AssignmentOpExpression(c(-1), c(1), 41)); },
        [] { return E(new AssignmentReferenceExpression(c(0), c(3), 2)); },
        [] { return E(new AssignmentReferenceExpression(c(3), c(0), 2)); },
        [] { return E(new AssignmentConstantExpression(c(0), c(2), 2)); },
        [] { return E(new AssignmentConstantExpression(c(3), c(0), 2)); },
        [] { return E(new PreIncrement(c(INT32_MAX))); },
        [] { return E(new PostDecrement(c(INT32_MIN))); },
        [] { return E(new IntegerAssign(c(-1), c(0))); },
        [] { return E(new ClockAssign(c(3), 0)); },  // ClockInfo is empty
    };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        FakeState state(kStart);
        int32_t out[2];
        EXPECT_THROW(rows[k]()->eval(&state, out), CannotEvaluateExpression) << "row " << k;
        // The state must be unchanged after the throw, so no partial write happens before the
        // check that refuses the index.
        EXPECT_EQ(state.values, kStart) << "row " << k;
    }
}

TEST_F(ExpressionTest, RepairsWarnOnlyWhenWarningsAreOn) {
    FakeState state(kStart);
    int32_t out;
    ::testing::internal::CaptureStderr();
    // With warnings off the repairs still happen but print nothing.
    E(new Divide(c(7), c(0)))->eval(&state, &out);
    E(new Range(c(12), 1, 0, 10, 42))->eval(&state, &out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    Warnings::setEnabled(true);
    ::testing::internal::CaptureStderr();
    E(new Divide(c(7), c(0)))->eval(&state, &out);
    E(new Range(c(12), 1, 0, 10, 42))->eval(&state, &out);
    E(new Range(c(3), 1, 0, 10, 43))->eval(&state, &out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Division by zero\nExpression out of range at line 42\n");
}

TEST_F(ExpressionTest, IsSimple) {
    // Expected: constants, dereferences and sums of side-effect-free parts are simple. Increments,
    // state tests, conditionals and a comma holding a guard are not.
    EXPECT_TRUE(c(1)->isSimple());
    EXPECT_TRUE(E(new Sum(c(1), E(new NotExpression(c(2)))))->isSimple());
    EXPECT_FALSE(E(new Sum(c(1), E(new PreIncrement(c(0)))))->isSimple());
    EXPECT_FALSE(E(new StateExpression(0, 0))->isSimple());
    EXPECT_FALSE(E(new IfExpression(c(1), c(2), c(3)))->isSimple());
    EXPECT_TRUE(var(0)->isSimple());
    EXPECT_FALSE(E(new CommaExpression(c(1), E(new IntegerGuard(c(1), 0, c(2)))))->isSimple());
}

// Values of a tiny domain, exhaustively: every result must lie in the node's range.
class RangeProperty : public ::testing::Test {
protected:
    // The domains give 7 * 5 * 3 * 3 * 3 = 945 valuations. lo and hi sit at the edges of int32, so
    // their sums, differences and products wrap.
    void SetUp() override {
        IntegerInfo::clear();
        ConstantInfo::clear();
        IntegerInfo::addVariable("p", -3, 3, 0);
        IntegerInfo::addVariable("q", -2, 2, 0);
        IntegerInfo::addVariable("lo", INT32_MIN, INT32_MIN + 2, INT32_MIN);
        IntegerInfo::addVariable("hi", INT32_MAX - 2, INT32_MAX, INT32_MAX);
        IntegerInfo::addVariable("one", -1, 1, 0);
    }
    void TearDown() override { IntegerInfo::clear(); }

    // Calls f for every valuation inside the declared domains.
    void forEachValuation(const std::function<void(FakeState&)>& f) {
        // Each level sets one variable and recurses, so every combination is reached once, in
        // index order.
        int n = IntegerInfo::size();
        std::vector<int32_t> v(n);
        std::function<void(int)> rec = [&](int k) {
            if (k == n) {
                FakeState s(v);
                f(s);
                return;
            }
            const IntegerInfo::Entry& e = IntegerInfo::get(k);
            // The counter is 64-bit so x <= upper ends at INT32_MAX instead of wrapping.
            for (int64_t x = e.lower; x <= e.upper; ++x) {
                v[k] = static_cast<int32_t>(x);
                rec(k + 1);
            }
        };
        rec(0);
    }
};

TEST_F(RangeProperty, EveryResultLiesInTheRange) {
    E p = var(0), q = var(1), lo = var(2), hi = var(3), one = var(4);
    std::vector<std::pair<std::string, E>> nodes = {
        {"p+q", E(new Sum(p, q))},
        {"lo+lo", E(new Sum(lo, lo))},
        {"hi+hi", E(new Sum(hi, hi))},
        {"p-q", E(new Difference(p, q))},
        {"lo-hi", E(new Difference(lo, hi))},
        {"p*q", E(new Product(p, q))},
        {"hi*p", E(new Product(hi, p))},
        {"p/q", E(new Divide(p, q))},
        {"q/p", E(new Divide(q, p))},
        {"lo/one", E(new Divide(lo, one))},
        {"p/(q*q)", E(new Divide(p, E(new Product(q, q))))},
        {"p/-(q*q)", E(new Divide(p, E(new Product(c(-1), E(new Product(q, q))))))},
        {"min", E(new MinExpression(p, q))},
        {"max", E(new MaxExpression(p, q))},
        {"!p", E(new NotExpression(p))},
        {"p&&q", E(new AndExpression(p, q))},
        {"p||q", E(new OrExpression(p, q))},
        {"p?q:hi", E(new IfExpression(p, q, hi))},
        {"p<q", E(new IntegerGuard(p, 2, q))},
        {"range", E(new Range(E(new Sum(p, q)), 1, -1, 2, 1))},
        {"comma", E(new CommaExpression(p, q))},
        {"++q", E(new PreIncrement(c(1)))},
        {"q++", E(new PostIncrement(c(1)))},
        {"--q", E(new PreDecrement(c(1)))},
        {"q--", E(new PostDecrement(c(1)))},
        {"++hi", E(new PreIncrement(c(3)))},
        {"*(q<0?0:1)", E(new Dereference(E(new IfExpression(E(new IntegerGuard(q, 2, c(0))),
                                                           c(0), c(1)))))},
        {"++*(one+1)", E(new PreIncrement(E(new Sum(one, c(1)))))},
    };
    for (auto& [name, node] : nodes) {
        // The range is taken once per node. Nodes that write, such as ++q, change only the fresh
        // FakeState of each valuation.
        Expression::Bounds range = node->getRange();
        forEachValuation([&](FakeState& s) {
            int32_t out = 0;
            node->eval(&s, &out);
            // A fatal ASSERT here returns only from the lambda, so the enumeration goes on, and a
            // node may report more than one failure.
            ASSERT_TRUE(out >= range.first && out <= range.second)
                << name << " = " << out << " outside [" << range.first << ", " << range.second
                << "] at p=" << s.values[0] << " q=" << s.values[1];
        });
    }
}

// The clocks reset by every evaluation land in the third set; conditional ones do not.
TEST_F(ExpressionTest, CollectKeepsOnlyCertainResets) {
    // t(0) takes index 0, so x, y and w get indices 1, 2 and 3.
    ClockInfo::addClock("t(0)");
    ClockInfo::addClock("x");
    ClockInfo::addClock("y");
    ClockInfo::addClock("w");
    E rx(new ClockAssign(c(1), 0));
    E ry(new ClockAssign(c(2), 0));
    E rw(new ClockAssign(c(3), 0));
    // Resets y or w depending on a; the row below expects both 2 and 3 in the third set.
    E anyClock(new ClockAssign(E(new IfExpression(var(0), c(2), c(3))), 0));
    struct Row {
        E e;
        std::set<int32_t> third;
    } rows[] = {
        {E(new CommaExpression(rx, ry)), {1, 2}},
        {E(new IfExpression(rx, ry, rw)), {1}},
        {E(new AndExpression(rx, ry)), {1}},
        {E(new OrExpression(ry, rx)), {2}},
        {E(new NotExpression(rw)), {3}},
        {E(new Sum(rx, E(new Product(ry, c(2))))), {1, 2}},
        {E(new IntegerGuard(rx, 0, ry)), {}},
        {E(new IntegerAssign(c(0), rx)), {}},
        {E(new Range(rx, 1, 0, 1, 1)), {}},
        {E(new AssignmentExpression(c(0), rx)), {1}},
        {E(new PreIncrement(E(new CommaExpression(rw, c(0))))), {3}},
        {anyClock, {2, 3}},
    };
    for (const Row& row : rows) {
        std::set<int32_t> first, second, third;
        row.e->collect(first, second, third);
        EXPECT_EQ(third, row.third);
        EXPECT_TRUE(first.empty());
        EXPECT_TRUE(second.empty());
    }
}

// Records the order of visits.
class Recorder : public ExpressionVisitor {
public:
    // Logs each visited node so the tests can compare the whole order as one string.
    void visitConstant(Constant* n) override { log += std::to_string(n->getValue()) + " "; }
    void visitSum(Sum*) override { log += "+ "; }
    void visitProduct(Product*) override { log += "* "; }
    void visitModulus(Modulus*) override { log += "% "; }
    void visitOrExpression(OrExpression*) override { log += "|| "; }
    void visitAndExpression(AndExpression*) override { log += "&& "; }
    void visitNotExpression(NotExpression*) override { log += "! "; }
    void visitIfExpression(IfExpression*) override { log += "? "; }
    void visitCommaExpression(CommaExpression*) override { log += ", "; }
    void visitIntegerGuard(IntegerGuard*) override { log += "<= "; }
    void visitIntegerAssign(IntegerAssign*) override { log += "= "; }
    void visitClockAssign(ClockAssign*) override { log += "reset "; }
    void visitDereference(Dereference*) override { log += "deref "; }
    void visitPreIncrement(PreIncrement*) override { log += "++ "; }
    std::string log;
};

TEST_F(ExpressionTest, VisitOrder) {
    // Clocks are added first, so the ClockAssign row reaches a clock that exists.
    ClockInfo::addClock("t(0)");
    ClockInfo::addClock("x");
    struct Row {
        E e;
        std::string log;
    } rows[] = {
        {E(new Product(c(1), E(new Sum(c(2), c(3))))), "1 2 3 + * "},
        {E(new OrExpression(c(1), c(2))), "|| "},
        {E(new Modulus(c(1), c(2))), "% "},
        {E(new AndExpression(c(1), E(new NotExpression(c(2))))), "1 2 ! && "},
        {E(new IfExpression(c(1), c(2), c(3))), "1 2 3 ? "},
        {E(new CommaExpression(c(1), c(2))), "1 2 , "},
        {E(new IntegerGuard(c(1), 1, c(2))), "1 2 <= "},
        {E(new IntegerAssign(c(0), c(2))), "0 2 = "},
        {E(new ClockAssign(c(1), 5)), "1 reset "},
        {E(new Dereference(c(1))), "deref "},
        {E(new PreIncrement(c(0))), "++ "},
    };
    for (const Row& row : rows) {
        Recorder r;
        row.e->accept(&r);
        EXPECT_EQ(r.log, row.log);
    }
}

}  // namespace
