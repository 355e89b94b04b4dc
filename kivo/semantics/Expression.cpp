/*
 * Builds, queries and prints expression trees. Each expression_t is a counted handle on a shared
 * Node that holds kind, position, value, symbol, type and an array of child handles, so copies
 * share one node. The create functions all go through make, which fixes the child count and
 * computes the depth. The queries getSymbol, isReferenceTo, changesVariable, dependsOn and
 * collectPossibleWrites walk the children recursively, and Printer turns a tree back into source
 * text, placing parentheses by kindPrecedence.
 */
#include "kivo/semantics/Expression.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "kivo/semantics/Declarations.h"
#include "kivo/semantics/Scope.h"

namespace KIVO {

// count starts at 1 for the creating handle. value holds a constant's value, a member index, a
// sync direction or an n-ary node's child count. depth is 1 for a leaf, and serial orders nodes by
// creation.
struct expression_t::Node {
    int32_t count = 1;
    position_t position;
    int32_t kind;
    int32_t value = 0;
    symbol_t symbol;
    type_t type;
    int32_t size = 0;
    expression_t* children = nullptr;
    int32_t depth = 1;
    uint64_t serial;

    Node(int32_t k, const position_t& p, uint64_t s) : position(p), kind(k), serial(s) {}
    ~Node() {
        // Children last first, then the array; type and symbol after (reverse order of
        // the fields would release them first).
        for (int32_t i = size; i-- > 0;) children[i] = expression_t();
        delete[] children;
        type = type_t();
        symbol = symbol_t();
    }
};

template class CountedHandle<expression_t::Node>;

namespace {

// Serials start at 1 and only grow, so a later node compares greater under operator<.
uint64_t nextSerial = 1;

// These are the kinds whose child count make takes from kindChildCount. Codes 520 and 524, inside
// the node range, are left out and take the children given.
bool isFixedKind(int32_t kind) {
    return (kind >= 0 && kind <= 14) || (kind >= 20 && kind <= 25) || kind == opNot ||
           (kind >= 40 && kind <= 50) || (kind >= 60 && kind <= 64) ||
           (kind >= nodeIdentifier && kind <= nodeDeadlock && kind != 520 && kind != 524);
}

} // namespace

// Gives 2 for the binary and assignment ranges, 1 for unary, member and sync nodes, 3 for the
// inline if and 0 otherwise, so list and call nodes start without children.
int32_t kindChildCount(int32_t kind) {
    if ((kind >= 0 && kind <= 13) || (kind >= 20 && kind <= 25) || (kind >= 40 && kind <= 50)) return 2;
    switch (kind) {
    case opRate:
    case opNot:
    case nodePostIncrement:
    case nodePreIncrement:
    case nodePostDecrement:
    case nodePreDecrement:
    case nodeNegate:
    case nodeMember:
    case nodeSync: return 1;
    case opLeadsTo:
    case nodeIndex:
    case nodeComma: return 2;
    case nodeInlineIf: return 3;
    default: return 0;
    }
}

// Higher binds tighter: with multiplication at 80 over addition at 70, the product in a + b * c
// needs no parentheses. Queries and lists get -1, and codes in the assignment range not named
// above get 10.
int32_t kindPrecedence(int32_t kind) {
    switch (kind) {
    case opAdd:
    case opSubtract: return 70;
    case opMultiply:
    case opDivide:
    case opModulo: return 80;
    case opBitAnd: return 37;
    case opBitOr: return 30;
    case opBitXor: return 35;
    case opShiftLeft:
    case opShiftRight: return 60;
    case opAnd: return 25;
    case opOr: return 20;
    case opMinimum:
    case opMaximum: return 55;
    case opRate: return 100;
    case opLess:
    case opLessEqual:
    case opGreaterEqual:
    case opGreater: return 50;
    case opEqual:
    case opNotEqual: return 40;
    case opNot: return 90;
    case opExistsEventually:
    case opExistsGlobally:
    case opAlwaysEventually:
    case opAlwaysGlobally:
    case opLeadsTo: return -1;
    case nodeIdentifier:
    case nodeConstant: return 110;
    case nodeIndex:
    case nodePostIncrement:
    case nodePreIncrement:
    case nodePostDecrement:
    case nodePreDecrement: return 100;
    case nodeNegate: return 90;
    case nodeList: return -1;
    case nodeMember: return 100;
    case nodeInlineIf: return 15;
    case nodeComma: return 5;
    case nodeSync: return 0;
    case nodeDeadlock:
    case nodeCall: return 110;
    default: return kind >= 40 && kind <= 50 ? 10 : 0;
    }
}

bool isAssignmentKind(int32_t kind) { return kind >= 40 && kind <= 50; }

bool isBinaryOperatorKind(int32_t kind) { return (kind >= 0 && kind <= 13) || (kind >= 20 && kind <= 25); }

// Allocates the table's number of empty children; make replaces the array when the count differs.
expression_t::expression_t(int32_t kind, const position_t& position)
    : node(new Node(kind, position, nextSerial++)) {
    int32_t n = kindChildCount(kind);
    if (n > 0) {
        node->children = new expression_t[static_cast<size_t>(n)];
        node->size = n;
    }
}

expression_t::expression_t(const expression_t& other) noexcept = default;
expression_t& expression_t::operator=(const expression_t& other) noexcept = default;
expression_t& expression_t::operator=(expression_t&& other) noexcept = default;
expression_t::~expression_t() = default;

// Makes a node over the given children. Kinds of the table get exactly their number of
// children (missing ones stay empty), lists, calls and codes outside the table get the
// children given, so that no reader can index past the array.
expression_t expression_t::make(const position_t& position, int32_t kind,
                                const std::vector<expression_t>& given, type_t type, int32_t value) {
    expression_t e(kind, position);
    Node* n = e.node.get();
    // Example: a kind whose table count is 2 keeps its second child empty when given one, and
    // drops the third when given three. A kind outside the table given three children gets three.
    int32_t count = isFixedKind(kind) ? kindChildCount(kind) : static_cast<int32_t>(given.size());
    if (count != n->size) {
        // The constructor's children are still empty, so dropping the array releases nothing.
        delete[] n->children;
        n->children = count > 0 ? new expression_t[static_cast<size_t>(count)] : nullptr;
        n->size = count;
    }
    // Depth counts nodes on the longest path and an empty child counts 0, so a + b over two leaves
    // has depth 2.
    int32_t depth = 0;
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(given.size()); ++i) {
        n->children[i] = given[static_cast<size_t>(i)];
        depth = std::max(depth, n->children[i].getDepth());
    }
    n->depth = depth + 1;
    n->type = std::move(type);
    n->value = value;
    return e;
}

expression_t expression_t::createConstant(const position_t& position, int32_t value) {
    // Constants are int-typed leaves that keep their number as the node's value.
    return make(position, nodeConstant, {}, type_t::kindInt, value);
}

expression_t expression_t::createIdentifier(const position_t& position, symbol_t symbol) {
    // An identifier without a symbol gets the unknown type.
    type_t type = symbol.empty() ? type_t::kindUnknown : symbol.getType();
    expression_t e = make(position, nodeIdentifier, {}, std::move(type), 0);
    e.node->symbol = std::move(symbol);
    return e;
}

expression_t expression_t::createUnary(const position_t& position, int32_t kind, expression_t a,
                                       type_t type) {
    return make(position, kind, {std::move(a)}, std::move(type), 0);
}

expression_t expression_t::createBinary(const position_t& position, int32_t kind, expression_t a,
                                        expression_t b, type_t type) {
    return make(position, kind, {std::move(a), std::move(b)}, std::move(type), 0);
}

expression_t expression_t::createTernary(const position_t& position, int32_t kind, expression_t a,
                                         expression_t b, expression_t c, type_t type) {
    return make(position, kind, {std::move(a), std::move(b), std::move(c)}, std::move(type), 0);
}

expression_t expression_t::createNary(const position_t& position, int32_t kind,
                                      const std::vector<expression_t>& children, type_t type) {
    // An n-ary node also stores its child count as its value.
    return make(position, kind, children, std::move(type), static_cast<int32_t>(children.size()));
}

expression_t expression_t::createDot(const position_t& position, expression_t a, int32_t member,
                                     type_t type) {
    // The member is kept as an index into the fields of the child's type, which memberSymbol reads
    // back.
    return make(position, nodeMember, {std::move(a)}, std::move(type), member);
}

expression_t expression_t::createSync(const position_t& position, expression_t channel, int32_t direction) {
    // Direction 0 prints as ? and 1 as !, and any other value prints no mark.
    return make(position, nodeSync, {std::move(channel)}, type_t(), direction);
}

expression_t expression_t::createDeadlock(const position_t& position) {
    return make(position, nodeDeadlock, {}, type_t::kindConstraint, 0);
}

// On the empty handle, the getters answer kind -1, value 0, size 0, depth 0 and a default position
// and type.
int32_t expression_t::getKind() const { return node ? node->kind : -1; }
position_t expression_t::getPosition() const { return node ? node->position : position_t(); }
int32_t expression_t::getValue() const { return node ? node->value : 0; }
type_t expression_t::getType() const { return node ? node->type : type_t(); }

void expression_t::setType(type_t type) {
    // Does nothing on the empty handle.
    if (node != nullptr) node->type = std::move(type);
}

int32_t expression_t::getSize() const { return node ? node->size : 0; }

// Does no checks: the handle must hold a node and i must be below getSize(). get is the checked
// form and answers the empty expression.
expression_t& expression_t::operator[](int32_t i) { return node->children[i]; }
const expression_t& expression_t::operator[](int32_t i) const { return node->children[i]; }

expression_t expression_t::get(int32_t i) const {
    if (node == nullptr || i < 0 || i >= node->size) return expression_t();
    return node->children[i];
}

int32_t expression_t::getPrecedence() const { return node ? kindPrecedence(node->kind) : 0; }
int32_t expression_t::getDepth() const { return node ? node->depth : 0; }

bool expression_t::operator<(const expression_t& other) const {
    // The empty handle sorts last, so that it is never less and the order stays total.
    if (node == nullptr) return false;
    if (other.node == nullptr) return true;
    return node->serial < other.node->serial;
}

namespace {

// The member's symbol of a member access, or the empty symbol when the index does not
// name a member (a failed lookup leaves -1).
symbol_t memberSymbol(const expression_t& e) {
    scope_t fields = e.get(0).getType().getScope();
    int32_t i = e.getValue();
    if (fields.empty() || i < 0 || i >= fields.getSize()) return symbol_t();
    return fields[i];
}

// The function record and parameters of a call's callee; null when the callee is not a
// function (its data is then never read as one).
const function_t* calleeFunction(const expression_t& call, scope_t& parameters) {
    symbol_t callee = call.get(0).getSymbol();
    // parameters stays empty unless the callee's type is a function type.
    if (callee.getType().getBase() == type_t::kindFunction) parameters = callee.getType().getParameters();
    return callee.getData<function_t>();
}

// Both sets are sorted by the same order, so one merge pass finds a common symbol in at most |a| +
// |b| steps.
bool intersects(const SymbolSet& a, const SymbolSet& b) {
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else
            return true;
    }
    return false;
}

bool isWriteKind(int32_t kind) {
    // Covers assignments and every kind from nodePostIncrement to nodePreDecrement.
    return isAssignmentKind(kind) || (kind >= nodePostIncrement && kind <= nodePreDecrement);
}

// Argument i of a call goes to a non-constant reference parameter.
bool passedByReference(const scope_t& parameters, int32_t i) {
    // Arguments beyond the parameter list never count as passed by reference.
    if (parameters.empty() || i >= parameters.getSize()) return false;
    type_t t = parameters[i].getType();
    // A const reference cannot be written through, so it does not count.
    return t.hasPrefix(prefixReference) && !t.hasPrefix(prefixConst);
}

} // namespace

// Returns the written symbol of an lvalue. Through assignment, index, prefix increment and
// decrement and sync it follows the first child, and through comma and inline if the second. A
// member access yields the member's symbol and any other kind the empty symbol, so a[i] = 1 gives
// a.
symbol_t expression_t::getSymbol() const {
    if (node == nullptr) return symbol_t();
    int32_t k = node->kind;
    if (k == nodeIdentifier) return node->symbol;
    if (isAssignmentKind(k) || k == nodeIndex || k == nodePreIncrement || k == nodePreDecrement ||
        k == nodeSync) {
        return get(0).getSymbol();
    }
    if (k == nodeComma || k == nodeInlineIf) return get(1).getSymbol();
    if (k == nodeMember) return memberSymbol(*this);
    return symbol_t();
}

// Structural equality: kind, value, symbol and children must match, while type and position are
// not compared. Two parses of x + 1 at different places are therefore equal.
bool expression_t::equal(const expression_t& other) const {
    if (node == other.node) return true;
    if (node == nullptr || other.node == nullptr) return false;
    if (node->size != other.node->size || node->kind != other.node->kind ||
        node->value != other.node->value || node->symbol != other.node->symbol) {
        return false;
    }
    for (int32_t i = 0; i < node->size; ++i) {
        if (!node->children[i].equal(other.node->children[i])) return false;
    }
    return true;
}

// Tells whether the expression, used as an lvalue, may denote one of the symbols. Both branches of
// an inline if count, and a member access counts when either the record or the member is in the
// set.
bool expression_t::isReferenceTo(const SymbolSet& symbols) const {
    if (node == nullptr) return false;
    int32_t k = node->kind;
    if (k == nodeIdentifier) return symbols.count(node->symbol) > 0;
    if (isAssignmentKind(k) || k == nodeIndex || k == nodePreIncrement || k == nodePreDecrement) {
        return get(0).isReferenceTo(symbols);
    }
    if (k == nodeMember) {
        if (get(0).isReferenceTo(symbols)) return true;
        symbol_t m = memberSymbol(*this);
        return !m.empty() && symbols.count(m) > 0;
    }
    if (k == nodeInlineIf) return get(1).isReferenceTo(symbols) || get(2).isReferenceTo(symbols);
    if (k == nodeComma) return get(1).isReferenceTo(symbols);
    return false;
}

bool expression_t::changesVariable(const SymbolSet& symbols) const {
    if (node == nullptr) return false;
    // Children are checked first, so a write nested in an index, as in a[i++] = 0, is found as
    // well.
    for (int32_t i = 0; i < node->size; ++i) {
        if (node->children[i].changesVariable(symbols)) return true;
    }
    int32_t k = node->kind;
    if (isWriteKind(k)) return get(0).isReferenceTo(symbols);
    if (k == nodeCall) {
        scope_t parameters;
        const function_t* f = calleeFunction(*this, parameters);
        // Child 0 is the callee and arguments start at 1; only arguments that have a parameter are
        // checked.
        int32_t arguments = node->size - 1;
        int32_t n = std::min(arguments, parameters.empty() ? 0 : parameters.getSize());
        for (int32_t i = 0; i < n; ++i) {
            if (passedByReference(parameters, i) && get(i + 1).isReferenceTo(symbols)) return true;
        }
        // The callee's recorded changes count too, in the state they are in when this runs.
        return f != nullptr && intersects(f->changes, symbols);
    }
    return false;
}

bool expression_t::dependsOn(const SymbolSet& symbols) const {
    if (node == nullptr) return false;
    // Any identifier of the set anywhere in the tree counts, whether it is read or written.
    for (int32_t i = 0; i < node->size; ++i) {
        if (node->children[i].dependsOn(symbols)) return true;
    }
    return node->kind == nodeIdentifier && symbols.count(node->symbol) > 0;
}

// Unlike changesVariable, which tests against a set, this adds each symbol the tree may write. For
// example, a[i] = f(x) adds a, the changes of f, and x when x goes to a non-constant reference
// parameter.
void expression_t::collectPossibleWrites(SymbolSet& symbols) const {
    if (node == nullptr) return;
    for (int32_t i = 0; i < node->size; ++i) node->children[i].collectPossibleWrites(symbols);
    int32_t k = node->kind;
    if (isWriteKind(k)) {
        symbol_t s = get(0).getSymbol();
        // A target whose getSymbol is empty adds nothing.
        if (!s.empty()) symbols.insert(s);
    } else if (k == nodeCall) {
        scope_t parameters;
        const function_t* f = calleeFunction(*this, parameters);
        if (f != nullptr) symbols.insert(f->changes.begin(), f->changes.end());
        int32_t arguments = node->size - 1;
        int32_t n = std::min(arguments, parameters.empty() ? 0 : parameters.getSize());
        for (int32_t i = 0; i < n; ++i) {
            if (!passedByReference(parameters, i)) continue;
            symbol_t s = get(i + 1).getSymbol();
            if (!s.empty()) symbols.insert(s);
        }
    }
}

namespace {

// Binary and assignment operators with their surrounding spaces; other kinds give the empty
// string.
const char* operatorText(int32_t kind) {
    switch (kind) {
    case opAdd: return " + ";
    case opSubtract: return " - ";
    case opMultiply: return " * ";
    case opDivide: return " / ";
    case opModulo: return " % ";
    case opBitAnd: return " & ";
    case opBitOr: return " | ";
    case opBitXor: return " ^ ";
    case opShiftLeft: return " << ";
    case opShiftRight: return " >> ";
    case opAnd: return " && ";
    case opOr: return " || ";
    case opMinimum: return " <? ";
    case opMaximum: return " >? ";
    case opLess: return " < ";
    case opLessEqual: return " <= ";
    case opEqual: return " == ";
    case opNotEqual: return " != ";
    case opGreaterEqual: return " >= ";
    case opGreater: return " > ";
    case opAssign: return " = ";
    case opAddAssign: return " += ";
    case opSubtractAssign: return " -= ";
    case opDivideAssign: return " /= ";
    case opModuloAssign: return " %= ";
    case opMultiplyAssign: return " *= ";
    case opBitAndAssign: return " &= ";
    case opBitOrAssign: return " |= ";
    case opBitXorAssign: return " ^= ";
    case opShiftLeftAssign: return " <<= ";
    case opShiftRightAssign: return " >>= ";
    default: return "";
    }
}

// Builds the text of a tree in out. With assignmentForm, plain assignment prints as := and the
// compound assignments print as usual.
class Printer {
public:
    explicit Printer(bool assignmentForm) : assignmentForm(assignmentForm) { out.reserve(16); }

    void print(const expression_t& e) {
        if (e.empty()) return;
        int32_t k = e.getKind();
        int32_t p = e.getPrecedence();
        if (isBinaryOperatorKind(k) || isAssignmentKind(k)) {
            // The left child gets parentheses only when it binds weaker, and the right child also
            // when it binds equally. So (a - b) - c prints as a - b - c, while a - (b - c) keeps
            // its parentheses.
            child(e.get(0), e.get(0).getPrecedence() < p);
            out += (k == opAssign && assignmentForm) ? " := " : operatorText(k);
            child(e.get(1), e.get(1).getPrecedence() <= p);
            return;
        }
        switch (k) {
        case opNot:
            out += "!";
            child(e.get(0), e.get(0).getPrecedence() < p);
            break;
        case nodeNegate:
            out += "-";
            child(e.get(0), e.get(0).getPrecedence() < p);
            break;
        case nodePreIncrement:
            out += "++";
            child(e.get(0), e.get(0).getPrecedence() < p);
            break;
        case nodePreDecrement:
            out += "--";
            child(e.get(0), e.get(0).getPrecedence() < p);
            break;
        case nodePostIncrement:
            child(e.get(0), e.get(0).getPrecedence() < p);
            out += "++";
            break;
        case nodePostDecrement:
            child(e.get(0), e.get(0).getPrecedence() < p);
            out += "--";
            break;
        case nodeIndex:
            child(e.get(0), e.get(0).getPrecedence() < p);
            out += "[";
            print(e.get(1));
            out += "]";
            break;
        case opRate:
            // The child of a rate is printed without parentheses.
            print(e.get(0));
            out += "'";
            break;
        case nodeInlineIf:
            // Any part of an inline if that binds no tighter than it, such as another inline if or
            // a comma, is parenthesised.
            child(e.get(0), e.get(0).getPrecedence() <= 15);
            out += " ? ";
            child(e.get(1), e.get(1).getPrecedence() <= 15);
            out += " : ";
            child(e.get(2), e.get(2).getPrecedence() <= 15);
            break;
        case nodeComma:
            print(e.get(0));
            out += ", ";
            print(e.get(1));
            break;
        case nodeList:
            out += "{ ";
            for (int32_t i = 0; i < e.getSize(); ++i) {
                if (i > 0) out += ", ";
                print(e.get(i));
            }
            out += " }";
            break;
        case nodeCall:
            print(e.get(0));
            out += "(";
            for (int32_t i = 1; i < e.getSize(); ++i) {
                if (i > 1) out += ", ";
                print(e.get(i));
            }
            out += ")";
            break;
        case nodeMember: {
            type_t base = e.get(0).getType().getBase();
            symbol_t m = memberSymbol(e);
            if ((base == type_t::kindRecord || base == type_t::kindProcess) && !m.empty()) {
                // A member access on anything other than a record or process, or with an index
                // that names no field, prints nothing at all.
                child(e.get(0), e.get(0).getPrecedence() < 100);
                out += ".";
                out += m.getName();
            }
            break;
        }
        case nodeSync:
            print(e.get(0));
            if (e.getValue() == 0)
                out += "?";
            else if (e.getValue() == 1)
                out += "!";
            break;
        case nodeConstant: {
            // 16 bytes hold any int32_t in decimal; -2147483648 is 11 characters.
            char buf[16];
            std::snprintf(buf, sizeof buf, "%d", e.getValue());
            out += buf;
            break;
        }
        case nodeIdentifier: out += e.getSymbol().getName(); break;
        case nodeDeadlock: out += "deadlock"; break;
        default: break; // the query kinds and codes outside the table print nothing
        }
    }

    std::string out;

private:
    void child(const expression_t& e, bool parenthesised) {
        // Empty children never get parentheses, so a missing operand prints as nothing rather than
        // ().
        parenthesised = parenthesised && !e.empty();
        if (parenthesised) out += "(";
        print(e);
        if (parenthesised) out += ")";
    }

    bool assignmentForm;
};

} // namespace

// The empty expression prints as the empty string.
std::string expression_t::toString(bool assignmentForm) const {
    if (node == nullptr) return std::string();
    Printer printer(assignmentForm);
    printer.print(*this);
    return std::move(printer.out);
}

std::ostream& operator<<(std::ostream& out, const expression_t& e) { return out << e.toString(false); }

namespace {

type_t baseOf(const expression_t& e) { return e.getType().getBase(); }

} // namespace

// These type predicates test the base of the expression's type.
bool isVoid(const expression_t& e) { return baseOf(e) == type_t::kindVoid; }
bool isClock(const expression_t& e) { return baseOf(e) == type_t::kindClock; }
bool isRecord(const expression_t& e) { return baseOf(e) == type_t::kindRecord; }
bool isDiff(const expression_t& e) { return baseOf(e) == type_t::kindDiff; }

// Booleans count as integers.
bool isInteger(const expression_t& e) {
    type_t b = baseOf(e);
    return b == type_t::kindInt || b == type_t::kindBool;
}

// The empty expression is a valid invariant, so a missing label passes. Guards accept everything
// invariants do, and constraints everything guards do.
bool isInvariant(const expression_t& e) {
    return e.empty() || baseOf(e) == type_t::kindInvariant || isInteger(e);
}

bool isGuard(const expression_t& e) { return baseOf(e) == type_t::kindGuard || isInvariant(e); }
bool isConstraint(const expression_t& e) { return baseOf(e) == type_t::kindConstraint || isGuard(e); }

} // namespace KIVO
