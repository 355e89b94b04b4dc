#include "loading/BytecodeCompiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "LoadingFixture.h"
#include "kivo/semantics/Interpreter.h"
#include "kivo/semantics/InterpreterException.h"
#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/RuntimeError.h"
#include "model/runtime/ClockAssign.h"
#include "model/zones/Region.h"

namespace {

using namespace KIVO;
using I = ExpressionInterpreter;
using Words = std::vector<int32_t>;

// Shorthand for I::jumpWord(k), so the expected code does not spell out how a jump word is built.
int32_t jz(int32_t k) { return I::jumpWord(k); }

class BytecodeCompilerTest : public LoadingFixture {
public:
    // The order of declarations fixes every slot and id used in the expected code; the trailing
    // comments give the slot each one takes.
    void SetUp() override {
        LoadingFixture::SetUp();
        i = intVar("i", 0, 10);      // variable 0
        j = intVar("j", -5, 5);      // variable 1
        b = boolVar("b");            // variable 2
        a = intArray("a", 3, 0, 9);  // variables 3 to 5
        n = constant("N", 3);        // constant 0
        k = constArray("K", {4, 8, 15});  // constants 1 to 3
        x = clock("x");              // clock 1
        y = clock("y");              // clock 2
        d = channelArray("d", 1);    // channel id 1
        c = channelArray("c", 3);    // channel ids 2 to 4
    }

    // Compiles e as a value with a new compiler over the fixture's builder in the global process;
    // each call compiles again from scratch.
    Ref<ExpressionInterpreter> value(const expression_t& e) {
        return BytecodeCompiler(builder(), global).makeValueInterpreter(e);
    }
    Ref<ExpressionInterpreter> effect(const expression_t& e) {
        return BytecodeCompiler(builder(), global).makeEffectInterpreter(e);
    }
    // Answers the Bug message, or a marker string if none is thrown; other exceptions propagate.
    std::string bugOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Bug& e) {
            return e.what();
        }
        return "(no Bug)";
    }
    // Runs the code on the state and answers the single word it writes to out.
    static int32_t eval(const Ref<ExpressionInterpreter>& e, GlobalState* s) {
        int32_t out;
        e->eval(s, &out);
        return out;
    }

    // Symbols of the SetUp declarations, in the same order.
    symbol_t i, j, b, a, n, k, x, y, d, c;
};

TEST_F(BytecodeCompilerTest, ValueSchemes) {
    struct Row {
        const char* name;
        expression_t e;
        Words code;
    };
    // Patterns in the rows: subtraction is NEG then ADD; >=, > and != are the opposite comparison
    // followed by NOT; || is built from LAND with NOT around it; the constant N is folded to PUSH
    // 3; an array read pushes the base slot and the index, then INDEX with two further words, then
    // LOAD; and a slot of constant array K carries kConstantBit on top of its constant number 1.
    const std::vector<Row> rows = {
        {"i + 1", bin(opAdd, id(i), num(1)), {I::PUSH, 0, I::LOAD, I::PUSH, 1, I::ADD}},
        {"i - j", bin(opSubtract, id(i), id(j)), {I::PUSH, 0, I::LOAD, I::PUSH, 1, I::LOAD, I::NEG, I::ADD}},
        {"N * i folds N", bin(opMultiply, id(n), id(i)), {I::PUSH, 3, I::PUSH, 0, I::LOAD, I::MUL}},
        {"i << j", bin(opShiftLeft, id(i), id(j)), {I::PUSH, 0, I::LOAD, I::PUSH, 1, I::LOAD, I::SHL}},
        {"i && j", bin(opAnd, id(i), id(j), type_t::kindBool),
         {I::PUSH, 0, I::LOAD, jz(4), I::PUSH, 1, I::LOAD, I::LAND}},
        {"i || j", bin(opOr, id(i), id(j), type_t::kindBool),
         {I::PUSH, 0, I::LOAD, I::NOT, jz(5), I::PUSH, 1, I::LOAD, I::NOT, I::LAND, I::NOT}},
        {"i != j", cmp(opNotEqual, id(i), id(j)), {I::PUSH, 0, I::LOAD, I::PUSH, 1, I::LOAD, I::EQ, I::NOT}},
        {"i >= j", cmp(opGreaterEqual, id(i), id(j)), {I::PUSH, 0, I::LOAD, I::PUSH, 1, I::LOAD, I::LT, I::NOT}},
        {"i > j", cmp(opGreater, id(i), id(j)), {I::PUSH, 0, I::LOAD, I::PUSH, 1, I::LOAD, I::LE, I::NOT}},
        {"!b", un(opNot, id(b), type_t::kindBool), {I::PUSH, 2, I::LOAD, I::NOT}},
        {"-i", un(nodeNegate, id(i)), {I::PUSH, 0, I::LOAD, I::NEG}},
        {"i <? j", bin(opMinimum, id(i), id(j)), {I::PUSH, 0, I::LOAD, I::PUSH, 1, I::LOAD, I::MIN}},
        {"b ? i : j", ite(id(b), id(i), id(j)),
         {I::PUSH, 2, I::LOAD, jz(7), I::POP, I::PUSH, 0, I::LOAD, I::PUSH, 0, jz(6), I::POP, I::PUSH, 1,
          I::LOAD, I::PUSH, 0, I::POP}},
        {"i++", un(nodePostIncrement, id(i)),
         {I::PUSH, 0, I::DUP, I::LOAD, I::SWAP, I::DUP, I::LOAD, I::PUSH, 1, I::ADD, I::ASSIGN, I::POP}},
        {"i--", un(nodePostDecrement, id(i)),
         {I::PUSH, 0, I::DUP, I::LOAD, I::SWAP, I::DUP, I::LOAD, I::PUSH, -1, I::ADD, I::ASSIGN, I::POP}},
        {"++i", un(nodePreIncrement, id(i)), {I::PUSH, 0, I::DUP, I::LOAD, I::PUSH, 1, I::ADD, I::ASSIGN, I::LOAD}},
        {"i = j", assign(opAssign, id(i), id(j)), {I::PUSH, 0, I::PUSH, 1, I::LOAD, I::ASSIGN, I::LOAD}},
        {"a[i]", index(id(a), id(i)), {I::PUSH, 3, I::PUSH, 0, I::LOAD, I::INDEX, 1, 3, I::LOAD}},
        {"K[i] reads constants", index(id(k), id(i)),
         {I::PUSH, I::kConstantBit + 1, I::PUSH, 0, I::LOAD, I::INDEX, 1, 3, I::LOAD}},
        {"i, j", bin(nodeComma, id(i), id(j)), {I::PUSH, 0, I::LOAD, I::POP, I::PUSH, 1, I::LOAD}},
    };
    // Only the shape of the code is compared here; later tests run it.
    for (const Row& row : rows) EXPECT_EQ(value(row.e)->getCode(), row.code) << row.name;
}

TEST_F(BytecodeCompilerTest, EffectSchemesAndTheirIntervals) {
    struct Row {
        const char* name;
        expression_t e;
        Words code;
        Expression::Bounds interval;
    };
    // The rows also fix the written interval. A Boolean store goes through a branch that stores 1
    // for any non-zero value. Writing the whole array a covers slots 3 to 5. A sync answers the
    // channel id, negated for a receive, so c[i]? spans -4 to -2. An if-then-else spans both
    // branches, slots 0 to 1.
    const std::vector<Row> rows = {
        {"i := j + 1", assign(opAssign, id(i), bin(opAdd, id(j), num(1))),
         {I::PUSH, 0, I::PUSH, 1, I::LOAD, I::PUSH, 1, I::ADD, I::ASSIGN}, {0, 0}},
        {"b := i", assign(opAssign, id(b), id(i)),
         {I::PUSH, 2, I::PUSH, 0, I::LOAD, jz(3), I::POP, I::PUSH, 1, I::ASSIGN}, {2, 2}},
        {"b += 1", assign(opAddAssign, id(b), num(1)),
         {I::PUSH, 2, I::DUP, I::LOAD, I::PUSH, 1, I::ADD, jz(3), I::POP, I::PUSH, 1, I::ASSIGN}, {2, 2}},
        {"i -= j", assign(opSubtractAssign, id(i), id(j)),
         {I::PUSH, 0, I::DUP, I::LOAD, I::PUSH, 1, I::LOAD, I::NEG, I::ADD, I::ASSIGN}, {0, 0}},
        {"i >>= 2", assign(opShiftRightAssign, id(i), num(2)),
         {I::PUSH, 0, I::DUP, I::LOAD, I::PUSH, 2, I::SHR, I::ASSIGN}, {0, 0}},
        {"--i", un(nodePreDecrement, id(i)), {I::PUSH, 0, I::DUP, I::LOAD, I::PUSH, -1, I::ADD, I::ASSIGN}, {0, 0}},
        {"a[i] := 1", assign(opAssign, index(id(a), id(i)), num(1)),
         {I::PUSH, 3, I::PUSH, 0, I::LOAD, I::INDEX, 1, 3, I::PUSH, 1, I::ASSIGN}, {3, 5}},
        {"a whole", id(a), {I::PUSH, 3}, {3, 5}},
        {"c[i]!", sync(index(id(c), id(i)), 1), {I::PUSH, 2, I::PUSH, 0, I::LOAD, I::INDEX, 1, 3}, {2, 4}},
        {"c[i]?", sync(index(id(c), id(i)), 0), {I::PUSH, 2, I::PUSH, 0, I::LOAD, I::INDEX, 1, 3, I::NEG}, {-4, -2}},
        {"d!", sync(index(id(d), num(0)), 1), {I::PUSH, 1, I::PUSH, 0, I::INDEX, 1, 1}, {1, 1}},
        {"b ? (i := 1) : (j := 1)", ite(id(b), assign(opAssign, id(i), num(1)), assign(opAssign, id(j), num(1))),
         {I::PUSH, 2, I::LOAD, jz(9), I::POP, I::PUSH, 0, I::PUSH, 1, I::ASSIGN, I::PUSH, 0, jz(8), I::POP,
          I::PUSH, 1, I::PUSH, 1, I::ASSIGN, I::PUSH, 0, I::POP},
         {0, 1}},
        {"i++, j := 2", bin(nodeComma, un(nodePostIncrement, id(i)), assign(opAssign, id(j), num(2)), type_t::kindInt),
         {I::PUSH, 0, I::DUP, I::LOAD, I::SWAP, I::DUP, I::LOAD, I::PUSH, 1, I::ADD, I::ASSIGN, I::POP, I::POP,
          I::PUSH, 1, I::PUSH, 2, I::ASSIGN},
         {1, 1}},
    };
    for (const Row& row : rows) {
        Ref<ExpressionInterpreter> e = effect(row.e);
        EXPECT_EQ(e->getCode(), row.code) << row.name;
        EXPECT_EQ(e->getRange(), row.interval) << row.name;
        // Every compiled effect carries the fixture's source line.
        EXPECT_EQ(e->getLine(), line) << row.name;
    }
}

TEST_F(BytecodeCompilerTest, RunsAssignmentsAndShortCircuits) {
    // The three values are i = 4, j = 2 and b = 0, so j := i++ leaves i at 5 and j at 4.
    GlobalState* s = state({4, 2, 0});
    // j := i++ takes the old value; i is incremented.
    Ref<ExpressionInterpreter> post = effect(assign(opAssign, id(j), un(nodePostIncrement, id(i))));
    eval(post, s);
    EXPECT_EQ(s->getVariables()[0], 5);
    EXPECT_EQ(s->getVariables()[1], 4);
    // The range is checked on both stores: i = 10 cannot be incremented, j keeps its value.
    s->getVariables()[0] = 10;
    // With i at 10, the top of its range 0 to 10, the increment throws, and afterwards i is still
    // 10 and j still 4: neither store took place.
    EXPECT_THROW(eval(post, s), CannotEvaluateExpression);
    EXPECT_EQ(s->getVariables()[0], 10);
    EXPECT_EQ(s->getVariables()[1], 4);

    // Booleans store 1 for every non-zero value.
    eval(effect(assign(opAssign, id(b), num(7))), s);
    EXPECT_EQ(s->getVariables()[2], 1);
    eval(effect(assign(opAddAssign, id(b), num(1))), s);
    EXPECT_EQ(s->getVariables()[2], 1);
    // b holds 1 and 1 & 2 is 0, so the Boolean store gives 0.
    eval(effect(assign(opBitAndAssign, id(b), num(2))), s);
    EXPECT_EQ(s->getVariables()[2], 0);

    // The right operand is not evaluated when the left decides: 1 / 0 never runs.
    expression_t failing = cmp(opEqual, bin(opDivide, num(1), num(0)), num(0));
    s->getVariables()[0] = 0;
    // With i = 0 the && is decided as 0, and with i = 2 the || is decided as 1, both without
    // running the failing division.
    EXPECT_EQ(eval(value(bin(opAnd, id(i), failing, type_t::kindBool)), s), 0);
    s->getVariables()[0] = 2;
    EXPECT_EQ(eval(value(bin(opOr, id(i), failing, type_t::kindBool)), s), 1);
    s->getVariables()[0] = 3;
    s->getVariables()[1] = 5;
    EXPECT_EQ(eval(value(bin(opAnd, id(i), id(j), type_t::kindBool)), s), 1);
    s->getVariables()[0] = 0;
    s->getVariables()[1] = 0;
    EXPECT_EQ(eval(value(bin(opOr, id(i), id(j), type_t::kindBool)), s), 0);
    try {
        eval(value(bin(opAnd, num(1), failing, type_t::kindBool)), s);
        ADD_FAILURE();
    } catch (const CannotEvaluateExpression& e) {
        EXPECT_STREQ(e.what(), "Division by zero at line 7");
    }
    // Index bounds.
    s->getVariables()[0] = 3;
    // a has three slots, so index 3 is out of bounds and throws, while K[2] reads 15.
    EXPECT_THROW(eval(value(index(id(a), id(i))), s), CannotEvaluateExpression);
    s->getVariables()[0] = 2;
    EXPECT_EQ(eval(value(index(id(k), id(i))), s), 15);
}

TEST_F(BytecodeCompilerTest, ClockResetsAreSeparateValueAndEffectCode) {
    Ref<ExpressionInterpreter> e = effect(assign(opAssign, id(x), num(3)));
    // A clock reset compiles to a CALL of embedded entry 0, a ClockAssign that holds separate code
    // for the clock and for the value.
    EXPECT_EQ(e->getCode(), (Words{I::CALL, 0}));
    EXPECT_EQ(e->getRange(), (Expression::Bounds{1, 1}));
    ASSERT_EQ(e->getEmbedded().size(), 1u);
    auto* reset = dynamic_cast<ClockAssign*>(e->getEmbedded()[0].get());
    ASSERT_NE(reset, nullptr);
    auto* clockCode = dynamic_cast<ExpressionInterpreter*>(reset->getClock().get());
    auto* valueCode = dynamic_cast<ExpressionInterpreter*>(reset->getValue().get());
    ASSERT_NE(clockCode, nullptr);
    ASSERT_NE(valueCode, nullptr);
    EXPECT_EQ(clockCode->getCode(), (Words{I::PUSH, 1}));
    // The value is clamped against 0 with MAX.
    EXPECT_EQ(valueCode->getCode(), (Words{I::PUSH, 3, I::PUSH, 0, I::MAX}));
    // The value's range is taken before MAX; 3 may set a clock above 0.
    EXPECT_EQ(valueCode->getRange(), (Expression::Bounds{3, 3}));
    // Compiling a reset to 3 sets the static non-zero-reset flag, which the next step clears.
    EXPECT_TRUE(ClockAssign::hasNonZeroReset());

    // A reset to a negative value resets to 0; resets of a clock array element go by index.
    ClockAssign::clearNonZeroReset();
    GlobalState* s = state();
    s->getZone()->tighten(0, 1, -5, false);  // x >= 5
    s->getZone()->close();
    Ref<ExpressionInterpreter> negative = effect(assign(opAssign, id(x), num(-4)));
    // A constant negative reset does not set the flag.
    EXPECT_FALSE(ClockAssign::hasNonZeroReset());
    EXPECT_EQ(eval(negative, s), 0);
    // After the reset both zone entries between x and the reference clock are "<= 0", so x is
    // exactly 0.
    EXPECT_EQ(s->getUnpackedZone()->get(1, 0), kLessEqualZero);
    EXPECT_EQ(s->getUnpackedZone()->get(0, 1), kLessEqualZero);

    std::set<int32_t> first, second, resets;
    // collect lists clock 1, x, among the resets.
    e->collect(first, second, resets);
    EXPECT_EQ(resets, std::set<int32_t>{1});
}

TEST_F(BytecodeCompilerTest, ClockComparisonsBecomeConstraints) {
    struct Row {
        const char* name;
        expression_t e;
        Words code;
    };
    expression_t diff = bin(opSubtract, id(x), id(y), type_t::kindDiff);
    // A constraint pushes two clock indices and then a bound word: c shifted left by 1, ORed with
    // 1 when non-strict, so x - y <= 3 gives 7. A lone clock is paired with clock 0, a lower bound
    // swaps the clocks and negates c, so 3 < x gives -6, and an equality is two constraints joined
    // by LAND.
    const std::vector<Row> rows = {
        {"x - y <= 3", cmp(opLessEqual, diff, num(3)),
         {I::PUSH, 1, I::PUSH, 2, I::PUSH, 3, I::PUSH, 1, I::SHL, I::PUSH, 1, I::OR, I::CONSTRAINT}},
        {"3 < x", cmp(opLess, num(3), id(x)),
         {I::PUSH, 0, I::PUSH, 1, I::PUSH, 3, I::NEG, I::PUSH, 1, I::SHL, I::CONSTRAINT}},
        {"x < 0 with no bound", cmp(opLess, id(x), id(y)), {I::PUSH, 1, I::PUSH, 2, I::PUSH, 0, I::CONSTRAINT}},
        {"x >= i", cmp(opGreaterEqual, id(x), id(i)),
         {I::PUSH, 0, I::PUSH, 1, I::PUSH, 0, I::LOAD, I::NEG, I::PUSH, 1, I::SHL, I::PUSH, 1, I::OR,
          I::CONSTRAINT}},
        {"x == 2", cmp(opEqual, id(x), num(2)),
         {I::PUSH, 1, I::PUSH, 0, I::PUSH, 2, I::PUSH, 1, I::SHL, I::PUSH, 1, I::OR, I::CONSTRAINT,
          I::PUSH, 0, I::PUSH, 1, I::PUSH, 2, I::NEG, I::PUSH, 1, I::SHL, I::PUSH, 1, I::OR, I::CONSTRAINT,
          I::LAND}},
    };
    for (const Row& row : rows) EXPECT_EQ(value(row.e)->getCode(), row.code) << row.name;

    // The raw bounds they form, on the zone x - y in [1, 3], y = 2 (so x in [3, 5]).
    GlobalState* s = state({4});
    Region* z = s->getZone();
    z->tighten(2, 0, 2, false);
    z->tighten(0, 2, -2, false);
    z->tighten(1, 2, 3, false);
    z->tighten(2, 1, -1, false);
    z->close();
    struct Check {
        expression_t e;
        int32_t holds;
    };
    // A constraint answers 1 when some point of the zone meets it. 4 < x holds because x may be 5,
    // while 5 < x and x - y < 1 do not; x + 1 >= 6 holds at x = 5, but x + 1 >= 7 does not.
    const std::vector<Check> checks = {
        {cmp(opLessEqual, diff, num(1)), 1}, {cmp(opLess, diff, num(1)), 0},
        {cmp(opLess, num(4), id(x)), 1},     {cmp(opLess, num(5), id(x)), 0},
        {cmp(opEqual, id(x), num(5)), 1},    {cmp(opEqual, id(x), num(6)), 0},
        {cmp(opGreaterEqual, id(x), id(i)), 1}, {cmp(opGreater, id(x), num(5)), 0},
        {cmp(opGreaterEqual, bin(opAdd, id(x), num(1), type_t::kindGuard), num(6)), 1},
        {cmp(opGreaterEqual, bin(opAdd, id(x), num(1), type_t::kindGuard), num(7)), 0},
    };
    for (const Check& check : checks) EXPECT_EQ(eval(value(check.e), s), check.holds) << check.e.toString();
}

TEST_F(BytecodeCompilerTest, RefusalsAndFaults) {
    // x != 2 has no single constraint form and is refused as a Bug.
    EXPECT_EQ(bugOf([&] { value(cmp(opNotEqual, id(x), num(2))); }), "Cannot normalise constraint of this kind");
    expression_t call = expression_t::createNary(at(), nodeCall, {id(i)}, intType(0, 5));
    EXPECT_EQ(bugOf([&] { value(call); }), "Operation 527 not supported.");
    // A bare i++ as an effect, a sync on the whole array d and a store into a channel are each
    // refused as a Bug.
    EXPECT_EQ(bugOf([&] { effect(un(nodePostIncrement, id(i))); }), "Cannot build expression");
    EXPECT_EQ(bugOf([&] { effect(sync(id(d), 2)); }), "Cannot build expression");
    EXPECT_EQ(bugOf([&] { effect(assign(opAssign, index(id(d), num(0)), num(0))); }), "Not supported");
    symbol_t unknown = declare(type_t::kindVoid, "v");
    // A variable declared with the void kind has no code scheme.
    EXPECT_EQ(bugOf([&] { effect(id(unknown)); }), "Type is unsupported");

    // Clock bounds must keep their raw form 2c + 1, and its negation, below the "no bound"
    // word: at most 2^30 - 2 either way, for a bound written, computed or read from a
    // variable whose range reaches beyond. Resets are held to the same largest value.
    const int32_t big = (1 << 30) - 2;
    symbol_t wide = intVar("wide", 0, big + 1);
    symbol_t low = intVar("low", -big - 1, 0);
    symbol_t fits = intVar("fits", -big, big);
    struct Row {
        const char* what;
        expression_t e;
        bool refused;
    };
    // Refusals come at compile time as RuntimeError. They also cover bounds that only arise after
    // folding or moving a constant, as in big - 1 + 2 and x - 1 <= big, and variables whose
    // declared range passes the limit by one, as wide and low do; fits stays inside on both sides.
    const std::vector<Row> rows = {
        {"x <= largest", cmp(opLessEqual, id(x), num(big)), false},
        {"x <= largest + 1", cmp(opLessEqual, id(x), num(big + 1)), true},
        {"x < largest + 1", cmp(opLess, id(x), num(big + 1)), true},
        {"x >= largest", cmp(opGreaterEqual, id(x), num(big)), false},
        {"x >= largest + 1", cmp(opGreaterEqual, id(x), num(big + 1)), true},
        {"x >= -largest", cmp(opGreaterEqual, id(x), num(-big)), false},
        {"x >= -largest - 1", cmp(opGreaterEqual, id(x), num(-big - 1)), true},
        {"x - y <= -largest - 1", cmp(opLessEqual, bin(opSubtract, id(x), id(y), id(x).getType()), num(-big - 1)), true},
        {"x <= largest - 1 + 2", cmp(opLessEqual, id(x), bin(opAdd, num(big - 1), num(2))), true},
        {"x - 1 <= largest", cmp(opLessEqual, bin(opSubtract, id(x), num(1), id(x).getType()), num(big)), true},
        {"x <= wide", cmp(opLessEqual, id(x), id(wide)), true},
        {"x > low", cmp(opGreater, id(x), id(low)), true},
        {"x == fits", cmp(opEqual, id(x), id(fits)), false},
        {"x := largest", assign(opAssign, id(x), num(big)), false},
        {"x := largest + 1", assign(opAssign, id(x), num(big + 1)), true},
        {"x := wide", assign(opAssign, id(x), id(wide)), true},
        {"x := low", assign(opAssign, id(x), id(low)), false},  // negative values reset to 0
    };
    for (const Row& row : rows) {
        // Assignments compile as effects and comparisons as values.
        auto compile = [&] { return row.e.getKind() == opAssign ? effect(row.e) : value(row.e); };
        if (row.refused) {
            EXPECT_THROW(compile(), RuntimeError) << row.what;
        } else {
            EXPECT_NO_THROW(compile()) << row.what;
        }
    }
    GlobalState* s = state();
    // The largest accepted bounds still compile to code that runs and holds on the initial zone.
    EXPECT_EQ(eval(value(cmp(opLessEqual, id(x), num(big))), s), 1);
    EXPECT_EQ(eval(value(cmp(opGreaterEqual, id(x), num(-big))), s), 1);
}

TEST_F(BytecodeCompilerTest, ParametersMembersAndLocationsResolveInTheirProcess) {
    template_t& t = model.addTemplate("T", scope_t::createScope());
    // Two processes of one template get one slot each for the local n, registered through indices
    // and IntegerInfo after the SetUp variables, so q is Q's slot and q - 1 is P's.
    symbol_t local = model.addVariable(t, intType(0, 100), "n", {}).symbol;
    t.addLocation("L0", {});
    location_t& l1 = t.addLocation("L1", {});
    symbol_t first = t.symbol;
    model.addProcess(first);
    symbol_t second = t.symbol;
    process_t& p = model.addProcess(second);
    ASSERT_EQ(p.index, 1);
    indices.setIndex(0, local, IntegerInfo::size());
    IntegerInfo::addVariable("P.n", 0, 100, 0);
    indices.setIndex(1, local, IntegerInfo::size());
    IntegerInfo::addVariable("Q.n", 0, 100, 0);
    const int32_t q = IntegerInfo::size() - 1;

    // Q.n from the global scope: Q's own n.
    int32_t member = t.frame.getIndexOf("n");
    expression_t qn = expression_t::createDot(at(), id(second), member, local.getType());
    // Q.n read from the global scope loads slot q.
    EXPECT_EQ(value(qn)->getCode(), (Words{I::PUSH, q, I::LOAD}));
    EXPECT_EQ(effect(assign(opAssign, qn, num(1)))->getCode(), (Words{I::PUSH, q, I::PUSH, 1, I::ASSIGN}));
    // Q.L1: a location test of process 1.
    expression_t ql = expression_t::createDot(at(), id(second), t.frame.getIndexOf("L1"), type_t::kindInt);
    // A location test compiles to one location word for process 1 and location 1, and it evaluates
    // to 1 once process 1 is in L1.
    EXPECT_EQ(value(ql)->getCode(), (Words{I::locationWord(1, 1)}));
    GlobalState* s = state();
    s->setLocation(1, 1);
    EXPECT_EQ(eval(value(ql), s), 1);

    // Inside process 0, n is process 0's n and L1 tests process 0.
    InternalExpressionBuilder inP(model.getProcesses().front(), indices, model, Ref<System>());
    // A builder for process 0 resolves the bare n to P's slot and tests L1 in process 0.
    EXPECT_EQ(BytecodeCompiler(inP, inP.getProcess()).makeValueInterpreter(id(local))->getCode(),
              (Words{I::PUSH, q - 1, I::LOAD}));
    expression_t here = id(l1.symbol);
    here.setType(type_t::kindInt);
    EXPECT_EQ(BytecodeCompiler(inP, inP.getProcess()).makeValueInterpreter(here)->getCode(),
              (Words{I::locationWord(0, 1)}));
    // With its location type left in place, the same identifier is refused with the constraint
    // message; giving it the int type, as above, is what makes it a location test.
    EXPECT_EQ(bugOf([&] { BytecodeCompiler(inP, inP.getProcess()).makeValueInterpreter(id(l1.symbol)); }),
              "Cannot normalise constraint of this kind");

    // A reference parameter bound to a[2] compiles as a[2]; a value parameter bound to N + 1
    // as that expression.
    scope_t parameters = scope_t::createScope();
    symbol_t ref = parameters.addSymbol("r", intType(0, 9).setPrefix(true, prefixReference));
    symbol_t val = parameters.addSymbol("v", intType(0, 9));
    // A process built by hand at index 0, whose mapping binds the parameters directly.
    process_t bound;
    bound.index = 0;
    bound.mapping[ref] = index(id(a), num(2));
    bound.mapping[val] = bin(opAdd, id(n), num(1));
    InternalExpressionBuilder withArguments(bound, indices, model, Ref<System>());
    // Assigning through r writes a[2], which is slot 3 + 2 = 5, so the interval is 5 to 5.
    EXPECT_EQ(withArguments.buildEffect(assign(opAssign, id(ref), num(1)))->getRange(), (Expression::Bounds{5, 5}));
    // Expected code: a's base slot 3, index 2 and INDEX for r, then N folded to 3 plus 1 for v,
    // then ASSIGN.
    EXPECT_EQ(BytecodeCompiler(withArguments, bound).makeEffectInterpreter(assign(opAssign, id(ref), id(val)))->getCode(),
              (Words{I::PUSH, 3, I::PUSH, 2, I::INDEX, 1, 3, I::PUSH, 3, I::PUSH, 1, I::ADD, I::ASSIGN}));
}

// Random well-typed integer expressions over i, j, a[...] and the constants, compiled and run
// against a naive evaluator of the tree (short-circuiting like the code), which is checked in
// turn against the parser library's constant interpreter wherever the latter has a value.
class RandomExpressions {
public:
    RandomExpressions(BytecodeCompilerTest& t, std::mt19937& rng) : t(t), rng(rng) {}

    // Builds a random tree of the given depth; before the depth runs out, each node is a leaf with
    // chance 1 in 5. A Boolean request draws only cases 0 to 2, that is comparisons and logic,
    // not, and if-then-else.
    expression_t make(int depth, bool boolean = false) {
        if (depth == 0 || pick(5) == 0) return leaf();
        static const int32_t arithmetic[] = {opAdd, opSubtract, opMultiply, opDivide, opModulo, opBitAnd, opBitOr,
                                             opBitXor, opShiftLeft, opShiftRight, opMinimum, opMaximum};
        static const int32_t logical[] = {opAnd, opOr, opLess, opLessEqual, opEqual, opNotEqual,
                                          opGreaterEqual, opGreater};
        switch (pick(boolean ? 3 : 6)) {
            case 0: {
                // Operands of comparisons and of && and || are drawn as integer expressions, not
                // Booleans.
                int32_t op = logical[pick(8)];
                return t.bin(op, make(depth - 1), make(depth - 1), type_t::kindBool);
            }
            case 1: return t.un(opNot, make(depth - 1), type_t::kindBool);
            case 2: return t.ite(make(depth - 1, true), make(depth - 1), make(depth - 1));
            case 3: return t.un(nodeNegate, make(depth - 1));
            default: return t.bin(arithmetic[pick(12)], make(depth - 1), make(depth - 1));
        }
    }

    // nullopt when evaluation fails.
    std::optional<int32_t> naive(const expression_t& e, const std::vector<int32_t>& v) {
        // Wraps a 64-bit result to 32 bits modulo 2^32, so INT32_MAX + 1 gives INT32_MIN.
        auto w = [](int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x))); };
        switch (e.getKind()) {
            case nodeConstant: return e.getValue();
            case nodeIdentifier:
                if (e.getSymbol() == t.i) return v[0];
                if (e.getSymbol() == t.j) return v[1];
                // Any other identifier is N, whose value is 3.
                return 3;  // N
            case nodeIndex: {
                auto ix = naive(e[1], v);
                // An index outside 0 to 2 counts as a failed evaluation.
                if (!ix || *ix < 0 || *ix > 2) return std::nullopt;
                // K's values 4, 8 and 15 are those given to constArray in SetUp.
                return e[0].getSymbol() == t.a ? v[3 + *ix] : std::vector<int32_t>{4, 8, 15}[*ix];
            }
            case opNot: {
                auto x = naive(e[0], v);
                if (!x) return x;
                return *x == 0;
            }
            case nodeNegate: {
                auto x = naive(e[0], v);
                if (!x) return x;
                return w(-int64_t(*x));
            }
            case nodeInlineIf: {
                auto cond = naive(e[0], v);
                if (!cond) return cond;
                return naive(*cond ? e[1] : e[2], v);
            }
            case opAnd:
            case opOr: {
                auto l = naive(e[0], v);
                if (!l) return l;
                // The left operand decides when && sees 0 or || sees non-zero; then the answer is
                // 0 for && and 1 for ||, and the right side is never evaluated, so its failures do
                // not count.
                if ((e.getKind() == opAnd) == (*l == 0)) return e.getKind() == opOr;
                auto r = naive(e[1], v);
                if (!r) return r;
                return *r != 0;
            }
            default: break;
        }
        auto lo = naive(e[0], v);
        if (!lo) return lo;
        auto ro = naive(e[1], v);
        if (!ro) return ro;
        int64_t l = *lo, r = *ro;
        switch (e.getKind()) {
            case opAdd: return w(l + r);
            case opSubtract: return w(l - r);
            case opMultiply: return w(l * r);
            // Division and modulo by zero fail. Dividing in 64 bits, INT32_MIN / -1 gives 2^31,
            // which w wraps back to INT32_MIN.
            case opDivide: if (r == 0) return std::nullopt; return w(l / r);
            case opModulo: if (r == 0) return std::nullopt; return w(l % r);
            case opBitAnd: return w(l & r);
            case opBitOr: return w(l | r);
            case opBitXor: return w(l ^ r);
            // Negative shift counts fail; other counts are taken modulo 32, so a shift by 33
            // shifts by 1.
            case opShiftLeft: if (r < 0) return std::nullopt; return w(l << (r & 31));
            case opShiftRight: if (r < 0) return std::nullopt; return w(l >> (r & 31));
            case opMinimum: return w(std::min(l, r));
            case opMaximum: return w(std::max(l, r));
            case opLess: return l < r;
            case opLessEqual: return l <= r;
            case opEqual: return l == r;
            case opNotEqual: return l != r;
            case opGreaterEqual: return l >= r;
            case opGreater: return l > r;
        }
        // Reached only for a kind the generator never makes.
        ADD_FAILURE() << "kind " << e.getKind();
        return std::nullopt;
    }

private:
    // Answers a number from 0 to n - 1 as the remainder of one draw.
    int pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }
    expression_t leaf() {
        // The literals sit near the ends of the 32-bit range and around the shift width 32, to
        // exercise wrapping and shift counts.
        static const int32_t literals[] = {0, 1, -1, 2, 3, 7, 31, 32, 33, -32, 1 << 30,
                                           std::numeric_limits<int32_t>::max(),
                                           std::numeric_limits<int32_t>::min()};
        switch (pick(6)) {
            case 0: return t.id(t.i);
            case 1: return t.id(t.j);
            case 2: return t.id(t.n);
            // An array read takes either a constant index from 0 to 3, which is out of range when
            // it is 3, or i, whose drawn values run from 0 to 10.
            case 3: return t.index(t.id(pick(2) ? t.a : t.k), pick(2) ? t.num(pick(4)) : t.id(t.i));
            default: return t.num(literals[pick(13)]);
        }
    }

    BytecodeCompilerTest& t;
    std::mt19937& rng;
};

TEST_F(BytecodeCompilerTest, RandomExpressionsAgreeWithTheTreeEvaluators) {
    // A fixed seed makes every run draw the same expressions.
    std::mt19937 rng(2026);
    RandomExpressions gen(*this, rng);
    int agreedWithConstantInterpreter = 0;
    for (int round = 0; round < 3000; ++round) {
        // Depths cycle from 1 to 5 over the rounds.
        expression_t e = gen.make(1 + round % 5);
        // Values stay in each declared range: i 0 to 10, j -5 to 5, b at 0 because no generated
        // expression reads it, and a's three slots 0 to 9.
        std::vector<int32_t> v = {int32_t(rng() % 11), int32_t(rng() % 11) - 5, 0,
                                  int32_t(rng() % 10), int32_t(rng() % 10), int32_t(rng() % 10)};
        std::optional<int32_t> expected = gen.naive(e, v);
        Ref<ExpressionInterpreter> code;
        try {
            code = value(e);
        } catch (const std::exception& failure) {
            FAIL() << failure.what() << " compiling " << e.toString();
        }
        std::optional<int32_t> got;
        try {
            // A failed run leaves got empty, which matches the nullopt that naive answers for the
            // same failure.
            got = eval(code, state(v));
        } catch (const CannotEvaluateExpression&) {
        }
        ASSERT_EQ(got, expected) << e.toString() << " with i=" << v[0] << " j=" << v[1];

        // The parser library's interpreter with the state's values bound to the variables.
        valuation_t values = model.getConstantValuation();
        values[i] = num(v[0]);
        values[j] = num(v[1]);
        values[a] = expression_t::createNary(at(), nodeList, {num(v[3]), num(v[4]), num(v[5])}, type_t());
        try {
            int32_t reference = Interpreter(values).evaluate(e);
            // The comparison is made only where naive has a value, and the interpreter's own
            // refusals are skipped; the count records how many rounds were compared.
            if (expected) {
                ASSERT_EQ(*expected, reference) << e.toString();
                ++agreedWithConstantInterpreter;
            }
        } catch (const InterpreterException&) {
        }
    }
    // More than 1000 of the 3000 rounds must have reached the comparison with the constant
    // interpreter.
    EXPECT_GT(agreedWithConstantInterpreter, 1000);
}

}  // namespace
