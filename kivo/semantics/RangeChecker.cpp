#include "kivo/semantics/RangeChecker.h"

#include <algorithm>
#include <vector>

#include "kivo/semantics/InterpreterException.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "kivo/semantics/UndefinedRangeException.h"

namespace KIVO {

namespace {

// 32-bit wrap-around arithmetic, done in unsigned so that no overflow is undefined.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
int32_t magnitude(int32_t a) { return a < 0 ? neg(a) : a; } // the most negative int stays itself
int32_t shiftLeft(int32_t a, int32_t count) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << (static_cast<uint32_t>(count) & 31u));
}
int32_t shiftRight(int32_t a, int32_t count) { return a >> (static_cast<uint32_t>(count) & 31u); }

// Truncating division whose only overflow, the most negative int by -1, wraps.
int32_t quotient(int32_t a, int32_t b) { return b == -1 ? neg(a) : a / b; }

range_t hull(std::initializer_list<int32_t> values) {
    return {std::min(values), std::max(values)};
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

range_t RangeChecker::binaryRange(const range_t& a, int32_t op, const range_t& b) {
    const int32_t l1 = a.lower, u1 = a.upper, l2 = b.lower, u2 = b.upper;
    switch (op) {
    case opAdd:
        return {add(l1, l2), add(u1, u2)};
    case opSubtract:
        return {sub(l1, u2), sub(u1, l2)};
    case opMultiply:
        return hull({mul(l1, l2), mul(l1, u2), mul(u1, l2), mul(u1, u2)});
    case opDivide: {
        // A zero bound of the divisor stands for the nearest non-zero divisor, 1 or -1.
        int32_t a1 = l2 == 0 ? l1 : quotient(l1, l2);
        int32_t a2 = u2 == 0 ? neg(l1) : quotient(l1, u2);
        int32_t a3 = l2 == 0 ? u1 : quotient(u1, l2);
        int32_t a4 = u2 == 0 ? neg(u1) : quotient(u1, u2);
        return hull({a1, a2, a3, a4});
    }
    case opModulo: {
        // The exact remainder only where it is defined; a zero divisor and the most
        // negative int by -1 take the general estimate.
        if (l1 == u1 && l2 == u2 && l2 != 0 && !(l1 == INT32_MIN && l2 == -1)) {
            return range_t(l1 % l2);
        }
        int32_t m = std::max(magnitude(l2), magnitude(u2));
        return {std::min(std::max(l1, neg(m)), 0), std::max(std::min(u1, m), 0)};
    }
    case opBitAnd:
    case opBitOr:
    case opBitXor: {
        uint32_t m = static_cast<uint32_t>(std::max({magnitude(l1), magnitude(u1), magnitude(l2), magnitude(u2)}));
        // f covers every value of as many bits as m has, so that for operands in [0, m]
        // the result stays within [0, f] (m = 1 gives 1, m = 4 gives 7).
        uint32_t bits = 0;
        while (bits < 32 && (m >> bits) != 0) ++bits;
        int32_t f = static_cast<int32_t>((1u << (bits % 32)) - 1u);
        bool bothNegative = l1 < 0 && l2 < 0;
        bool oneNegative = l1 < 0 || l2 < 0;
        if (op == opBitAnd) return {bothNegative ? neg(f) : 0, bothNegative ? 0 : f};
        if (op == opBitOr) return {oneNegative ? neg(f) : 0, oneNegative ? 0 : f};
        return {oneNegative ? neg(f) : 0, bothNegative ? 0 : f};
    }
    case opShiftLeft:
        return {shiftLeft(l1, l2), shiftLeft(u1, u2)};
    case opShiftRight:
        return {shiftRight(l1, u2), shiftRight(u1, l2)};
    case opMinimum:
        return {std::min(l1, l2), std::min(u1, u2)};
    case opMaximum:
        return {std::max(l1, l2), std::max(u1, u2)};
    default:
        throw UndefinedRangeException();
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
    if (type.hasPrefix(prefixConst)) return getRange(bound->second);
    return getTypeRange(type);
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
        return {neg(r.upper), neg(r.lower)};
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
