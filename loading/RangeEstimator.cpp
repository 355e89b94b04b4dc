/*
 * Estimates the value interval of integer expressions by recursion over the expression tree.
 * Leaves take their constant value or their declared type range, and operators combine the
 * intervals of their operands through binaryRange. Any kind or type without a rule throws
 * UndefinedRange. Constant values come from an Interpreter that holds the model's constant
 * valuation, plus the process's argument mapping when a process is given.
 */
#include "loading/RangeEstimator.h"

#include <algorithm>
#include <vector>

#include "kivo/semantics/InterpreterException.h"

using namespace KIVO;

namespace {

// Arithmetic goes through uint32_t so that overflow wraps instead of being undefined:
// add(INT32_MAX, 1) gives INT32_MIN.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
int32_t add(int32_t a, int32_t b) { return wrap(uint32_t(a) + uint32_t(b)); }
int32_t sub(int32_t a, int32_t b) { return wrap(uint32_t(a) - uint32_t(b)); }
int32_t mul(int32_t a, int32_t b) { return wrap(uint32_t(a) * uint32_t(b)); }
int32_t neg(int32_t a) { return wrap(0u - uint32_t(a)); }
// INT32_MIN / -1 would overflow, so the wrapped result INT32_MIN is returned instead.
int32_t quotient(int32_t a, int32_t b) { return (a == INT32_MIN && b == -1) ? INT32_MIN : a / b; }
// Computed as unsigned, so magnitude(INT32_MIN) is 2^31 and does not overflow.
uint32_t magnitude(int32_t a) { return a < 0 ? 0u - uint32_t(a) : uint32_t(a); }

range_t span(std::initializer_list<int32_t> values) {
    return {std::min(values), std::max(values)};
}

// Operators of the compound assignments 41 to 50, in kind order.
constexpr int32_t kCompoundOperator[] = {opAdd,    opSubtract, opDivide, opModulo,     opMultiply,
                                         opBitAnd, opBitOr,    opBitXor, opShiftLeft, opShiftRight};

}  // namespace

RangeEstimator::RangeEstimator(TimedAutomataSystem& model)
    : constants(model.getConstantValuation()) {}

RangeEstimator::RangeEstimator(TimedAutomataSystem& model, const process_t& process)
    : constants(model.getConstantValuation()) {
    constants.addValuation(process.mapping);
}

// An array or record evaluates to several cells and counts as not constant, as does any expression
// the interpreter fails on.
bool RangeEstimator::constantValue(const expression_t& e, int32_t& value) const {
    try {
        std::vector<int32_t> cells;
        constants.evaluate(e, cells);
        if (cells.size() != 1) return false;
        value = cells[0];
        return true;
    } catch (const InterpreterException&) {
        return false;
    }
}

range_t RangeEstimator::binaryRange(range_t a, int32_t op, range_t b) {
    const int32_t l1 = a.lower, u1 = a.upper, l2 = b.lower, u2 = b.upper;
    switch (op) {
        case opAdd: return {add(l1, l2), add(u1, u2)};
        // Lower minus upper and upper minus lower: [0, 5] - [1, 3] gives [-3, 4].
        case opSubtract: return {sub(l1, u2), sub(u1, l2)};
        // The ends are taken from the four corner products: [-2, 3] * [4, 5] has corners -8, -10,
        // 12 and 15, giving [-10, 15].
        case opMultiply: return span({mul(l1, l2), mul(l1, u2), mul(u1, l2), mul(u1, u2)});
        case opDivide: {
            // A zero divisor end stands for the dividend (lower end) or its negation (upper).
            auto q = [](int32_t x, int32_t d, bool upperEnd) {
                if (d == 0) return upperEnd ? neg(x) : x;
                return quotient(x, d);
            };
            // For [10, 20] / [0, 5] the corners are 10, 2, 20 and 4, giving [2, 20].
            return span({q(l1, l2, false), q(l1, u2, true), q(u1, l2, false), q(u1, u2, true)});
        }
        case opModulo: {
            // When both operands are constant the exact remainder is returned: a zero divisor has
            // no value, and INT32_MIN % -1 is taken as 0 to avoid the overflow.
            if (l1 == u1 && l2 == u2) {
                if (l2 == 0) throw UndefinedRange();
                int32_t r = (l1 == INT32_MIN && l2 == -1) ? 0 : l1 % l2;
                return range_t(r);
            }
            // Otherwise the result lies within plus or minus the larger divisor magnitude, clipped
            // to the dividend's ends and widened to include 0: [5, 100] % [3, 7] gives [0, 7].
            int32_t m = static_cast<int32_t>(std::min<uint32_t>(
                std::max(magnitude(l2), magnitude(u2)), uint32_t(INT32_MAX)));
            return {std::min(std::max(l1, -m), 0), std::max(std::min(u1, m), 0)};
        }
        case opBitAnd:
        case opBitOr:
        case opBitXor: {
            // bits is the smallest count for which 2^bits is not below the largest magnitude, and
            // f = 2^bits - 1; a largest magnitude of 5 gives bits 3 and f 7.
            uint32_t m = std::max({magnitude(l1), magnitude(u1), magnitude(l2), magnitude(u2)});
            int32_t bits = 0;
            while (bits < 32 && (uint64_t(1) << bits) < m) ++bits;
            int32_t f = wrap((uint32_t(1) << (bits % 32)) - 1u);
            // The sign is judged from the operands' lower ends: AND may be negative only if both
            // operands may, while OR and XOR may be negative if either operand may.
            bool both = l1 < 0 && l2 < 0;
            bool one = l1 < 0 || l2 < 0;
            if (op == opBitAnd) return {both ? -f : 0, both ? 0 : f};
            if (op == opBitOr) return {one ? -f : 0, one ? 0 : f};
            return {one ? -f : 0, both ? 0 : f};
        }
        case opShiftLeft:
            // Each end is shifted by the matching end of the count, with the count taken modulo
            // 32.
            return {wrap(uint32_t(l1) << (uint32_t(l2) & 31u)), wrap(uint32_t(u1) << (uint32_t(u2) & 31u))};
        // The lower end is shifted by the largest count and the upper end by the smallest, again
        // modulo 32.
        case opShiftRight: return {l1 >> (u2 & 31), u1 >> (l2 & 31)};
        case opMinimum: return {std::min(l1, l2), std::min(u1, u2)};
        case opMaximum: return {std::max(l1, l2), std::max(u1, u2)};
        default: throw UndefinedRange();
    }
}

range_t RangeEstimator::getBinaryRange(const expression_t& left, int32_t op,
                                       const expression_t& right) const {
    return binaryRange(getRange(left), op, getRange(right));
}

range_t RangeEstimator::getRange(const expression_t& e) const {
    if (e.empty()) throw UndefinedRange();
    const int32_t kind = e.getKind();
    int32_t v;
    switch (kind) {
        case opAdd: case opSubtract: case opMultiply: case opDivide: case opModulo:
        case opBitAnd: case opBitOr: case opBitXor: case opShiftLeft: case opShiftRight:
        case opMinimum: case opMaximum:
            return getBinaryRange(e[0], kind, e[1]);
        case opAnd: case opOr: case opLess: case opLessEqual: case opEqual: case opNotEqual:
        case opGreaterEqual: case opGreater: case opNot:
            // Logical and comparison results are 0 or 1, unless the whole expression is constant.
            return constantValue(e, v) ? range_t(v) : range_t(0, 1);
        case opAssign:
            return getRange(e[0]).intersect(getLValueRange(e[0]));
        case nodeIdentifier:
        case nodeMember:
            return constantValue(e, v) ? range_t(v) : getLValueRange(e);
        case nodeConstant: return range_t(e.getValue());
        case nodeIndex: {
            symbol_t array = e[0].getSymbol();
            // For a const array, a constant index gives the value of that cell; otherwise the
            // interval spans every cell of the array.
            if (!array.empty() && array.getType().hasPrefix(prefixConst)) {
                if (constantValue(e, v)) return range_t(v);
                std::vector<int32_t> cells;
                try {
                    constants.evaluate(e[0], cells);
                } catch (const InterpreterException&) {
                    throw UndefinedRange();
                }
                if (cells.empty()) throw UndefinedRange();
                return {*std::min_element(cells.begin(), cells.end()),
                        *std::max_element(cells.begin(), cells.end())};
            }
            return getLValueRange(e);
        }
        case nodePostIncrement:
        case nodePostDecrement: return getRange(e[0]);
        case nodePreIncrement: {
            range_t r = getRange(e[0]);
            return {add(r.lower, 1), r.upper};
        }
        case nodePreDecrement: {
            range_t r = getRange(e[0]);
            return {r.lower, sub(r.upper, 1)};
        }
        case nodeNegate: {
            range_t r = getRange(e[0]);
            // Negation swaps the ends: -[2, 7] gives [-7, -2].
            return {neg(r.upper), neg(r.lower)};
        }
        case nodeInlineIf:
            // A conditional whose value is not constant may take either branch, so the ranges of
            // both are joined.
            return constantValue(e, v) ? range_t(v) : getRange(e[1]).join(getRange(e[2]));
        case nodeComma: return getRange(e[1]);
        case nodeCall: return getTypeRange(e.getType());
        default:
            // A compound assignment maps to its operator by offset from opAddAssign (opAddAssign
            // to opAdd, at index 0), and the result is clipped to the target's declared range.
            if (kind > opAssign && kind <= opShiftRightAssign) {
                return getBinaryRange(e[0], kCompoundOperator[kind - opAddAssign], e[1])
                    .intersect(getLValueRange(e[0]));
            }
            throw UndefinedRange();
    }
}

range_t RangeEstimator::getLValueRange(const expression_t& e) const {
    symbol_t s = e.getSymbol();
    if (s.empty()) throw UndefinedRange();
    return getSymbolRange(s);
}

range_t RangeEstimator::getSymbolRange(const symbol_t& symbol) const {
    const valuation_t& bound = constants.getValuation();
    auto it = bound.find(symbol);
    type_t type = symbol.getType();
    // A symbol with no binding keeps its declared range. A bound reference follows the variable it
    // refers to, and a bound const takes the range of its value expression.
    if (it == bound.end()) return getTypeRange(type);
    if (type.hasPrefix(prefixReference)) return getLValueRange(it->second);
    if (type.hasPrefix(prefixConst)) return getRange(it->second);
    return getTypeRange(type);
}

range_t RangeEstimator::getTypeRange(const type_t& declared) const {
    type_t t = declared;
    while (t.getBase() == type_t::kindArray) t = t.getSub();
    type_t base = t.getBase();
    if (base == type_t::kindLocation || base == type_t::kindBool) return {0, 1};
    if (base == type_t::kindInt) {
        try {
            // The declared bounds are evaluated with the constants, so a range written with
            // template parameters needs their arguments in the valuation.
            auto r = constants.evaluateRange(t.getRange());
            return {r.first, r.second};
        } catch (const InterpreterException&) {
            throw UndefinedRange();
        }
    }
    throw UndefinedRange();
}
