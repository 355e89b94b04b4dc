/*
 * Checks the constant-expression interpreter. binop is compared against 64-bit arithmetic
 * truncated to 32 bits, using fixed and seeded random operands. evaluate, sizeOfType and
 * evaluateRange are run against a fixture's valuation of constant symbols, with expression trees
 * built by the num, bin and list helpers at one shared position. The valuation tests cover
 * constants defined from constants, arrays and records flattened to cells, and type sizes that
 * refuse overflow. They also cover merging and rebinding valuations, and long, doubling, cyclic
 * and over-deep definitions. Interpreters that take a valuation are built after the constants they
 * read are bound.
 */
#include "kivo/semantics/Interpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "kivo/semantics/EvaluationLimitException.h"
#include "kivo/semantics/InterpreterException.h"
#include "kivo/semantics/Scope.h"

namespace KIVO {
namespace {

// One source position shared by every node the helpers build.
const position_t at{1, 1, 1, 2};
constexpr int32_t intMin = std::numeric_limits<int32_t>::min();
constexpr int32_t intMax = std::numeric_limits<int32_t>::max();

expression_t num(int32_t v) { return expression_t::createConstant(at, v); }
expression_t bin(int32_t k, expression_t l, expression_t r) {
    return expression_t::createBinary(at, k, l, r, type_t::kindUnknown);
}
// An initialiser list, which evaluates to nested cells when it initialises an array or record.
expression_t list(std::vector<expression_t> items) {
    return expression_t::createNary(at, nodeList, items, type_t());
}

// The reference: 64-bit arithmetic truncated to 32 bits.
int32_t truncate(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Computes the expected result in 64 bits so nothing can overflow, then truncates where the 32-bit
// result could wrap. Bit operations, comparisons and logic on 32-bit inputs already fit. For
// example, intMax + 1 = 2147483648 truncates to intMin. A code without a case records a test
// failure.
int64_t reference(int32_t l, int32_t op, int32_t r) {
    int64_t a = l, b = r;
    switch (op) {
    case opAdd: return truncate(a + b);
    case opSubtract: return truncate(a - b);
    case opMultiply: return truncate(a * b);
    case opDivide: return truncate(a / b);
    case opModulo: return truncate(a % b);
    case opBitAnd: return a & b;
    case opBitOr: return a | b;
    case opBitXor: return a ^ b;
    // Only the low five bits of the count are used: a count of 33 shifts by 1, and a count of -1
    // shifts by 31.
    case opShiftLeft: return truncate(a << (b & 31));
    case opShiftRight: return a >> (b & 31);
    // Logic operators yield exactly 0 or 1, so 2 and 3 gives 1.
    case opAnd: return a != 0 && b != 0;
    case opOr: return a != 0 || b != 0;
    case opMinimum: return a < b ? a : b;
    case opMaximum: return a > b ? a : b;
    case opLess: return a < b;
    case opLessEqual: return a <= b;
    case opEqual: return a == b;
    case opNotEqual: return a != b;
    case opGreaterEqual: return a >= b;
    case opGreater: return a > b;
    }
    ADD_FAILURE() << "no reference for " << op;
    return 0;
}

TEST(InterpreterTest, BinopAgainstTruncated64BitArithmetic) {
    // These codes must match the cases in reference, or reference reports a failure.
    const int32_t ops[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23, 24, 25};
    std::vector<int32_t> values = {0,      1,      -1,         2,          -2,         31,         32,
                                   33,     -31,    -32,        1000,       -1000,      65535,      65536,
                                   intMax, intMin, intMax - 1, intMin + 1, 0x55555555, -0x55555555};
    // The fixed seed makes the 200 random operands the same on every run, so a failing triple can
    // be replayed.
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) values.push_back(static_cast<int32_t>(rng()));
    // The loops cover 20 codes over 220 values on each side, 968000 checks in all.
    for (int32_t op : ops) {
        for (int32_t l : values) {
            for (int32_t r : values) {
                // Division and modulo by zero must throw instead of wrapping. So must intMin
                // divided by -1, whose true quotient 2147483648 does not fit, even though intMin *
                // -1 wraps to intMin.
                bool undefined = (op == opDivide || op == opModulo) && (r == 0 || (l == intMin && r == -1));
                if (undefined) {
                    EXPECT_THROW(Interpreter::binop(l, op, r), InterpreterException)
                        << l << " " << op << " " << r;
                } else {
                    // ASSERT stops at the first mismatch, so one broken operator gives one message
                    // rather than thousands.
                    ASSERT_EQ(Interpreter::binop(l, op, r), reference(l, op, r))
                        << l << " " << op << " " << r;
                }
            }
        }
    }
}

TEST(InterpreterTest, BinopEdgeValues) {
    struct Row {
        int32_t l, op, r, result;
    } rows[] = {
        {7, opDivide, 2, 3},
        {-7, opDivide, 2, -3},
        {-7, opModulo, 2, -1},
        {7, opModulo, -2, 1},
        {1, opShiftLeft, 33, 2},
        {-8, opShiftRight, 1, -4},
        {1, opShiftLeft, 31, intMin},
        {intMin, opShiftRight, 31, -1},
        {5, opMinimum, 3, 3},
        {5, opMaximum, 3, 5},
        {intMax, opAdd, 1, intMin},
        {intMin, opSubtract, 1, intMax},
        {intMin, opMultiply, -1, intMin},
        {65536, opMultiply, 65536, 0},
        {2, opAnd, 3, 1},
        {0, opOr, -5, 1},
        {0, opAnd, 1, 0},
        {1, opShiftLeft, -1, intMin},
    };
    // Division truncates toward zero (-7 / 2 = -3), and the remainder takes the dividend's sign
    // (-7 % 2 = -1, 7 % -2 = 1). 65536 * 65536 = 2^32 wraps to 0.
    for (const Row& r : rows)
        EXPECT_EQ(Interpreter::binop(r.l, r.op, r.r), r.result) << r.l << " " << r.op << " " << r.r;
    // Codes outside the handled set, negative ones included, are rejected with an exception.
    for (int32_t bad : {14, 15, 19, 26, 30, 40, 64, 512, -1})
        EXPECT_THROW(Interpreter::binop(1, bad, 1), InterpreterException);
}

// Holds one scope for the symbols and a valuation mapping constant symbols to their initialisers,
// for use by the tests below.
class InterpreterValuationTest : public ::testing::Test {
protected:
    InterpreterValuationTest() : scope(scope_t::createScope()) {}

    // Adds a const-prefixed symbol and binds its initialiser. Names may repeat, since the
    // valuation is keyed by symbol, not by name.
    symbol_t constant(const char* name, type_t type, expression_t init) {
        symbol_t s = scope.addSymbol(name, type.setPrefix(true, prefixConst));
        valuation[s] = init;
        return s;
    }
    expression_t id(const symbol_t& s) { return expression_t::createIdentifier(at, s); }

    scope_t scope;
    valuation_t valuation;
};

TEST_F(InterpreterValuationTest, ConstantsFromConstants) {
    symbol_t m = constant("M", type_t::kindInt, num(3));
    // N = 2 * M = 6, read through M's binding.
    symbol_t n = constant("N", type_t::kindInt, bin(opMultiply, num(2), id(m)));
    symbol_t v = scope.addSymbol("v", type_t::kindInt);
    Interpreter interpreter(valuation);
    EXPECT_EQ(interpreter.evaluate(id(n)), 6);
    // v has a symbol but no binding, so it has no value.
    EXPECT_THROW(interpreter.evaluate(id(v)), InterpreterException);
    // Both operands are always evaluated.
    EXPECT_THROW(interpreter.evaluate(bin(opAnd, num(0), id(v))), InterpreterException);
    EXPECT_THROW(interpreter.evaluate(bin(opOr, num(1), id(v))), InterpreterException);
    // An empty expression throws rather than yielding a value.
    EXPECT_THROW(interpreter.evaluate(expression_t()), InterpreterException);
    // The inline if evaluates only the branch taken.
    expression_t ite = expression_t::createTernary(at, nodeInlineIf, id(m), num(10), id(v), type_t());
    // M is 3, which is nonzero, so 10 is returned and the unbound v is never read.
    EXPECT_EQ(interpreter.evaluate(ite), 10);
    EXPECT_EQ(interpreter.evaluate(expression_t::createUnary(at, opNot, id(m), type_t())), 0);
    EXPECT_EQ(interpreter.evaluate(expression_t::createUnary(at, opNot, num(0), type_t())), 1);
    EXPECT_EQ(interpreter.evaluate(expression_t::createUnary(at, nodeNegate, id(m), type_t())), -3);
    // Negating intMin wraps back to intMin, just like multiplying by -1.
    EXPECT_EQ(interpreter.evaluate(expression_t::createUnary(at, nodeNegate, num(intMin), type_t())), intMin);
    // M - 3 is 0, so a division by zero nested inside the expression is still caught.
    EXPECT_THROW(interpreter.evaluate(bin(opDivide, num(1), bin(opSubtract, id(m), num(3)))),
                 InterpreterException);
}

// Assignment, increments, sync, deadlock, rate, leads-to, comma and calls are refused even when
// every operand is a constant.
TEST_F(InterpreterValuationTest, NonConstantKindsThrow) {
    symbol_t m = constant("M", type_t::kindInt, num(3));
    Interpreter interpreter(valuation);
    std::vector<expression_t> refused = {
        bin(opAssign, id(m), num(1)),
        expression_t::createUnary(at, nodePostIncrement, id(m), type_t()),
        expression_t::createUnary(at, nodePreDecrement, id(m), type_t()),
        expression_t::createSync(at, id(m), 1),
        expression_t::createDeadlock(at),
        expression_t::createUnary(at, opRate, id(m), type_t()),
        bin(opLeadsTo, num(1), num(1)),
        bin(nodeComma, num(1), num(2)),
        expression_t::createNary(at, nodeCall, {id(m)}, type_t::kindInt),
    };
    // toString names the expression that failed to throw.
    for (const expression_t& e : refused)
        EXPECT_THROW(interpreter.evaluate(e), InterpreterException) << e.toString();
}

TEST_F(InterpreterValuationTest, ArraysAndRecords) {
    type_t array3 = type_t::createArray(num(3), type_t::kindInt);
    symbol_t a = constant("a", array3, list({num(1), num(2), num(3)}));
    scope_t fields = scope_t::createScope();
    fields.addSymbol("x", type_t::kindInt);
    fields.addSymbol("y", type_t::createArray(num(2), type_t::kindInt));
    fields.addSymbol("z", type_t::kindBool);
    type_t recordType = type_t::createRecord(fields);
    // r has type {x: int, y: int[2], z: bool} and is initialised to 1, {2, 3}, 1, which is five
    // cells when flattened.
    symbol_t r = constant("r", recordType, list({num(1), list({num(2), num(3)}), num(1)}));
    Interpreter interpreter(valuation);

    auto index = [&](expression_t arr, expression_t i) {
        type_t t = arr.getType();
        return expression_t::createBinary(at, nodeIndex, arr, i,
                                          t.getBase() == type_t::kindArray ? t.getSub() : type_t());
    };
    EXPECT_EQ(interpreter.evaluate(index(id(a), num(2))), 3);
    EXPECT_EQ(interpreter.evaluate(index(id(a), num(0))), 1);
    // Valid indices are 0 to 2, so 3 and -1 throw.
    EXPECT_THROW(interpreter.evaluate(index(id(a), num(3))), InterpreterException);
    EXPECT_THROW(interpreter.evaluate(index(id(a), num(-1))), InterpreterException);

    std::vector<int32_t> cells = {99};
    // Evaluating into a vector appends the flattened cells after what it already holds, so 99
    // stays first.
    interpreter.evaluate(id(r), cells);
    EXPECT_EQ(cells, (std::vector<int32_t>{99, 1, 2, 3, 1}));

    auto member = [&](int32_t m) {
        return expression_t::createDot(at, id(r), m,
                                       m >= 0 && m < fields.getSize() ? fields[m].getType() : type_t());
    };
    cells = {7};
    // Field 1 is y, which appends its two cells, 2 and 3.
    interpreter.evaluate(member(1), cells);
    EXPECT_EQ(cells, (std::vector<int32_t>{7, 2, 3}));
    EXPECT_EQ(interpreter.evaluate(member(0)), 1);
    EXPECT_EQ(interpreter.evaluate(member(2)), 1);
    // Indexing into a record field: y[1] = 3.
    EXPECT_EQ(interpreter.evaluate(index(member(1), num(1))), 3);
    EXPECT_THROW(interpreter.evaluate(member(3)), InterpreterException);
    EXPECT_THROW(interpreter.evaluate(member(-1)), InterpreterException);

    // An initialiser of the wrong size for its type.
    symbol_t shortArray = constant("s", array3, list({num(1), num(2)}));
    Interpreter second(valuation);
    EXPECT_THROW(second.evaluate(index(id(shortArray), num(0))), InterpreterException);
    // A list where one cell is needed.
    EXPECT_THROW(second.evaluate(bin(opAdd, id(a), num(1))), InterpreterException);
}

TEST_F(InterpreterValuationTest, SizeOfType) {
    scope_t fields = scope_t::createScope();
    fields.addSymbol("i", type_t::kindInt);
    fields.addSymbol("b", type_t::createArray(num(2), type_t::kindBool));
    type_t records = type_t::createArray(num(3), type_t::createRecord(fields));
    Interpreter interpreter(valuation);
    // Each record is one int plus two bools, 3 cells, so three records give 9.
    EXPECT_EQ(interpreter.sizeOfType(records), 9);
    for (type_t one :
         {type_t::kindInt, type_t::kindBool, type_t::kindClock, type_t::kindChannel, type_t::kindLocation}) {
        EXPECT_EQ(interpreter.sizeOfType(one), 1);
    }
    // Void and the empty type occupy no cells.
    EXPECT_EQ(interpreter.sizeOfType(type_t::kindVoid), 0);
    EXPECT_EQ(interpreter.sizeOfType(type_t()), 0);
    // A process type built from the same fields counts the same 3 cells as the record.
    EXPECT_EQ(interpreter.sizeOfType(type_t::createProcess(fields)), 3);
    // Array sizes must be positive constants: zero, a negative size and the unbound v all throw.
    EXPECT_THROW(interpreter.sizeOfType(type_t::createArray(num(0), type_t::kindInt)), InterpreterException);
    EXPECT_THROW(interpreter.sizeOfType(type_t::createArray(num(-4), type_t::kindInt)), InterpreterException);
    symbol_t v = scope.addSymbol("v", type_t::kindInt);
    EXPECT_THROW(interpreter.sizeOfType(type_t::createArray(id(v), type_t::kindInt)), InterpreterException);
    // Products beyond the int range are refused rather than wrapped.
    type_t huge = type_t::createArray(num(65536), type_t::createArray(num(65536), type_t::kindInt));
    // 65536 * 65536 = 2^32, which exceeds intMax.
    EXPECT_THROW(interpreter.sizeOfType(huge), InterpreterException);
    type_t large = type_t::createArray(num(46341), type_t::createArray(num(46341), type_t::kindInt));
    // 46341^2 = 2147488281 is just over intMax (2147483647), while 46340^2 = 2147395600 fits, so
    // the bound is pinned exactly.
    EXPECT_THROW(interpreter.sizeOfType(large), InterpreterException);
    type_t fits = type_t::createArray(num(46340), type_t::createArray(num(46340), type_t::kindInt));
    EXPECT_EQ(interpreter.sizeOfType(fits), 46340 * 46340);
}

TEST_F(InterpreterValuationTest, RangesEvaluateUpperFirst) {
    symbol_t n = constant("N", type_t::kindInt, num(4));
    symbol_t v = scope.addSymbol("v", type_t::kindInt);
    Interpreter interpreter(valuation);
    // The pair comes back as (lower, upper), with the upper bound read through N = 4.
    EXPECT_EQ(interpreter.evaluateRange({num(-1), id(n)}), (std::pair<int32_t, int32_t>(-1, 4)));
    // An unbound lower bound throws.
    EXPECT_THROW(interpreter.evaluateRange({id(v), num(1)}), InterpreterException);
}

TEST_F(InterpreterValuationTest, ValuationsMergeKeepingOldBindings) {
    symbol_t p = scope.addSymbol("p", type_t::kindInt);
    symbol_t q = scope.addSymbol("q", type_t::kindInt);
    // A default interpreter starts with an empty valuation.
    Interpreter interpreter;
    EXPECT_TRUE(interpreter.getValuation().empty());
    interpreter.addValuation({{p, num(1)}});
    // p is already bound to 1, so its new binding to 2 is ignored while q is added, leaving two
    // entries.
    interpreter.addValuation({{p, num(2)}, {q, num(3)}});
    EXPECT_EQ(interpreter.evaluate(id(p)), 1);
    EXPECT_EQ(interpreter.evaluate(id(q)), 3);
    EXPECT_EQ(interpreter.getValuation().size(), 2u);
}

TEST_F(InterpreterValuationTest, ChainOfDoublingConstantsIsComputedOncePerConstant) {
    // C0 = 1, Ck = C(k-1) + C(k-1): evaluated naively this takes 2^k steps.
    symbol_t previous = constant("C0", type_t::kindInt, num(1));
    // Makes 81 constants in all, so C80 = 2^80.
    for (int k = 1; k <= 80; ++k) {
        std::string name = "C" + std::to_string(k);
        previous = constant(name.c_str(), type_t::kindInt, bin(opAdd, id(previous), id(previous)));
    }
    Interpreter interpreter(valuation);
    // The low 32 bits of 2^80 are zero. The test only finishes if each constant is computed once
    // and reused, and a second call must give the same value.
    EXPECT_EQ(interpreter.evaluate(id(previous)), 0); // 2^80 wraps to 0
    EXPECT_EQ(interpreter.evaluate(id(previous)), 0);
}

TEST_F(InterpreterValuationTest, LongChainsOfConstantsEvaluate) {
    // Ck = C(k-1) + 1, far longer than the nesting limit: each definition is computed
    // after those it reads, so the chain does not nest.
    symbol_t previous = constant("L0", type_t::kindInt, num(0));
    std::vector<symbol_t> links{previous};
    // All links share the name L; the valuation tells them apart by symbol.
    for (int k = 1; k < 100000; ++k) {
        previous = constant("L", type_t::kindInt, bin(opAdd, id(previous), num(1)));
        links.push_back(previous);
    }
    Interpreter interpreter(valuation);
    // Link k equals k, so the middle link is 50000 and the last is 99999.
    EXPECT_EQ(interpreter.evaluate(id(links[50000])), 50000);
    EXPECT_EQ(interpreter.evaluate(id(previous)), 99999);
    // A chain that fails at its root fails at every link, and a later binding of the
    // missing symbol is seen.
    symbol_t root = constant("R", type_t::kindInt, expression_t());
    symbol_t unbound = constant("U", type_t::kindInt, num(7));
    // U's binding is removed, so F0 = U + 0 reads an unbound symbol.
    valuation.erase(unbound);
    previous = constant("F0", type_t::kindInt, bin(opAdd, id(unbound), num(0)));
    for (int k = 1; k < 20000; ++k) previous = constant("F", type_t::kindInt, bin(opAdd, id(previous), num(1)));
    Interpreter failing(valuation);
    EXPECT_THROW(failing.evaluate(id(previous)), InterpreterException);
    // Repeating the evaluation still throws.
    EXPECT_THROW(failing.evaluate(id(previous)), InterpreterException);
    EXPECT_THROW(failing.evaluate(id(root)), InterpreterException);
    // Once U is bound to 7, the last of the 20000 links is 7 + 19999 = 20006.
    failing.bind(unbound, num(7));
    EXPECT_EQ(failing.evaluate(id(previous)), 7 + 19999);
    // Rebinding a symbol whose value was used recomputes what was made from it.
    failing.bind(unbound, num(1));
    EXPECT_EQ(failing.evaluate(id(previous)), 1 + 19999);
}

TEST_F(InterpreterValuationTest, CyclesAndDeepNestingFail) {
    symbol_t a = constant("A", type_t::kindInt, num(0));
    symbol_t b = constant("B", type_t::kindInt, bin(opAdd, id(a), num(1)));
    // A now reads B and B reads A, a cycle whichever one is evaluated first.
    valuation[a] = bin(opAdd, id(b), num(1));
    Interpreter cyclic(valuation);
    EXPECT_THROW(cyclic.evaluate(id(a)), InterpreterException);
    EXPECT_THROW(cyclic.evaluate(id(b)), InterpreterException);
    // The nesting limit is a failure of its own kind, also when met again through a
    // constant whose value it kept from being computed.
    expression_t deep = num(1);
    // maxNesting additions nested on the left put the innermost constant deeper than the limit
    // allows.
    for (int k = 0; k < Interpreter::maxNesting; ++k) deep = bin(opAdd, deep, num(1));
    symbol_t d = constant("D", type_t::kindInt, deep);
    // E needs D, so it meets the same limit one level further out.
    symbol_t above = constant("E", type_t::kindInt, bin(opMultiply, id(d), num(2)));
    Interpreter interpreter(valuation);
    EXPECT_THROW(interpreter.evaluate(deep), EvaluationLimitException);
    EXPECT_THROW(interpreter.evaluate(id(above)), EvaluationLimitException);
    // Evaluating D alone, after E failed through it, still reports the nesting limit.
    EXPECT_THROW(interpreter.evaluate(id(d)), EvaluationLimitException);
    EXPECT_THROW(interpreter.evaluate(id(a)), InterpreterException);
    // Catching EvaluationLimitException first flags a cycle wrongly reported as a nesting limit;
    // any other InterpreterException passes.
    try {
        interpreter.evaluate(id(a));
    } catch (const EvaluationLimitException&) {
        ADD_FAILURE() << "a cycle is no nesting limit";
    } catch (const InterpreterException&) {
    }
    // After all these failures, the same interpreter still evaluates a plain constant.
    EXPECT_EQ(interpreter.evaluate(num(4)), 4);
}

} // namespace
} // namespace KIVO
