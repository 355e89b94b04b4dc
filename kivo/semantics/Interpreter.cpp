#include "kivo/semantics/Interpreter.h"

#include <limits>

#include "kivo/semantics/InterpreterException.h"
#include "kivo/semantics/Scope.h"

namespace KIVO {

namespace {

constexpr int32_t intMax = std::numeric_limits<int32_t>::max();
constexpr int32_t intMin = std::numeric_limits<int32_t>::min();

int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }

int32_t checkedProduct(int64_t a, int64_t b) {
    int64_t p = a * b; // both at most 2^31, so no overflow in 64 bits
    if (p > intMax) throw InterpreterException();
    return static_cast<int32_t>(p);
}

} // namespace

void Interpreter::addValuation(const valuation_t& other) {
    for (const auto& entry : other) valuation.insert(entry);
}

int32_t Interpreter::binop(int32_t l, int32_t op, int32_t r) {
    uint32_t ul = static_cast<uint32_t>(l);
    uint32_t ur = static_cast<uint32_t>(r);
    switch (op) {
    case opAdd: return wrap(ul + ur);
    case opSubtract: return wrap(ul - ur);
    case opMultiply: return wrap(ul * ur);
    case opDivide:
        if (r == 0 || (l == intMin && r == -1)) throw InterpreterException();
        return l / r;
    case opModulo:
        if (r == 0 || (l == intMin && r == -1)) throw InterpreterException();
        return l % r;
    case opBitAnd: return l & r;
    case opBitOr: return l | r;
    case opBitXor: return l ^ r;
    case opShiftLeft: return wrap(ul << (ur & 31u));
    case opShiftRight: return l >> (r & 31); // arithmetic: sign-extending
    case opAnd: return (l != 0 && r != 0) ? 1 : 0;
    case opOr: return (l != 0 || r != 0) ? 1 : 0;
    case opMinimum: return l < r ? l : r;
    case opMaximum: return l > r ? l : r;
    case opLess: return l < r;
    case opLessEqual: return l <= r;
    case opEqual: return l == r;
    case opNotEqual: return l != r;
    case opGreaterEqual: return l >= r;
    case opGreater: return l > r;
    default: throw InterpreterException();
    }
}

int32_t Interpreter::evaluateScalar(const expression_t& e) const {
    std::vector<int32_t> cells;
    evaluate(e, cells);
    if (cells.size() != 1) throw InterpreterException();
    return cells[0];
}

namespace {

// Counts the nesting of evaluations on one interpreter and refuses it past the limit.
class NestingGuard {
public:
    NestingGuard(int32_t& depth, int32_t limit) : depth(depth) {
        if (++depth > limit) {
            --depth;
            throw InterpreterException();
        }
    }
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int32_t& depth;
};

} // namespace

// The cases that need locals live in their own functions, so that the frame of every
// level of a deep evaluation stays small.
void Interpreter::evaluate(const expression_t& e, std::vector<int32_t>& cells) const {
    NestingGuard guard(nesting, maxNesting);
    if (e.empty()) throw InterpreterException();
    int32_t k = e.getKind();
    if (isBinaryOperatorKind(k)) {
        // Both operands are always evaluated, also for && and ||.
        int32_t l = evaluateScalar(e[0]);
        int32_t r = evaluateScalar(e[1]);
        cells.push_back(binop(l, k, r));
        return;
    }
    switch (k) {
    case nodeConstant: cells.push_back(e.getValue()); return;
    case nodeIdentifier: evaluateIdentifier(e, cells); return;
    case opNot: cells.push_back(evaluateScalar(e[0]) == 0 ? 1 : 0); return;
    case nodeNegate: cells.push_back(wrap(0u - static_cast<uint32_t>(evaluateScalar(e[0])))); return;
    case nodeInlineIf: evaluate(evaluateScalar(e[0]) != 0 ? e[1] : e[2], cells); return;
    case nodeList:
        for (int32_t i = 0; i < e.getSize(); ++i) evaluate(e[i], cells);
        return;
    case nodeIndex: evaluateIndex(e, cells); return;
    case nodeMember: evaluateMember(e, cells); return;
    default:
        // Assignments, increments, calls, synchronisations, deadlock, queries, ...
        throw InterpreterException();
    }
}

void Interpreter::evaluateIdentifier(const expression_t& e, std::vector<int32_t>& cells) const {
    symbol_t s = e.getSymbol();
    auto known = memo.find(s);
    if (known != memo.end()) {
        cells.insert(cells.end(), known->second.begin(), known->second.end());
        return;
    }
    auto bound = valuation.find(s);
    if (bound == valuation.end()) throw InterpreterException();
    std::vector<int32_t> value;
    evaluate(bound->second, value);
    cells.insert(cells.end(), value.begin(), value.end());
    memo.emplace(s, std::move(value));
}

void Interpreter::evaluateIndex(const expression_t& e, std::vector<int32_t>& cells) const {
    type_t array = e[0].getType();
    if (array.getBase() != type_t::kindArray) throw InterpreterException();
    int32_t n = evaluate(array.getArraySize());
    if (n < 1) throw InterpreterException();
    int32_t c = sizeOfType(array.getSub());
    int32_t total = checkedProduct(n, c);
    size_t start = cells.size();
    evaluate(e[0], cells);
    if (cells.size() - start != static_cast<size_t>(total)) throw InterpreterException();
    int32_t i = evaluateScalar(e[1]);
    if (i < 0 || i >= n) throw InterpreterException();
    size_t first = start + static_cast<size_t>(i) * static_cast<size_t>(c);
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(first + static_cast<size_t>(c)), cells.end());
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(start),
                cells.begin() + static_cast<std::ptrdiff_t>(first));
}

void Interpreter::evaluateMember(const expression_t& e, std::vector<int32_t>& cells) const {
    type_t record = e[0].getType();
    if (record.getBase() != type_t::kindRecord) throw InterpreterException();
    scope_t fields = record.getFields();
    int32_t m = e.getValue();
    size_t start = cells.size();
    evaluate(e[0], cells);
    if (cells.size() - start != static_cast<size_t>(sizeOfType(record))) throw InterpreterException();
    if (m < 0 || m >= fields.getSize()) throw InterpreterException();
    size_t first = start;
    for (int32_t f = 0; f < m; ++f) first += static_cast<size_t>(sizeOfType(fields[f].getType()));
    size_t size = static_cast<size_t>(sizeOfType(fields[m].getType()));
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(first + size), cells.end());
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(start),
                cells.begin() + static_cast<std::ptrdiff_t>(first));
}

int32_t Interpreter::evaluate(const expression_t& e) const {
    std::vector<int32_t> cells;
    evaluate(e, cells);
    // An expression that yields no cell has no value to answer.
    if (cells.empty()) throw InterpreterException();
    return cells[0];
}

std::pair<int32_t, int32_t>
Interpreter::evaluateRange(const std::pair<expression_t, expression_t>& range) const {
    int32_t upper = evaluate(range.second);
    int32_t lower = evaluate(range.first);
    return {lower, upper};
}

int32_t Interpreter::sizeOfType(const type_t& type) const {
    type_t base = type.getBase();
    if (base == type_t::kindChannel || base == type_t::kindClock || base == type_t::kindInt ||
        base == type_t::kindBool || base == type_t::kindLocation) {
        return 1;
    }
    if (base == type_t::kindArray) {
        int32_t n = evaluate(type.getArraySize());
        if (n < 1) throw InterpreterException();
        return checkedProduct(n, sizeOfType(type.getSub()));
    }
    if (base == type_t::kindRecord || base == type_t::kindProcess) {
        scope_t fields = type.getScope();
        int64_t sum = 0;
        for (int32_t i = 0; i < fields.getSize(); ++i) {
            sum += sizeOfType(fields[i].getType());
            if (sum > intMax) throw InterpreterException();
        }
        return static_cast<int32_t>(sum);
    }
    return 0;
}

} // namespace KIVO
