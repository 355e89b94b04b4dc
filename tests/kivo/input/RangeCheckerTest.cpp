#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "ModelText.h"
#include "kivo/semantics/RangeChecker.h"
#include "kivo/semantics/UndefinedRangeException.h"

namespace KIVO::test {
namespace {

std::string show(const range_t& r) { return "[" + std::to_string(r.lower) + "," + std::to_string(r.upper) + "]"; }

// ---------------------------------------------------------------------------------------
// The interval formulas against every pair of values of small operand intervals.

// The exact 32-bit result of one operation, wrapping like the target.
bool apply(int32_t op, int32_t a, int32_t b, int32_t& out) {
    int64_t r;
    switch (op) {
    case opAdd: r = int64_t{a} + b; break;
    case opSubtract: r = int64_t{a} - b; break;
    case opMultiply: r = int64_t{a} * b; break;
    case opDivide: if (b == 0) return false; r = int64_t{a} / b; break;
    case opModulo: if (b == 0) return false; r = int64_t{a} % b; break;
    case opBitAnd: r = a & b; break;
    case opBitOr: r = a | b; break;
    case opBitXor: r = a ^ b; break;
    case opShiftLeft: r = static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)); break;
    case opShiftRight: r = a >> (b & 31); break;
    case opMinimum: r = std::min(a, b); break;
    case opMaximum: r = std::max(a, b); break;
    default: return false;
    }
    out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(r)));
    return true;
}

std::vector<range_t> smallIntervals(int32_t low, int32_t high) {
    std::vector<range_t> out;
    for (int32_t l = low; l <= high; ++l) {
        for (int32_t u = l; u <= high; ++u) out.push_back({l, u});
    }
    return out;
}

// The formula must hold every value, and be the exact hull where it is meant to be tight.
void checkOperator(int32_t op, const std::vector<range_t>& lefts, const std::vector<range_t>& rights, bool tight,
                   bool (*applies)(const range_t&, const range_t&)) {
    int checked = 0;
    for (const range_t& a : lefts) {
        for (const range_t& b : rights) {
            if (!applies(a, b)) continue;
            range_t values;
            for (int64_t x = a.lower; x <= a.upper; ++x) {
                for (int64_t y = b.lower; y <= b.upper; ++y) {
                    int32_t v;
                    if (apply(op, static_cast<int32_t>(x), static_cast<int32_t>(y), v)) values = values.join(range_t(v));
                }
            }
            if (values.isEmpty()) continue;
            range_t formula = RangeChecker::binaryRange(a, op, b);
            ++checked;
            if (tight) {
                ASSERT_EQ(formula, values) << "op " << op << " on " << show(a) << " and " << show(b);
            } else {
                ASSERT_TRUE(formula.contains(values)) << "op " << op << " on " << show(a) << " and " << show(b)
                                                      << ": " << show(formula) << " misses " << show(values);
            }
        }
    }
    EXPECT_GT(checked, 0);
}

bool always(const range_t&, const range_t&) { return true; }
bool singleValues(const range_t& a, const range_t& b) {
    return a.lower == a.upper && b.lower == b.upper && b.lower != 0;
}

// Every operand interval of [-6, 6], divisors and shift counts spanning 0 and negative
// values included: the formula holds every value the operation takes, and is the exact
// hull where it is meant to be tight.
TEST(RangeChecker, FormulasAgainstBruteForce) {
    std::vector<range_t> small = smallIntervals(-6, 6);
    checkOperator(opAdd, small, small, true, always);
    checkOperator(opSubtract, small, small, true, always);
    checkOperator(opMultiply, small, small, true, always);
    checkOperator(opMinimum, small, small, true, always);
    checkOperator(opMaximum, small, small, true, always);
    checkOperator(opDivide, small, small, true, always);
    checkOperator(opModulo, small, small, false, always);
    checkOperator(opModulo, small, small, true, singleValues);
    std::vector<range_t> counts = smallIntervals(-3, 5);
    checkOperator(opShiftLeft, small, counts, false, always);
    checkOperator(opShiftRight, small, counts, false, always);
    checkOperator(opShiftRight, small, smallIntervals(0, 5), true, always);
    std::vector<range_t> bits = smallIntervals(-9, 17);
    checkOperator(opBitAnd, bits, bits, false, always);
    checkOperator(opBitOr, bits, bits, false, always);
    checkOperator(opBitXor, bits, bits, false, always);
}

// Near the ends of the int range, where 32-bit results wrap, and shift counts that wrap
// modulo 32: intervals of a few values each, so that every pair can be tried.
TEST(RangeChecker, FormulasAgainstBruteForceAtTheEnds) {
    std::vector<range_t> ends;
    for (int32_t base : {INT32_MIN, -65537, -1, 65535, INT32_MAX - 2}) {
        for (int32_t l = 0; l < 3; ++l) {
            for (int32_t u = l; u < 3; ++u) ends.push_back({base + l, base + u});
        }
    }
    for (int32_t op : {opAdd, opSubtract, opMultiply, opDivide, opModulo, opBitAnd, opBitOr, opBitXor,
                       opMinimum, opMaximum}) {
        checkOperator(op, ends, ends, false, always);
    }
    std::vector<range_t> counts = smallIntervals(29, 34);
    std::vector<range_t> negativeCounts = smallIntervals(-34, -29);
    counts.insert(counts.end(), negativeCounts.begin(), negativeCounts.end());
    checkOperator(opShiftLeft, ends, counts, false, always);
    checkOperator(opShiftRight, ends, counts, false, always);
}

struct FormulaCase {
    range_t left;
    int32_t op;
    range_t right;
    range_t expected;
};

class Formulas : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(Formulas, Interval) {
    const FormulaCase& c = GetParam();
    EXPECT_EQ(RangeChecker::binaryRange(c.left, c.op, c.right), c.expected)
        << show(c.left) << " op " << c.op << " " << show(c.right);
}

constexpr int32_t maxInt = INT32_MAX;
constexpr int32_t minInt = INT32_MIN;

INSTANTIATE_TEST_SUITE_P(
    RangeChecker, Formulas,
    ::testing::Values(
        FormulaCase{{0, 10}, opAdd, {1, 1}, {1, 11}}, FormulaCase{{10, 10}, opSubtract, {0, 10}, {0, 10}},
        FormulaCase{{-2, 3}, opMultiply, {4, 5}, {-10, 15}}, FormulaCase{{10, 20}, opDivide, {0, 5}, {2, 20}},
        FormulaCase{{10, 20}, opDivide, {-5, 0}, {-20, -2}}, FormulaCase{{-10, 10}, opModulo, {4, 4}, {-4, 4}},
        FormulaCase{{7, 7}, opModulo, {3, 3}, {1, 1}}, FormulaCase{{-7, -7}, opModulo, {3, 3}, {-1, -1}},
        FormulaCase{{0, 5}, opBitAnd, {0, 5}, {0, 7}}, FormulaCase{{-3, 0}, opBitAnd, {-5, 1}, {-8, 7}},
        FormulaCase{{-3, -1}, opBitAnd, {-5, -2}, {-8, -1}}, FormulaCase{{-3, 0}, opBitOr, {0, 5}, {-8, 7}},
        FormulaCase{{-3, 0}, opBitXor, {0, 5}, {-8, 7}}, FormulaCase{{-3, 0}, opBitXor, {-5, 0}, {-8, 7}},
        FormulaCase{{-3, -1}, opBitXor, {0, 5}, {-8, -1}}, FormulaCase{{0, 0}, opBitOr, {0, 0}, {0, 0}},
        // As many bits as the largest magnitude has: booleans stay [0, 1], 4 needs three bits.
        FormulaCase{{0, 1}, opBitAnd, {0, 1}, {0, 1}}, FormulaCase{{0, 4}, opBitOr, {0, 4}, {0, 7}},
        FormulaCase{{0, maxInt}, opBitAnd, {0, 1}, {0, maxInt}},
        FormulaCase{{-1, 0}, opBitOr, {0, 5}, {-8, 7}},
        FormulaCase{{1, 3}, opShiftLeft, {1, 2}, {2, 12}}, FormulaCase{{8, 16}, opShiftRight, {1, 2}, {2, 8}},
        FormulaCase{{-8, 8}, opShiftRight, {1, 2}, {-4, 4}}, FormulaCase{{-8, 8}, opShiftLeft, {1, 2}, {-32, 32}},
        FormulaCase{{2, 5}, opMinimum, {3, 4}, {2, 4}}, FormulaCase{{2, 5}, opMaximum, {3, 4}, {3, 5}},
        // A divisor interval holding 0 or negative values.
        FormulaCase{{8, 8}, opDivide, {-2, 2}, {-8, 8}}, FormulaCase{{-8, 8}, opDivide, {-2, -1}, {-8, 8}},
        FormulaCase{{10, 20}, opDivide, {-5, 5}, {-20, 20}}, FormulaCase{{10, 20}, opDivide, {0, 0}, {0, 0}},
        // A result that wraps in 32 bits can be any int.
        FormulaCase{{maxInt - 1, maxInt}, opAdd, {1, 1}, {minInt, maxInt}},
        FormulaCase{{minInt, minInt}, opSubtract, {1, 1}, {minInt, maxInt}},
        FormulaCase{{65536, 65536}, opMultiply, {65536, 65536}, {minInt, maxInt}},
        FormulaCase{{minInt, minInt}, opMultiply, {-1, -1}, {minInt, maxInt}},
        // The most negative int by -1, and a zero divisor, never trap.
        FormulaCase{{minInt, minInt}, opDivide, {-1, -1}, {minInt, maxInt}},
        FormulaCase{{minInt, minInt}, opModulo, {-1, -1}, {-1, 0}},
        FormulaCase{{5, 5}, opModulo, {0, 0}, {0, 0}},
        FormulaCase{{-5, 5}, opModulo, {minInt, minInt}, {-5, 5}},
        FormulaCase{{0, 0}, opDivide, {0, 0}, {0, 0}},
        // Operands without values.
        FormulaCase{{}, opAdd, {1, 1}, {0, 0}}, FormulaCase{{3, 3}, opBitOr, {5, 4}, {0, 0}},
        // Shift counts are taken modulo 32, negative ones included.
        FormulaCase{{1, 1}, opShiftLeft, {-1, -1}, {minInt, maxInt}},
        FormulaCase{{1, 1}, opShiftLeft, {32, 33}, {1, 2}},
        FormulaCase{{1, 1}, opShiftLeft, {31, 32}, {minInt, maxInt}},
        FormulaCase{{-8, -8}, opShiftRight, {-30, -30}, {-2, -2}},
        FormulaCase{{minInt, minInt}, opShiftRight, {31, 31}, {-1, -1}}));

TEST(RangeChecker, OperatorsWithoutFormula) {
    EXPECT_THROW(RangeChecker::binaryRange({0, 1}, opAnd, {0, 1}), UndefinedRangeException);
    EXPECT_THROW(RangeChecker::binaryRange({0, 1}, opLess, {0, 1}), UndefinedRangeException);
    EXPECT_STREQ(UndefinedRangeException().what(), "UndefinedRangeException");
}

// ---------------------------------------------------------------------------------------
// Intervals of expressions of a model.

const char* const rangeModel =
    "int[0,10] x; int[-2,3] m; int[4,5] n; int[0,5] y; int[10,20] z; int[-10,10] w;\n"
    "int[-3,0] n1; int[-5,1] n2; int[0,2] i; int[1,7] arr[3]; bool flag; clock cl; chan ch;\n"
    "const int C[3] = {3, 9, 4}; const int K = 5; const int M = -2147483647 - 1;\n"
    "int[0,3] f() { return 1; }\n"
    "process P(int &r, const int &cr, const int ca[3], int v, const int cv) { state S; init S; }\n"
    "p = P(arr[2], K + 1, arr, 4, 2);\n"
    "system p;\n";

struct ExpressionRangeCase {
    const char* text;
    const char* range; // or "undefined"
};

class ExpressionRanges : public ::testing::TestWithParam<ExpressionRangeCase> {};

TEST_P(ExpressionRanges, Interval) {
    Model m(rangeModel, true, partFile);
    ASSERT_EQ(m.errorLines(), std::vector<std::string>{});
    m.check();
    ASSERT_EQ(m.errorLines(), std::vector<std::string>{});
    // Process-local names resolve in the template's frame.
    std::string text = GetParam().text;
    std::vector<expression_t> parsed = m.parseMore(text);
    ASSERT_EQ(m.errorLines(), std::vector<std::string>{}) << text;
    ASSERT_EQ(parsed.size(), 1u);
    RangeChecker checker(m.system, m.system.getProcesses().front());
    std::string result;
    try {
        result = show(checker.getRange(parsed[0]));
    } catch (const UndefinedRangeException&) {
        result = "undefined";
    }
    EXPECT_EQ(result, GetParam().range) << text;
}

INSTANTIATE_TEST_SUITE_P(
    RangeChecker, ExpressionRanges,
    ::testing::Values(
        ExpressionRangeCase{"x + 1", "[1,11]"}, ExpressionRangeCase{"10 - x", "[0,10]"},
        ExpressionRangeCase{"m * n", "[-10,15]"}, ExpressionRangeCase{"z / y", "[2,20]"},
        ExpressionRangeCase{"w % 4", "[-4,4]"}, ExpressionRangeCase{"7 % 3", "[1,1]"},
        ExpressionRangeCase{"y & y", "[0,7]"}, ExpressionRangeCase{"n1 & n2", "[-8,7]"},
        ExpressionRangeCase{"x < i", "[0,1]"}, ExpressionRangeCase{"2 < 3", "[1,1]"},
        ExpressionRangeCase{"flag && x > 2", "[0,1]"}, ExpressionRangeCase{"!(K == 5)", "[0,0]"},
        ExpressionRangeCase{"++x", "[1,10]"}, ExpressionRangeCase{"--x", "[0,9]"},
        ExpressionRangeCase{"x++", "[0,10]"}, ExpressionRangeCase{"-m", "[-3,2]"},
        ExpressionRangeCase{"C[i]", "[3,9]"}, ExpressionRangeCase{"C[1]", "[9,9]"},
        ExpressionRangeCase{"arr[i]", "[1,7]"}, ExpressionRangeCase{"K", "[5,5]"},
        ExpressionRangeCase{"K * 2 + x", "[10,20]"}, ExpressionRangeCase{"flag", "[0,1]"},
        ExpressionRangeCase{"i ? x : m", "[-2,10]"}, ExpressionRangeCase{"K > 1 ? x : m", "[-2,10]"},
        ExpressionRangeCase{"f()", "[0,3]"}, ExpressionRangeCase{"x <? m", "[-2,3]"},
        ExpressionRangeCase{"M - 1", "[-2147483648,2147483647]"}, ExpressionRangeCase{"-M", "[-2147483648,2147483647]"},
        ExpressionRangeCase{"M / -1", "[-2147483648,2147483647]"}, ExpressionRangeCase{"M % -1", "[-1,0]"},
        ExpressionRangeCase{"x << -31", "[0,20]"}, ExpressionRangeCase{"1 << -1", "[-2147483648,2147483647]"},
        ExpressionRangeCase{"8 / m", "[-8,8]"}, ExpressionRangeCase{"n1 | y", "[-8,7]"},
        ExpressionRangeCase{"-n1", "[0,3]"},
        ExpressionRangeCase{"cl", "undefined"}, ExpressionRangeCase{"cl + 1", "undefined"},
        ExpressionRangeCase{"ch", "undefined"}, ExpressionRangeCase{"x == cl", "[0,1]"},
        // Assignments: the target's range bounds the value; compound ones apply the operator.
        ExpressionRangeCase{"x = 20", "[0,10]"}, ExpressionRangeCase{"y = x", "[0,5]"},
        ExpressionRangeCase{"x += 2", "[2,10]"}, ExpressionRangeCase{"x -= 2", "[0,8]"},
        ExpressionRangeCase{"x /= 2", "[0,5]"}, ExpressionRangeCase{"x %= 3", "[0,3]"},
        ExpressionRangeCase{"y *= 3", "[0,5]"}, ExpressionRangeCase{"m *= -1", "[-2,2]"},
        ExpressionRangeCase{"x &= 3", "[0,10]"}, ExpressionRangeCase{"x |= 3", "[0,10]"},
        ExpressionRangeCase{"y ^= 1", "[0,5]"}, ExpressionRangeCase{"y <<= 1", "[0,5]"},
        ExpressionRangeCase{"x >>= 1", "[0,5]"}, ExpressionRangeCase{"x += 20", "[20,10]"},
        // Parameters of the process: a reference takes its target's declared range, a
        // constant one bound to a value that value, a constant array bound to a variable
        // array the element range, value parameters their declared type.
        ExpressionRangeCase{"p.r", "[1,7]"}, ExpressionRangeCase{"p.cr", "[6,6]"},
        ExpressionRangeCase{"p.ca[i]", "[1,7]"}, ExpressionRangeCase{"p.cv", "[2,2]"},
        ExpressionRangeCase{"p.v", "[4,4]"}));

// Ranges at the end of long chains of constants: computed at once where the chain has
// values, and refused (never a native stack overflow) where it does not.
TEST(RangeChecker, LongChainsOfConstants) {
    std::string text = "int[0,3] v; const int N0 = 1; const int F0 = v;\n";
    for (int k = 1; k < 20000; ++k) {
        text += "const int N" + std::to_string(k) + " = N" + std::to_string(k - 1) + " + 1;";
        text += "const int F" + std::to_string(k) + " = F" + std::to_string(k - 1) + " + 1;\n";
    }
    text += "process P() { state S; init S; }\nsystem P;\n";
    Model m(text, true, partFile);
    ASSERT_EQ(m.errorLines(), std::vector<std::string>{});
    m.check();
    std::vector<expression_t> parsed = m.parseMore("N19999 - F10 + F1000");
    ASSERT_EQ(parsed.size(), 1u);
    RangeChecker checker(m.system);
    EXPECT_EQ(checker.getRange(parsed[0][0][0]), range_t(20000));
    EXPECT_EQ(checker.getRange(parsed[0][0]), range_t(20000 - 13, 20000 - 10));
    EXPECT_EQ(checker.getRange(parsed[0]), range_t(20000 - 13 + 1000, 20000 - 10 + 1003));
    parsed = m.parseMore("F19999");
    EXPECT_THROW(checker.getRange(parsed[0]), UndefinedRangeException);
}

TEST(RangeChecker, SymbolsOfAProcess) {
    Model m(rangeModel, true, partFile);
    m.check();
    ASSERT_EQ(m.errorLines(), std::vector<std::string>{});
    template_t& t = m.templ(0);
    process_t& p = m.system.getProcesses().front();
    RangeChecker forProcess(m.system, p);
    RangeChecker whole(m.system);
    scope_t parameters = t.parameters;
    EXPECT_EQ(forProcess.getSymbolRange(parameters[0]), range_t(1, 7));  // int &r bound to arr[2]
    EXPECT_EQ(forProcess.getSymbolRange(parameters[1]), range_t(6, 6));  // const int &cr bound to K + 1
    EXPECT_EQ(forProcess.getSymbolRange(parameters[2]), range_t(1, 7));  // const int ca[3] bound to arr
    EXPECT_EQ(forProcess.getSymbolRange(parameters[3]), range_t(4, 4));  // int v bound to 4: its argument
    EXPECT_EQ(forProcess.getSymbolRange(parameters[4]), range_t(2, 2));  // const int cv bound to 2
    // Without the process, parameters are unbound: their declared types decide.
    EXPECT_THROW(whole.getSymbolRange(parameters[1]), UndefinedRangeException); // const int has no range
    EXPECT_EQ(whole.getSymbolRange(parameters[3]), range_t(-32767, 32767));
    EXPECT_EQ(whole.getSymbolRange(t.locations.front().symbol), range_t(0, 1));
    EXPECT_THROW(whole.getLValueRange(expression_t::createConstant({}, 3)), UndefinedRangeException);
    // A copy has its own valuation.
    RangeChecker copy = forProcess;
    EXPECT_EQ(copy.getSymbolRange(parameters[4]), range_t(2, 2));
}

} // namespace
} // namespace KIVO::test
