/*
 * Tests an interpreter that runs expressions written as integer words on a stack. The code()
 * helper builds words with emit and then finish, and run() evaluates them on a GlobalState,
 * turning the result or a CannotEvaluateExpression message into a string. The table test checks
 * the result of each operation this way. Other tests cover the checks finish makes (underflow,
 * jump targets, stack heights where paths meet, stack size), the valuesOverDomains enumeration,
 * embedded calls, the packing of operand fields, and range reporting. The fixture declares a, b,
 * K, L and x before any code is built, so the indexes inside the code name these entries.
 */
#include "loading/ExpressionInterpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "LoadingFixture.h"
#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/RuntimeError.h"
#include "model/expressions/Constant.h"
#include "model/zones/Region.h"

namespace {

using I = ExpressionInterpreter;
// Extremes for the cases where add, mul, div, neg and shl wrap around instead of failing.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Builds a jump-if-zero word whose offset counts from the word after the jump, so jz(3) at word 3
// lands on word 7. The jump leaves its tested value on the stack.
int32_t jz(int32_t k) { return I::jumpWord(k); }

class ExpressionInterpreterTest : public LoadingFixture {
protected:
    // The declaration order fixes the indexes the code uses: a is variable 0, b is variable 1, K
    // is constant 0 and L is constant 1. x is 1 in the zone, as the tighten(1, 0, ...) calls read
    // it.
    void SetUp() override {
        LoadingFixture::SetUp();
        intVar("a", -5, 5);  // variable 0
        boolVar("b");        // variable 1
        constant("K", 42);   // constant 0
        constant("L", -7);   // constant 1
        clock("x");          // clock 1
    }

    Ref<ExpressionInterpreter> code(const std::vector<int32_t>& words) {
        Ref<ExpressionInterpreter> e(new ExpressionInterpreter());
        e->setLine(line);
        for (int32_t w : words) e->emit(w);
        e->finish();
        return e;
    }

    // The result, or the failure message prefixed by "!".
    std::string run(const Ref<ExpressionInterpreter>& e, GlobalState* s) {
        try {
            // A sentinel, so a run that returns without writing its output shows up as -12345
            // rather than an uninitialised value.
            int32_t out = -12345;
            e->eval(s, &out);
            return std::to_string(out);
        } catch (const CannotEvaluateExpression& failure) {
            return std::string("!") + failure.what();
        }
    }
};

TEST_F(ExpressionInterpreterTest, OpcodeTable) {
    struct Row {
        const char* name;
        std::vector<int32_t> code;
        std::string expected;
    };
    // For binary operations, the first value pushed is the left operand: PUSH -7, PUSH 2, DIV
    // gives -7 / 2 = -3, truncated toward zero. Shift counts are taken modulo 32, so 3 shifted by
    // 33 gives 6. INDEX adds the index times its first operand to the base, bounded by its second
    // operand: 10 + 2 * 3 = 16, and index 4 fails. CONSTRAINT gives 1 when some valuation of the
    // zone x <= 3 meets the bound, so x >= 3 holds (at x = 3) while x > 3 and x >= 4 do not.
    const std::vector<Row> rows = {
        {"push", {I::PUSH, -9}, "-9"},
        {"add wraps", {I::PUSH, kMax, I::PUSH, 1, I::ADD}, std::to_string(kMin)},
        {"add", {I::PUSH, -3, I::PUSH, 10, I::ADD}, "7"},
        {"mul wraps", {I::PUSH, 65536, I::PUSH, 65536, I::MUL}, "0"},
        {"mul min by -1", {I::PUSH, kMin, I::PUSH, -1, I::MUL}, std::to_string(kMin)},
        {"div toward zero", {I::PUSH, -7, I::PUSH, 2, I::DIV}, "-3"},
        {"div negative divisor", {I::PUSH, 7, I::PUSH, -2, I::DIV}, "-3"},
        {"mod sign of dividend", {I::PUSH, -7, I::PUSH, 2, I::MOD}, "-1"},
        {"mod negative divisor", {I::PUSH, 7, I::PUSH, -2, I::MOD}, "1"},
        {"div by zero", {I::PUSH, 7, I::PUSH, 0, I::DIV}, "!Division by zero at line 7"},
        {"mod by zero", {I::PUSH, 7, I::PUSH, 0, I::MOD}, "!Division by zero at line 7"},
        {"div min by -1 wraps", {I::PUSH, kMin, I::PUSH, -1, I::DIV}, std::to_string(kMin)},
        {"mod min by -1", {I::PUSH, kMin, I::PUSH, -1, I::MOD}, "0"},
        {"and", {I::PUSH, 12, I::PUSH, 10, I::AND}, "8"},
        {"or", {I::PUSH, 12, I::PUSH, 10, I::OR}, "14"},
        {"xor", {I::PUSH, 12, I::PUSH, 10, I::XOR}, "6"},
        {"shl into sign", {I::PUSH, 1, I::PUSH, 31, I::SHL}, std::to_string(kMin)},
        {"shl by 32 is by 0", {I::PUSH, 1, I::PUSH, 32, I::SHL}, "1"},
        {"shl by 33 is by 1", {I::PUSH, 3, I::PUSH, 33, I::SHL}, "6"},
        {"shl negative", {I::PUSH, 1, I::PUSH, -1, I::SHL}, "!Left shift count is negative at line 7"},
        {"shr arithmetic", {I::PUSH, -8, I::PUSH, 1, I::SHR}, "-4"},
        {"shr sign fills", {I::PUSH, kMin, I::PUSH, 31, I::SHR}, "-1"},
        {"shr by 32 is by 0", {I::PUSH, 16, I::PUSH, 32, I::SHR}, "16"},
        {"shr negative", {I::PUSH, 16, I::PUSH, -1, I::SHR}, "!Right shift count is negative at line 7"},
        {"land true", {I::PUSH, 3, I::PUSH, -5, I::LAND}, "1"},
        {"land false", {I::PUSH, 0, I::PUSH, 5, I::LAND}, "0"},
        {"lt signed", {I::PUSH, kMin, I::PUSH, kMax, I::LT}, "1"},
        {"lt equal", {I::PUSH, 4, I::PUSH, 4, I::LT}, "0"},
        {"le equal", {I::PUSH, 4, I::PUSH, 4, I::LE}, "1"},
        {"le greater", {I::PUSH, 5, I::PUSH, 4, I::LE}, "0"},
        {"eq", {I::PUSH, -1, I::PUSH, -1, I::EQ}, "1"},
        {"min", {I::PUSH, -3, I::PUSH, 2, I::MIN}, "-3"},
        {"max", {I::PUSH, -3, I::PUSH, 2, I::MAX}, "2"},
        {"neg", {I::PUSH, 5, I::NEG}, "-5"},
        {"neg min wraps", {I::PUSH, kMin, I::NEG}, std::to_string(kMin)},
        {"not zero", {I::PUSH, 0, I::NOT}, "1"},
        {"not non-zero", {I::PUSH, -4, I::NOT}, "0"},
        {"dup", {I::PUSH, 3, I::DUP, I::ADD}, "6"},
        {"pop", {I::PUSH, 3, I::PUSH, 4, I::POP}, "3"},
        {"swap", {I::PUSH, 3, I::PUSH, 4, I::SWAP}, "3"},
        {"swap keeps both", {I::PUSH, 3, I::PUSH, 4, I::SWAP, I::POP}, "4"},
        {"load variable", {I::PUSH, 0, I::LOAD}, "2"},
        {"load constant", {I::PUSH, I::kConstantBit + 1, I::LOAD}, "-7"},
        {"load beyond the variables", {I::PUSH, 2, I::LOAD}, "!Variable index 2 out of range"},
        {"load beyond the constants", {I::PUSH, I::kConstantBit + 2, I::LOAD},
         "!Constant index 2 out of range"},
        {"assign at max", {I::PUSH, 0, I::PUSH, 5, I::ASSIGN}, "0"},
        {"assign at min", {I::PUSH, 0, I::PUSH, -5, I::ASSIGN}, "0"},
        {"assign above", {I::PUSH, 0, I::PUSH, 6, I::ASSIGN},
         "!Assignment to variable a at line 7 is out of range"},
        {"assign below", {I::PUSH, 0, I::PUSH, -6, I::ASSIGN},
         "!Assignment to variable a at line 7 is out of range"},
        {"assign bool 2", {I::PUSH, 1, I::PUSH, 2, I::ASSIGN},
         "!Assignment to variable b at line 7 is out of range"},
        {"assign beyond the variables", {I::PUSH, 9, I::PUSH, 0, I::ASSIGN},
         "!Variable index 9 out of range"},
        {"index", {I::PUSH, 10, I::PUSH, 2, I::INDEX, 3, 4}, "16"},
        {"index 0 adds nothing", {I::PUSH, 10, I::PUSH, 0, I::INDEX, 3, 4}, "10"},
        {"index at size", {I::PUSH, 10, I::PUSH, 4, I::INDEX, 3, 4}, "!Array index out of range at line 7"},
        {"index negative", {I::PUSH, 10, I::PUSH, -1, I::INDEX, 3, 4},
         "!Array index out of range at line 7"},
        {"location here", {I::locationWord(1, 2)}, "1"},
        {"location elsewhere", {I::locationWord(1, 3)}, "0"},
        {"location negative", {I::locationWord(0, -1)}, "0"},
        {"jz taken to the end", {I::PUSH, 1, I::NOT, jz(3), I::PUSH, 9, I::LAND}, "0"},
        {"jz not taken", {I::PUSH, 2, jz(3), I::PUSH, 9, I::LAND}, "1"},
        {"jz offset 0 on zero", {I::PUSH, 0, jz(0), I::NOT}, "1"},
        {"jz keeps the top", {I::PUSH, 1, I::NOT, jz(3), I::POP, I::PUSH, 9, I::PUSH, 5, I::ADD}, "5"},
        {"push 0 jz always jumps", {I::PUSH, 7, I::PUSH, 0, jz(0), I::POP}, "7"},
        // PUSH 0 then JZ is the compiler's unconditional jump: what it skips is dead code,
        // walked over by the checks (its heights do not count).
        {"dead code skipped", {I::PUSH, 0, jz(5), I::POP, I::ADD, I::ADD, I::ADD, I::ADD}, "0"},
        {"jz falls through", {I::PUSH, 1, jz(3), I::POP, I::PUSH, 9, I::PUSH, 5, I::ADD}, "14"},
        {"constraint holds", {I::PUSH, 1, I::PUSH, 0, I::PUSH, rawBound(5, false), I::CONSTRAINT}, "1"},
        {"constraint x >= 3", {I::PUSH, 0, I::PUSH, 1, I::PUSH, rawBound(-3, false), I::CONSTRAINT}, "1"},
        {"constraint x > 3", {I::PUSH, 0, I::PUSH, 1, I::PUSH, rawBound(-3, true), I::CONSTRAINT}, "0"},
        {"constraint x >= 4", {I::PUSH, 0, I::PUSH, 1, I::PUSH, rawBound(-4, false), I::CONSTRAINT}, "0"},
        {"constraint bad clock", {I::PUSH, 5, I::PUSH, 0, I::PUSH, 1, I::CONSTRAINT},
         "!Clock index 5 out of range"},
    };
    // Each row gets a fresh state, so an assignment made by one row never changes what a later row
    // loads.
    for (const Row& row : rows) {
        // a starts at 2 and b at 1, which is why "load variable" gives 2.
        GlobalState* s = state({2, 1});
        // Process 1 sits at location 2, so locationWord(1, 2) tests true and locationWord(1, 3)
        // tests false.
        s->setLocation(1, 2);
        s->getZone()->tighten(1, 0, 3, false);  // x <= 3
        s->getZone()->close();
        EXPECT_EQ(run(code(row.code), s), row.expected) << row.name;
    }
}

// An out-of-range assignment fails before it writes, so the earlier value 5 survives.
TEST_F(ExpressionInterpreterTest, AssignmentWritesOnlyValuesInRange) {
    GlobalState* s = state({2, 1});
    EXPECT_EQ(run(code({I::PUSH, 0, I::PUSH, 5, I::ASSIGN}), s), "0");
    EXPECT_EQ(s->getVariables()[0], 5);
    EXPECT_EQ(run(code({I::PUSH, 0, I::PUSH, 6, I::ASSIGN}), s)[0], '!');
    EXPECT_EQ(s->getVariables()[0], 5);
    // An assignment before the failing instruction stays done.
    EXPECT_EQ(run(code({I::PUSH, 0, I::PUSH, -1, I::ASSIGN, I::PUSH, 1, I::PUSH, 3, I::ASSIGN}), s)[0], '!');
    EXPECT_EQ(s->getVariables()[0], -1);
    EXPECT_EQ(s->getVariables()[1], 1);
}

// The values over the domains (a in [-5, 5], b in [0, 1]) need every variable the code
// reads: a load whose place is computed, or that a jump reaches with another top, could
// read one the scan does not see, so such code has no values (its range stands).
TEST_F(ExpressionInterpreterTest, ValuesOverDomainsNeedEveryPlaceRead) {
    using Values = std::vector<int32_t>;
    // The limit caps the number of value combinations: a * b needs 11 * 2 = 22, so 21 is refused,
    // while a * a reads only a and needs 11. The result is sorted and without duplicates, which is
    // why a * a gives only six squares.
    struct Row {
        const char* what;
        std::vector<int32_t> words;
        int64_t limit;
        bool known;
        Values values;
    };
    // Setting this bit in a LOAD place selects a constant instead of a variable.
    const int32_t k = I::kConstantBit;
    const std::vector<Row> rows = {
        {"a + K", {I::PUSH, 0, I::LOAD, I::PUSH, k, I::LOAD, I::ADD}, 11, true, {37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47}},
        {"a * b", {I::PUSH, 0, I::LOAD, I::PUSH, 1, I::LOAD, I::MUL}, 22, true, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}},
        {"a * b, 21 combinations at most", {I::PUSH, 0, I::LOAD, I::PUSH, 1, I::LOAD, I::MUL}, 21, false, {}},
        {"a * a, one variable", {I::PUSH, 0, I::LOAD, I::PUSH, 0, I::LOAD, I::MUL}, 11, true, {0, 1, 4, 9, 16, 25}},
        {"L", {I::PUSH, k + 1, I::LOAD}, 1, true, {-7}},
        // b == 0 jumps onto the second load with top 0: it reads a there.
        {"b ? b : a", {I::PUSH, 1, I::LOAD, jz(3), I::POP, I::PUSH, 1, I::LOAD}, 100, false, {}},
        {"the place 0 + 1", {I::PUSH, 0, I::PUSH, 1, I::ADD, I::LOAD}, 100, false, {}},
        {"an assignment", {I::PUSH, 0, I::PUSH, 1, I::ASSIGN}, 100, false, {}},
        {"100 / a, a = 0 fails", {I::PUSH, 100, I::PUSH, 0, I::LOAD, I::DIV}, 100, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starting from {99} shows that the output is replaced rather than appended to, and that
        // it is left empty when the answer is false.
        Values values = {99};
        EXPECT_EQ(code(row.words)->valuesOverDomains(values, row.limit), row.known);
        EXPECT_EQ(values, row.values);
    }
    // Code that has not been finished has no values at all.
    Ref<ExpressionInterpreter> unfinished(new ExpressionInterpreter());
    unfinished->emit(I::PUSH);
    unfinished->emit(1);
    Values values;
    EXPECT_FALSE(unfinished->valuesOverDomains(values, 100));
}

TEST_F(ExpressionInterpreterTest, CallPushesZeroUnlessTheExpressionWrites) {
    GlobalState* s = state();
    // Starting from x >= 4 makes the reset visible afterwards.
    s->getZone()->tighten(0, 1, -4, false);  // x >= 4
    s->getZone()->close();
    Ref<ExpressionInterpreter> e(new ExpressionInterpreter());
    // The reset adds 0 and the constant adds 13, so ADD leaves 13.
    e->emitCall(Ref<Expression>(new ClockAssign(Ref<Expression>(new Constant(1)), 0)));
    e->emitCall(Ref<Expression>(new Constant(13)));
    e->emit(I::ADD);
    e->finish();
    EXPECT_EQ(run(e, s), "13");
    // The reset ran: x is 0 now.
    EXPECT_EQ(s->getUnpackedZone()->get(1, 0), kLessEqualZero);
    std::set<int32_t> a, b, resets;
    // The reset is recorded under 1, x's index in the zone.
    e->collect(a, b, resets);
    EXPECT_EQ(resets, std::set<int32_t>{1});
}

TEST_F(ExpressionInterpreterTest, FinishRefusesMalformedCode) {
    auto bug = [&](const std::vector<int32_t>& words, const char* message) {
        Ref<ExpressionInterpreter> e(new ExpressionInterpreter());
        for (int32_t w : words) e->emit(w);
        try {
            e->finish();
            ADD_FAILURE() << "accepted: " << message;
        } catch (const Bug& b) {
            EXPECT_STREQ(b.what(), message);
        }
    };
    bug({}, "Empty code");
    bug({28}, "Unsupported operation");
    bug({I::PUSH, 1, 255}, "Unsupported operation");
    bug({I::PUSH, 1, I::ADD}, "Stack underflow at word 2");
    bug({I::PUSH}, "Instruction at word 0 lacks its operands");
    // A target past the end fails, but a target equal to the end is allowed. A negative offset
    // fails with the same message even when its target, here the jump itself, lies inside the
    // code.
    bug({I::PUSH, 0, jz(3)}, "Jump out of the code at word 2");
    bug({I::PUSH, 0, jz(-1)}, "Jump out of the code at word 2");
    // Word 3 jumps to word 5, which is the operand of the PUSH at word 4.
    bug({I::PUSH, 1, I::NOT, jz(1), I::PUSH, 4}, "Jump into the operands of word 5");
    // At word 6 the jump path has height 1 (the kept 0), while the fall-through path has height 2
    // (0, then 4).
    bug({I::PUSH, 1, I::NOT, jz(2), I::PUSH, 4, I::PUSH, 5}, "Stack heights differ where paths meet at word 6");

    bug({I::CALL, 0}, "Call of a missing expression at word 0");
    // A well-formed sequence still fails if its final height is 0.
    bug({I::PUSH, 1, I::POP}, "Code leaves no result");

    Ref<ExpressionInterpreter> unfinished(new ExpressionInterpreter());
    unfinished->emit(I::PUSH);
    unfinished->emit(1);
    int32_t out;
    // eval checks that finish has run and refuses unchecked code.
    EXPECT_THROW(unfinished->eval(state(), &out), Bug);
}

TEST_F(ExpressionInterpreterTest, StackDepthIsBoundedAtLoad) {
    // n pushes followed by n - 1 additions reach a peak height of n, which finish returns.
    auto sum = [](int32_t n) {
        Ref<ExpressionInterpreter> e(new ExpressionInterpreter());
        e->setLine(3);
        for (int32_t i = 1; i <= n; ++i) {
            e->emit(I::PUSH);
            e->emit(i);
        }
        for (int32_t i = 1; i < n; ++i) e->emit(I::ADD);
        return e;
    };
    Ref<ExpressionInterpreter> full = sum(I::kStackSize);
    // Exactly the stack size is accepted, and the sum of 1 to 1024 is 524800.
    EXPECT_EQ(full->finish(), I::kStackSize);
    int32_t out;
    full->eval(state(), &out);
    EXPECT_EQ(out, I::kStackSize * (I::kStackSize + 1) / 2);
    try {
        // One entry too many is a user-facing RuntimeError quoting the line, not a Bug.
        sum(I::kStackSize + 1)->finish();
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Expression at line 3 needs 1025 stack entries; at most 1024 are available");
    }
}

TEST_F(ExpressionInterpreterTest, OperandFieldsRefuseWhatTheyCannotHold) {
    // The low byte is fixed, the process takes the next 8 bits (0 to 255), and the location takes
    // the top 16 bits as a signed value (-32768 to 32767).
    EXPECT_EQ(I::locationWord(255, 32767), 19 + 256 * 255 + 65536 * 32767);
    EXPECT_EQ(I::locationWord(0, -32768), static_cast<int32_t>(19u + 65536u * uint32_t(-32768)));
    EXPECT_THROW(I::locationWord(256, 0), RuntimeError);
    EXPECT_THROW(I::locationWord(-1, 0), RuntimeError);
    EXPECT_THROW(I::locationWord(0, 32768), RuntimeError);
    EXPECT_THROW(I::locationWord(0, -32769), RuntimeError);
    EXPECT_EQ(I::jumpWord(5), 22 + 256 * 5);
    // The jump offset takes the 24 bits above the low byte, but only values below 2^23 are
    // accepted.
    EXPECT_EQ(I::jumpWord((1 << 23) - 1) >> 8, (1 << 23) - 1);
    EXPECT_THROW(I::jumpWord(1 << 23), RuntimeError);
}

TEST_F(ExpressionInterpreterTest, ReportsItselfAsOneValueWithItsRange) {
    Ref<ExpressionInterpreter> e = code({I::PUSH, 1});
    // The range is whatever setRange stored, not one derived from the code.
    e->setRange(-3, 8);
    EXPECT_EQ(e->getRange(), (Expression::Bounds{-3, 8}));
    EXPECT_EQ(e->getSize(), 1);
    EXPECT_FALSE(e->isSimple());
}

}  // namespace
