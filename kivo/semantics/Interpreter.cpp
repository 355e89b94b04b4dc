/*
 * Evaluates expressions to integers against a valuation that binds symbols to defining
 * expressions. A value is a flat run of int32 cells: a scalar is one cell, an array or record the
 * cells of its elements or fields in order, and indexing or member access cuts its slice out of
 * that run. Identifier values are computed by resolve and kept in memo; symbols that could not be
 * computed are kept in failed, and unbound symbols that were read in missing, so binding one of
 * them later clears failed for a retry. These caches change inside const methods; bind and
 * addValuation keep them in step with the valuation.
 */
#include "kivo/semantics/Interpreter.h"

#include <limits>

#include "kivo/semantics/EvaluationLimitException.h"
#include "kivo/semantics/InterpreterException.h"
#include "kivo/semantics/NestingGuard.h"
#include "kivo/semantics/Scope.h"

namespace KIVO {

namespace {

constexpr int32_t intMax = std::numeric_limits<int32_t>::max();
constexpr int32_t intMin = std::numeric_limits<int32_t>::min();

// Arithmetic is done in uint32_t so it wraps instead of overflowing: intMax + 1 comes back as
// intMin.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }

// Callers pass a count of at least 1 and a nonnegative size, so the product is nonnegative; 65536
// * 65536 = 2^32 exceeds intMax and throws.
int32_t checkedProduct(int64_t a, int64_t b) {
    int64_t p = a * b; // both at most 2^31, so no overflow in 64 bits
    if (p > intMax) throw InterpreterException();
    return static_cast<int32_t>(p);
}

} // namespace

void Interpreter::addValuation(const valuation_t& other) {
    for (const auto& entry : other) {
        if (valuation.insert(entry).second) forgetFailures(entry.first);
    }
}

void Interpreter::bind(const symbol_t& symbol, const expression_t& e) {
    auto [at, inserted] = valuation.emplace(symbol, e);
    if (inserted) {
        forgetFailures(symbol);
        return;
    }
    // Equality is node identity, so a structurally equal new tree still counts as a change.
    if (at->second == e) return;
    at->second = e;
    // A value computed from the old binding may have gone into others.
    if (memo.count(symbol) != 0) memo.clear();
    if (failed.count(symbol) != 0) failed.clear();
}

void Interpreter::forgetFailures(const symbol_t& newlyBound) {
    // A failure may have come from reading this symbol while it was unbound, so every recorded
    // failure is dropped to be retried; memo stays, as it holds only successes.
    if (missing.erase(newlyBound) != 0) failed.clear();
}

int32_t Interpreter::binop(int32_t l, int32_t op, int32_t r) {
    uint32_t ul = static_cast<uint32_t>(l);
    uint32_t ur = static_cast<uint32_t>(r);
    switch (op) {
    case opAdd: return wrap(ul + ur);
    case opSubtract: return wrap(ul - ur);
    case opMultiply: return wrap(ul * ur);
    // Division by zero and intMin / -1, whose quotient 2^31 does not fit, are refused; other
    // quotients round toward zero as in C++.
    case opDivide:
        if (r == 0 || (l == intMin && r == -1)) throw InterpreterException();
        return l / r;
    case opModulo:
        if (r == 0 || (l == intMin && r == -1)) throw InterpreterException();
        return l % r;
    case opBitAnd: return l & r;
    case opBitOr: return l | r;
    case opBitXor: return l ^ r;
    // Only the low five bits of the count are used: a shift by 33 shifts by 1.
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

// The cases that need locals live in their own functions, so that the frame of every
// level of a deep evaluation stays small.
void Interpreter::evaluate(const expression_t& e, std::vector<int32_t>& cells) const {
    // Bounds the recursion depth by maxNesting, failing with EvaluationLimitException, which
    // resolve records apart from other failures.
    NestingGuard<EvaluationLimitException> guard(nesting, maxNesting);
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
    // Only the chosen branch is evaluated, so an error in the other branch does not matter.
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
    if (known == memo.end()) {
        // An unbound symbol is noted in missing; a symbol still in inProgress is being resolved,
        // so reading it means a cycle. Example: with a bound to b + 1 and b to a, resolving a
        // evaluates b, which finds a in progress and fails; a then fails on reading b.
        if (valuation.count(s) == 0) {
            missing.insert(s);
            throw InterpreterException();
        }
        if (inProgress.count(s) != 0) throw InterpreterException();
        if (failed.count(s) == 0) resolve(s);
        known = memo.find(s);
        if (known == memo.end()) {
            // failed holds true when the limit was hit and false for any other error, so later
            // reads throw the same kind of exception.
            if (failed[s]) throw EvaluationLimitException();
            throw InterpreterException();
        }
    }
    cells.insert(cells.end(), known->second.begin(), known->second.end());
}

// Decides symbol and every bound, undecided symbol its definition reads without recursing down the
// chain: each symbol is visited twice on the explicit stack, first to push what it reads, then,
// once those are decided, to evaluate its definition into memo or failed.
void Interpreter::resolve(const symbol_t& symbol) const {
    // Each entry is a symbol and whether the symbols it reads were pushed already.
    std::vector<std::pair<symbol_t, bool>> stack{{symbol, false}};
    std::vector<expression_t> nodes;
    while (!stack.empty()) {
        auto [s, expanded] = stack.back();
        if (memo.count(s) != 0 || failed.count(s) != 0) {
            stack.pop_back();
            continue;
        }
        const expression_t& definition = valuation.find(s)->second;
        if (!expanded) {
            stack.back().second = true;
            inProgress.insert(s);
            nodes.assign(1, definition);
            while (!nodes.empty()) {
                expression_t n = nodes.back();
                nodes.pop_back();
                if (n.empty()) continue;
                if (n.getKind() == nodeIdentifier) {
                    symbol_t read = n.getSymbol();
                    // Decided or in-progress symbols are not pushed, which also stops cycles; a
                    // symbol pushed twice is skipped at its later visit by the check above.
                    if (valuation.count(read) != 0 && memo.count(read) == 0 && failed.count(read) == 0 &&
                        inProgress.count(read) == 0) {
                        stack.emplace_back(read, false);
                    }
                    continue;
                }
                for (int32_t i = 0; i < n.getSize(); ++i) nodes.push_back(n[i]);
            }
            continue;
        }
        stack.pop_back();
        std::vector<int32_t> value;
        try {
            // Every bound symbol the definition reads is now in memo, in failed or in progress, so
            // evaluateIdentifier does not start resolve again from here.
            evaluate(definition, value);
            memo.emplace(s, std::move(value));
        } catch (const EvaluationLimitException&) {
            failed[s] = true;
        } catch (const InterpreterException&) {
            failed[s] = false;
        } catch (...) {
            // Out of memory, say: nothing half-computed may stay marked.
            inProgress.erase(s);
            for (const auto& entry : stack) inProgress.erase(entry.first);
            throw;
        }
        inProgress.erase(s);
    }
}

// Example: an int[3] operand with cells 7, 8, 9 and index 1 gives n = 3, c = 1, and the two
// erasures leave just 8; the tail is erased first so the head's positions stay valid.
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

// Only records are accepted, not processes. The member starts after all earlier fields: in a
// record of int, int[2], bool, member 2 starts 3 cells in and is 1 cell long.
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
    // Only the first cell is returned, so a list or array yields its first element.
    return cells[0];
}

std::pair<int32_t, int32_t>
Interpreter::evaluateRange(const std::pair<expression_t, expression_t>& range) const {
    // The upper bound is evaluated first, so its error is the one thrown when both ends fail.
    int32_t upper = evaluate(range.second);
    int32_t lower = evaluate(range.first);
    return {lower, upper};
}

int32_t Interpreter::sizeOfType(const type_t& type) const {
    type_t base = type.getBase();
    // These take one cell each; any base not handled below, such as void, takes none.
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
        // Kept in 64 bits and checked after each field, each at most intMax, so the sum cannot
        // overflow before the check.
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
