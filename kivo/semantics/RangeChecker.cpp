#include "kivo/semantics/RangeChecker.h"

#include <algorithm>
#include <vector>

#include "kivo/semantics/InterpreterException.h"
#include "kivo/semantics/NestingGuard.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "kivo/semantics/UndefinedRangeException.h"

namespace KIVO {

namespace {

int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

constexpr range_t fullRange{INT32_MIN, INT32_MAX};

// Bounds are computed in 64 bits. A result beyond 32 bits wraps at run time and can then
// be any int, so only the whole int range encloses it.
range_t enclose(int64_t lower, int64_t upper) {
    if (lower < INT32_MIN || upper > INT32_MAX) return fullRange;
    return {static_cast<int32_t>(lower), static_cast<int32_t>(upper)};
}

range_t hull(std::initializer_list<int64_t> values) { return enclose(std::min(values), std::max(values)); }

// Truncating quotient of every dividend in [l, u] by every divisor in [dl, du], a part of
// the divisor interval on one side of 0. For a fixed divisor the quotient is monotone in
// the dividend, and for a fixed dividend monotone in a divisor of one sign, so the
// extremes lie at the corners.
range_t quotients(int64_t l, int64_t u, int64_t dl, int64_t du) {
    return hull({l / dl, l / du, u / dl, u / du});
}

// The shift counts that [l, u] yields once taken modulo 32 (the evaluator masks every
// count; at run time a negative one fails, which only removes values).
std::pair<int64_t, int64_t> shiftCounts(int32_t l, int32_t u) {
    if (int64_t{u} - l >= 31 || (l >> 5) != (u >> 5)) return {0, 31};
    return {l & 31, u & 31};
}

// The least k such that every int in [-2^k, 2^k - 1] holds v.
int32_t bitsOf(int32_t v) {
    int64_t magnitude = v < 0 ? -(int64_t{v}) : int64_t{v} + 1;
    int32_t k = 0;
    while ((int64_t{1} << k) < magnitude) ++k;
    return k;
}

// Bitwise and, or and exclusive or. Operands in [-2^k, 2^k - 1] give a result there too;
// the sign of the result follows from the signs the operands can have.
range_t bitwiseRange(int32_t op, int32_t l1, int32_t u1, int32_t l2, int32_t u2) {
    int32_t k = std::max({bitsOf(l1), bitsOf(u1), bitsOf(l2), bitsOf(u2)});
    const int64_t low = -(int64_t{1} << k), high = (int64_t{1} << k) - 1;
    const bool firstNegative = l1 < 0, secondNegative = l2 < 0;       // can be negative
    const bool firstNonNegative = u1 >= 0, secondNonNegative = u2 >= 0; // can be >= 0
    switch (op) {
    case opBitAnd:
        // Negative only when both are.
        return enclose(firstNegative && secondNegative ? low : 0, firstNonNegative || secondNonNegative ? high : -1);
    case opBitOr:
        // Negative when either is.
        return enclose(firstNegative || secondNegative ? low : 0, firstNonNegative && secondNonNegative ? high : -1);
    default: {
        // Negative exactly when one operand is.
        const bool signsDiffer = (firstNegative && secondNonNegative) || (secondNegative && firstNonNegative);
        const bool signsAgree = (firstNonNegative && secondNonNegative) || (firstNegative && secondNegative);
        return enclose(signsDiffer ? low : 0, signsAgree ? high : -1);
    }
    }
}

// Operator of a compound assignment kind 41-50.
int32_t assignmentOperator(int32_t kind) {
    switch (kind) {
    case opAddAssign: return opAdd;
    case opSubtractAssign: return opSubtract;
    case opDivideAssign: return opDivide;
    case opModuloAssign: return opModulo;
    case opMultiplyAssign: return opMultiply;
    case opBitAndAssign: return opBitAnd;
    case opBitOrAssign: return opBitOr;
    case opBitXorAssign: return opBitXor;
    case opShiftLeftAssign: return opShiftLeft;
    default: return opShiftRight;
    }
}

bool hasFormula(int32_t op) { return op >= opAdd && op <= opMaximum && op != opAnd && op != opOr; }

} // namespace

RangeChecker::RangeChecker(TimedAutomataSystem& system) : interpreter(system.getConstantValuation()) {}

RangeChecker::RangeChecker(TimedAutomataSystem& system, const process_t& process)
    : interpreter(system.getConstantValuation()) {
    interpreter.addValuation(process.mapping);
}

bool RangeChecker::constantValue(const expression_t& e, int32_t& value) const {
    try {
        value = interpreter.evaluate(e);
        return true;
    } catch (const InterpreterException&) {
        return false;
    }
}

// Every interval here encloses the values the operation can take on operands from the
// operand intervals, as the evaluators compute them (32-bit wrap, truncating division,
// shift counts modulo 32). Where an operation has no value at all (an empty operand, a
// divisor that can only be 0) the answer is [0, 0], which adds no constant anywhere.
range_t RangeChecker::binaryRange(const range_t& a, int32_t op, const range_t& b) {
    if (!hasFormula(op)) throw UndefinedRangeException();
    if (a.isEmpty() || b.isEmpty()) return range_t(0);
    const int64_t l1 = a.lower, u1 = a.upper, l2 = b.lower, u2 = b.upper;
    switch (op) {
    case opAdd:
        return enclose(l1 + l2, u1 + u2);
    case opSubtract:
        return enclose(l1 - u2, u1 - l2);
    case opMultiply:
        return hull({l1 * l2, l1 * u2, u1 * l2, u1 * u2});
    case opDivide: {
        range_t values;
        if (l2 < 0) values = values.join(quotients(l1, u1, l2, std::min<int64_t>(u2, -1)));
        if (u2 > 0) values = values.join(quotients(l1, u1, std::max<int64_t>(l2, 1), u2));
        return values.isEmpty() ? range_t(0) : values;
    }
    case opModulo: {
        // The exact remainder only where it is defined; a zero divisor and the most
        // negative int by -1 take the general estimate.
        if (l1 == u1 && l2 == u2 && l2 != 0 && !(l1 == INT32_MIN && l2 == -1)) {
            return range_t(a.lower % b.lower);
        }
        // A remainder is smaller in magnitude than the divisor, and has the sign of the
        // dividend.
        const int64_t m = std::max(l2 < 0 ? -l2 : l2, u2 < 0 ? -u2 : u2);
        return enclose(std::min<int64_t>(std::max(l1, -m), 0), std::max<int64_t>(std::min(u1, m), 0));
    }
    case opBitAnd:
    case opBitOr:
    case opBitXor:
        return bitwiseRange(op, a.lower, a.upper, b.lower, b.upper);
    case opShiftLeft: {
        // A multiplication by 2^s; the extremes lie at the corners as for a product.
        auto [s1, s2] = shiftCounts(b.lower, b.upper);
        return hull({l1 * (int64_t{1} << s1), l1 * (int64_t{1} << s2), u1 * (int64_t{1} << s1),
                     u1 * (int64_t{1} << s2)});
    }
    case opShiftRight: {
        // Monotone in the value, and in the count for a value of one sign.
        auto [s1, s2] = shiftCounts(b.lower, b.upper);
        return hull({l1 >> s1, l1 >> s2, u1 >> s1, u1 >> s2});
    }
    case opMinimum:
        return {std::min(a.lower, b.lower), std::min(a.upper, b.upper)};
    default: // opMaximum
        return {std::max(a.lower, b.lower), std::max(a.upper, b.upper)};
    }
}

range_t RangeChecker::getBinaryRange(const expression_t& left, int32_t op, const expression_t& right) const {
    if (!hasFormula(op)) throw UndefinedRangeException();
    range_t a = getRange(left);
    range_t b = getRange(right);
    return binaryRange(a, op, b);
}

range_t RangeChecker::getTypeRange(type_t type) const {
    while (type.getBase() == type_t::kindArray) type = type.getSub();
    type_t base = type.getBase();
    if (base == type_t::kindLocation || base == type_t::kindBool) return {0, 1};
    if (base != type_t::kindInt) throw UndefinedRangeException();
    try {
        auto bounds = interpreter.evaluateRange(type.getRange());
        return {bounds.first, bounds.second};
    } catch (const InterpreterException&) {
        throw UndefinedRangeException();
    }
}

range_t RangeChecker::getSymbolRange(const symbol_t& symbol) const {
    const valuation_t& valuation = interpreter.getValuation();
    auto bound = valuation.find(symbol);
    if (bound == valuation.end()) return getTypeRange(symbol.getType());
    type_t type = symbol.getType();
    if (type.hasPrefix(prefixReference)) {
        symbol_t target = bound->second.getSymbol();
        // A constant reference may be bound to a value, which then gives the range.
        if (target.empty()) return getRange(bound->second);
        return getSymbolRange(target);
    }
    // A value parameter reads its argument wherever it is used, and the argument's values
    // need only meet the declared range, so the argument decides.
    return getRange(bound->second);
}

range_t RangeChecker::getLValueRange(const expression_t& e) const {
    symbol_t symbol = e.getSymbol();
    if (symbol.empty()) throw UndefinedRangeException();
    return getSymbolRange(symbol);
}

range_t RangeChecker::constantArrayRange(const expression_t& index) const {
    int32_t v;
    if (constantValue(index, v)) return range_t(v);
    // Any element of the whole constant array. When the array's value is not known (a
    // constant array parameter bound to a variable array), the declared element range.
    symbol_t array = index.getSymbol();
    try {
        std::vector<int32_t> cells;
        interpreter.evaluate(expression_t::createIdentifier(index.getPosition(), array), cells);
        range_t values;
        for (int32_t cell : cells) values = values.join(range_t(cell));
        return values;
    } catch (const InterpreterException&) {
        return getLValueRange(index);
    }
}

range_t RangeChecker::getRange(const expression_t& e) const {
    // Constants that cannot be evaluated are followed through their definitions; a long
    // chain of them ends here rather than on the native stack.
    NestingGuard<UndefinedRangeException> guard(nesting, Interpreter::maxNesting);
    if (e.empty()) throw UndefinedRangeException();
    int32_t kind = e.getKind();
    int32_t v;
    switch (kind) {
    case opAdd: case opSubtract: case opMultiply: case opDivide: case opModulo: case opBitAnd:
    case opBitOr: case opBitXor: case opShiftLeft: case opShiftRight: case opMinimum: case opMaximum:
        return getBinaryRange(e[0], kind, e[1]);
    case opAnd: case opOr: case opLess: case opLessEqual: case opEqual: case opNotEqual:
    case opGreaterEqual: case opGreater: case opNot:
        return constantValue(e, v) ? range_t(v) : range_t(0, 1);
    case opAssign:
        return getRange(e[0]).intersect(getLValueRange(e[0]));
    case opAddAssign: case opSubtractAssign: case opDivideAssign: case opModuloAssign:
    case opMultiplyAssign: case opBitAndAssign: case opBitOrAssign: case opBitXorAssign:
    case opShiftLeftAssign: case opShiftRightAssign:
        return getBinaryRange(e[0], assignmentOperator(kind), e[1]).intersect(getLValueRange(e[0]));
    case nodeIdentifier:
    case nodeMember:
        return constantValue(e, v) ? range_t(v) : getLValueRange(e);
    case nodeConstant:
        return range_t(e.getValue());
    case nodeIndex: {
        symbol_t array = e.getSymbol();
        if (!array.empty() && array.getType().hasPrefix(prefixConst)) return constantArrayRange(e);
        return getLValueRange(e);
    }
    case nodePostIncrement:
    case nodePostDecrement:
        return getRange(e[0]);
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
        if (r.isEmpty()) return r;
        return enclose(-int64_t{r.upper}, -int64_t{r.lower});
    }
    case nodeInlineIf:
        return constantValue(e, v) ? range_t(v) : getRange(e[1]).join(getRange(e[2]));
    case nodeComma:
        return getRange(e[1]);
    case nodeCall:
        return getTypeRange(e.getType());
    default:
        throw UndefinedRangeException();
    }
}

} // namespace KIVO
