/*
 * Tests expression_t, a tree whose nodes are shared through handles: printing with only the
 * brackets the precedence table needs, structural equality, depth, the symbol an expression
 * designates, read and write analysis over symbol sets, and the type-class predicates. The fixture
 * declares int variables a, b, c, d, e, x, y and i in one scope, and its helpers build untyped
 * binary, unary and ternary nodes. Reader parses printed text back by the same precedence table,
 * so the random test can check that printing and reading agree on generated trees.
 */
#include "kivo/semantics/Expression.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/semantics/Declarations.h"
#include "kivo/semantics/Scope.h"

namespace KIVO {
namespace {

// Every node in these tests shares this position; position never affects equality or printing.
const position_t at{1, 1, 1, 2};

class ExpressionTest : public ::testing::Test {
protected:
    // Each name maps to an int symbol in the fixture scope; id() throws via map::at for any other
    // name.
    ExpressionTest() : scope(scope_t::createScope()) {
        for (const char* n : {"a", "b", "c", "d", "e", "x", "y", "i"})
            vars[n] = scope.addSymbol(n, type_t::kindInt);
    }

    expression_t id(const char* n) { return expression_t::createIdentifier(at, vars.at(n)); }
    static expression_t num(int32_t v) { return expression_t::createConstant(at, v); }
    // Binary, unary and inline-if helpers leave the node type unknown so that equal() against
    // Reader's untyped trees depends only on structure.
    static expression_t bin(int32_t k, expression_t l, expression_t r) {
        return expression_t::createBinary(at, k, l, r, type_t::kindUnknown);
    }
    static expression_t un(int32_t k, expression_t a) {
        return expression_t::createUnary(at, k, a, type_t::kindUnknown);
    }
    static expression_t ite(expression_t c, expression_t t, expression_t e) {
        return expression_t::createTernary(at, nodeInlineIf, c, t, e, type_t::kindUnknown);
    }

    scope_t scope;
    std::map<std::string, symbol_t> vars;
};

// A left operand of equal precedence needs no brackets but a right one does, since the operators
// group to the left. Assignment also prints this way: a = (b = c) keeps its brackets. Printing a
// rate wraps its whole operand without brackets, a + b'. A comma on the right of a comma is left
// bare, and a comma inside a list needs none. Sync 1 prints !, 0 prints ?, 2 prints the channel
// alone. The leads-to and exists-eventually property kinds and the kinds 99 and 524 all print as
// empty text.
TEST_F(ExpressionTest, ToStringBracketing) {
    expression_t a = id("a"), b = id("b"), c = id("c"), d = id("d"), e = id("e");
    struct Row {
        expression_t tree;
        const char* text;
    } rows[] = {
        {expression_t(), ""},
        {bin(opMultiply, bin(opAdd, a, b), c), "(a + b) * c"},
        {bin(opMultiply, a, bin(opAdd, b, c)), "a * (b + c)"},
        {bin(opAdd, bin(opAdd, a, b), c), "a + b + c"},
        {bin(opAdd, a, bin(opAdd, b, c)), "a + (b + c)"},
        {bin(opSubtract, a, bin(opSubtract, b, c)), "a - (b - c)"},
        {bin(opSubtract, bin(opSubtract, a, b), c), "a - b - c"},
        {bin(opAdd, a, bin(opMultiply, b, c)), "a + b * c"},
        {bin(opAssign, a, bin(opAssign, b, c)), "a = (b = c)"},
        {bin(opAssign, bin(opAssign, a, b), c), "a = b = c"},
        {bin(opBitOr, a, bin(opBitAnd, b, c)), "a | b & c"},
        {bin(opBitAnd, bin(opBitOr, a, b), c), "(a | b) & c"},
        {bin(opBitXor, a, b), "a ^ b"},
        {bin(opOr, bin(opAnd, a, b), c), "a && b || c"},
        {bin(opAnd, a, bin(opOr, b, c)), "a && (b || c)"},
        {bin(opEqual, bin(opLess, a, b), c), "a < b == c"},
        {bin(opLess, bin(opEqual, a, b), c), "(a == b) < c"},
        {bin(opMinimum, a, bin(opMaximum, b, c)), "a <? (b >? c)"},
        {bin(opShiftLeft, bin(opShiftRight, a, b), c), "a >> b << c"},
        {bin(opModulo, a, bin(opDivide, b, c)), "a % (b / c)"},
        {bin(opNotEqual, a, b), "a != b"},
        {bin(opGreaterEqual, a, bin(opGreater, b, c)), "a >= (b > c)"},
        {bin(opLessEqual, a, b), "a <= b"},
        {bin(opBitOrAssign, a, b), "a |= b"},
        {bin(opAddAssign, a, bin(opSubtractAssign, b, c)), "a += (b -= c)"},
        {bin(opShiftLeftAssign, a, num(1)), "a <<= 1"},
        {bin(opShiftRightAssign, a, num(1)), "a >>= 1"},
        {un(opNot, a), "!a"},
        {un(opNot, bin(opAnd, a, b)), "!(a && b)"},
        {un(opNot, un(opNot, a)), "!!a"},
        {un(nodeNegate, num(3)), "-3"},
        {un(nodeNegate, bin(opAdd, a, b)), "-(a + b)"},
        {bin(opAdd, un(nodeNegate, a), b), "-a + b"},
        {num(-5), "-5"},
        {un(opRate, a), "a'"},
        {un(opRate, bin(opAdd, a, b)), "a + b'"},
        {un(nodePreIncrement, a), "++a"},
        {un(nodePostIncrement, a), "a++"},
        {un(nodePreDecrement, a), "--a"},
        {un(nodePostDecrement, a), "a--"},
        {un(nodePostIncrement, bin(opAdd, a, b)), "(a + b)++"},
        {bin(nodeIndex, a, bin(opAdd, b, num(1))), "a[b + 1]"},
        {bin(nodeIndex, bin(nodeIndex, a, b), c), "a[b][c]"},
        {un(opNot, bin(nodeIndex, a, b)), "!a[b]"},
        {bin(nodeIndex, un(opNot, a), b), "(!a)[b]"},
        {ite(a, b, c), "a ? b : c"},
        {ite(ite(a, b, c), d, e), "(a ? b : c) ? d : e"},
        {ite(a, b, ite(c, d, e)), "a ? b : (c ? d : e)"},
        {ite(bin(opOr, a, b), bin(opAssign, c, d), e), "a || b ? (c = d) : e"},
        {bin(opAdd, ite(a, b, c), d), "(a ? b : c) + d"},
        {bin(nodeComma, a, b), "a, b"},
        {bin(nodeComma, bin(opAssign, a, b), bin(nodeComma, c, d)), "a = b, c, d"},
        {bin(opAdd, bin(nodeComma, a, b), c), "(a, b) + c"},
        {expression_t::createNary(at, nodeList, {num(1), num(2)}, type_t()), "{ 1, 2 }"},
        {expression_t::createNary(at, nodeList, {bin(nodeComma, a, b)}, type_t()), "{ a, b }"},
        {expression_t::createSync(at, id("c"), 1), "c!"},
        {expression_t::createSync(at, id("c"), 0), "c?"},
        {expression_t::createSync(at, id("c"), 2), "c"},
        {expression_t::createDeadlock(at), "deadlock"},
        {bin(opOr, expression_t::createDeadlock(at), a), "deadlock || a"},
        {bin(opLeadsTo, a, b), ""},
        {expression_t(opExistsEventually, at), ""},
        {expression_t(99, at), ""},
        {expression_t(524, at), ""},
    };
    // Both toString and operator<< must give the same text for every row.
    for (const Row& r : rows) {
        EXPECT_EQ(r.tree.toString(), r.text);
        std::ostringstream out;
        out << r.tree;
        EXPECT_EQ(out.str(), r.text);
    }
}

// toString(true) changes only plain = into :=, inside nested comma and inline-if nodes too, and
// leaves compound forms such as += as they are.
TEST_F(ExpressionTest, AssignmentFormChangesOnlyPlainAssignmentAtEveryDepth) {
    expression_t x = id("x"), y = id("y");
    expression_t e = bin(opAssign, x, bin(opAdd, y, num(1)));
    EXPECT_EQ(e.toString(true), "x := y + 1");
    EXPECT_EQ(e.toString(false), "x = y + 1");
    expression_t nested = bin(nodeComma, bin(opAssign, x, num(1)),
                              ite(x, bin(opAssign, y, num(2)), bin(opAddAssign, y, num(3))));
    EXPECT_EQ(nested.toString(true), "x := 1, x ? (y := 2) : (y += 3)");
    EXPECT_EQ(nested.toString(), "x = 1, x ? (y = 2) : (y += 3)");
}

TEST_F(ExpressionTest, MemberAndCallPrinting) {
    scope_t fields = scope_t::createScope();
    fields.addSymbol("a", type_t::kindInt);
    fields.addSymbol("b", type_t::kindBool);
    symbol_t r = scope.addSymbol("r", type_t::createRecord(fields));
    // Field index 1 selects b, and getSymbol on the dot returns that field's symbol from the
    // record scope.
    expression_t rb = expression_t::createDot(at, expression_t::createIdentifier(at, r), 1, type_t::kindBool);
    EXPECT_EQ(rb.toString(), "r.b");
    EXPECT_EQ(rb.getSymbol(), fields[1]);
    // A failed member lookup (index -1) prints nothing and designates nothing.
    expression_t bad =
        expression_t::createDot(at, expression_t::createIdentifier(at, r), -1, type_t::kindUnknown);
    EXPECT_EQ(bad.toString(), "");
    EXPECT_TRUE(bad.getSymbol().empty());
    // Not a record: nothing.
    EXPECT_EQ(expression_t::createDot(at, num(5), 0, type_t::kindUnknown).toString(), "");

    symbol_t f = scope.addSymbol("f", type_t::createFunction(scope_t::createScope(), type_t::kindInt));
    expression_t call = expression_t::createNary(
        at, nodeCall, {expression_t::createIdentifier(at, f), id("x"), bin(opAdd, id("y"), num(1))},
        type_t::kindInt);
    EXPECT_EQ(call.toString(), "f(x, y + 1)");
    EXPECT_EQ(call.getSize(), 3);
    // For a call, getValue here equals the child count, 3: the callee plus two arguments.
    EXPECT_EQ(call.getValue(), 3);
    EXPECT_EQ(
        expression_t::createNary(at, nodeCall, {expression_t::createIdentifier(at, f)}, type_t()).toString(),
        "f()");
    // A call needs no brackets inside a multiplication.
    EXPECT_EQ(bin(opMultiply, call, num(2)).toString(), "f(x, y + 1) * 2");
}

// A reader of the printed form by the precedence table: left-associative binary
// operators, prefix ! and -, postfix indexing, and the inline if.
class Reader {
public:
    // vars is held by reference, so the map must outlive the Reader.
    Reader(const std::string& text, const std::map<std::string, symbol_t>& vars) : text(text), vars(vars) {}

    // Reads one whole expression and throws if anything but spaces is left over, so text that only
    // starts like a valid expression fails.
    expression_t read() {
        expression_t e = expr(0);
        skip();
        if (pos != text.size()) throw std::runtime_error("trailing text: " + text.substr(pos));
        return e;
    }

private:
    // One binary operator spelling and the node kind it reads as.
    struct Op {
        const char* text;
        int32_t kind;
    };

    void skip() {
        while (pos < text.size() && text[pos] == ' ') ++pos;
    }

    // Consumes s after any spaces and returns true only if it matches exactly at the current
    // position; otherwise the position stays after the skipped spaces.
    bool take(const char* s) {
        skip();
        size_t n = std::char_traits<char>::length(s);
        if (text.compare(pos, n, s) != 0) return false;
        pos += n;
        return true;
    }

    // The binary operator at the current position, longest spelling first.
    const Op* peekBinary() {
        // Longer spellings must come first: with < listed before <<=, the text a <<= 1 would read
        // as a < followed by <= 1.
        static const Op ops[] = {
            {"<<=", opShiftLeftAssign},
            {">>=", opShiftRightAssign},
            {"<<", opShiftLeft},
            {">>", opShiftRight},
            {"<?", opMinimum},
            {">?", opMaximum},
            {"<=", opLessEqual},
            {">=", opGreaterEqual},
            {"==", opEqual},
            {"!=", opNotEqual},
            {"&&", opAnd},
            {"||", opOr},
            {"+=", opAddAssign},
            {"-=", opSubtractAssign},
            {"*=", opMultiplyAssign},
            {"/=", opDivideAssign},
            {"%=", opModuloAssign},
            {"&=", opBitAndAssign},
            {"|=", opBitOrAssign},
            {"^=", opBitXorAssign},
            {"+", opAdd},
            {"-", opSubtract},
            {"*", opMultiply},
            {"/", opDivide},
            {"%", opModulo},
            {"&", opBitAnd},
            {"|", opBitOr},
            {"^", opBitXor},
            {"<", opLess},
            {">", opGreater},
            {"=", opAssign},
        };
        // Only peeks: the position stays on the operator so that expr can first compare its
        // precedence.
        skip();
        for (const Op& op : ops) {
            size_t n = std::char_traits<char>::length(op.text);
            if (text.compare(pos, n, op.text) == 0) return &op;
        }
        return nullptr;
    }

    // Precedence climbing: take operators whose precedence is at least minPrec, and read the right
    // operand at one level higher, so a - b - c groups as (a - b) - c. A bracketed right operand
    // such as a - (b - c) comes back through primary.
    expression_t expr(int32_t minPrec) {
        expression_t left = unary();
        for (;;) {
            skip();
            // The inline if is handled before the binary operators; a ? that belongs to <? or >?
            // is taken by peekBinary first, since those spellings start with < or >.
            if (pos < text.size() && text[pos] == '?' && kindPrecedence(nodeInlineIf) >= minPrec) {
                ++pos;
                // Both branches are read with the same fixed minimum precedence, and the result
                // becomes the new left operand, so further operators after it can still apply.
                expression_t then = expr(16);
                if (!take(":")) throw std::runtime_error("':' expected");
                expression_t otherwise = expr(16);
                left = expression_t::createTernary(at, nodeInlineIf, left, then, otherwise, type_t());
                continue;
            }
            const Op* op = peekBinary();
            if (op == nullptr || kindPrecedence(op->kind) < minPrec) return left;
            pos += std::char_traits<char>::length(op->text);
            expression_t right = expr(kindPrecedence(op->kind) + 1);
            left = expression_t::createBinary(at, op->kind, left, right, type_t());
        }
    }

    // Prefix ! and - recurse, so !!a reads as two nots. Indexing is applied to the primary before
    // the prefix, so !a[b] reads as the not of a[b].
    expression_t unary() {
        if (take("!")) return expression_t::createUnary(at, opNot, unary(), type_t());
        if (take("-")) return expression_t::createUnary(at, nodeNegate, unary(), type_t());
        expression_t e = primary();
        while (take("[")) {
            expression_t index = expr(0);
            if (!take("]")) throw std::runtime_error("']' expected");
            e = expression_t::createBinary(at, nodeIndex, e, index, type_t());
        }
        return e;
    }

    // A bracketed expression, or a run of letters and digits: a word starting with a digit becomes
    // a constant through stoi, and any other word must be a fixture variable.
    expression_t primary() {
        skip();
        if (take("(")) {
            expression_t e = expr(0);
            if (!take(")")) throw std::runtime_error("')' expected");
            return e;
        }
        size_t start = pos;
        while (pos < text.size() && std::isalnum(static_cast<unsigned char>(text[pos]))) ++pos;
        std::string word = text.substr(start, pos - start);
        if (word.empty()) throw std::runtime_error("operand expected at " + text.substr(start));
        if (std::isdigit(static_cast<unsigned char>(word[0])))
            return expression_t::createConstant(at, std::stoi(word));
        return expression_t::createIdentifier(at, vars.at(word));
    }

    std::string text;
    const std::map<std::string, symbol_t>& vars;
    // Index of the next unread character in text.
    size_t pos = 0;
};

TEST_F(ExpressionTest, RandomTreesReadBackFromTheirText) {
    // The fixed seed makes every run generate the same 2000 trees.
    std::mt19937 rng(12345);
    const int32_t binaries[] = {opAdd,       opSubtract,  opMultiply,    opDivide,          opModulo,
                                opBitAnd,    opBitOr,     opBitXor,      opShiftLeft,       opShiftRight,
                                opAnd,       opOr,        opMinimum,     opMaximum,         opLess,
                                opLessEqual, opEqual,     opNotEqual,    opGreaterEqual,    opGreater,
                                opAssign,    opAddAssign, opBitOrAssign, opShiftRightAssign};
    const char* names[] = {"a", "b", "c", "d"};
    std::function<expression_t(int)> gen = [&](int depth) -> expression_t {
        // Depth 0 always gives a leaf: a digit 0 to 9 or one of a to d, so no negative constant is
        // made that would print like a negation.
        int choice = depth == 0 ? 0 : static_cast<int>(rng() % 10);
        switch (choice) {
        case 0: return rng() % 2 ? num(static_cast<int32_t>(rng() % 10)) : id(names[rng() % 4]);
        case 1: {
            // "--a" would read as a decrement: no negation directly over a negation.
            expression_t a = gen(depth - 1);
            return un(a.getKind() == nodeNegate ? opNot : (rng() % 2 ? opNot : nodeNegate), a);
        }
        case 2: return ite(gen(depth - 1), gen(depth - 1), gen(depth - 1));
        case 3: return bin(nodeIndex, gen(depth - 1), gen(depth - 1));
        // Choices 4 to 9 make binaries, so six out of ten inner nodes are binary operators.
        default: return bin(binaries[rng() % std::size(binaries)], gen(depth - 1), gen(depth - 1));
        }
    };
    for (int i = 0; i < 2000; ++i) {
        // Depth cycles through 1 to 5, so shallow and deeper trees are mixed.
        expression_t tree = gen(1 + i % 5);
        std::string text = tree.toString();
        expression_t back = Reader(text, vars).read();
        // equal ignores type and position, so the Reader's untyped result matches only when the
        // printed brackets kept the tree's shape.
        ASSERT_TRUE(back.equal(tree)) << text << " read back as " << back.toString();
    }
}

TEST_F(ExpressionTest, StructuralEquality) {
    expression_t a1 = bin(opAdd, id("a"), num(1));
    expression_t a1again =
        expression_t::createBinary(position_t{7, 7, 7, 9}, opAdd, id("a"), num(1), type_t::kindBool);
    // Position and type differ from a1 yet the trees are equal; kind, constant value and symbol do
    // count.
    EXPECT_TRUE(a1.equal(a1again)); // positions and types do not count
    EXPECT_FALSE(a1.equal(bin(opAdd, id("a"), num(2))));
    EXPECT_FALSE(a1.equal(bin(opSubtract, id("a"), num(1))));
    EXPECT_FALSE(id("a").equal(id("b")));
    EXPECT_TRUE(expression_t().equal(expression_t()));
    EXPECT_FALSE(expression_t().equal(a1));
    EXPECT_FALSE(a1.equal(expression_t()));
    // operator== compares nodes, not structure, so only a copy of the same handle is equal.
    EXPECT_NE(a1, a1again); // handles compare by node
    expression_t shared = a1;
    EXPECT_EQ(shared, a1);
    // Lists of different lengths differ.
    EXPECT_FALSE(expression_t::createNary(at, nodeList, {num(1)}, type_t())
                     .equal(expression_t::createNary(at, nodeList, {num(1), num(1)}, type_t())));
}

TEST_F(ExpressionTest, SharedNodesShowTypeChanges) {
    expression_t a = id("a");
    expression_t sum = bin(opAdd, a, num(1));
    a.setType(type_t::kindBool);
    // Children are shared nodes: setType through the handle a is visible through sum[0] and
    // sum.get(0).
    EXPECT_EQ(sum[0].getType(), type_t::kindBool);
    EXPECT_EQ(sum.get(0).getType(), type_t::kindBool);
    // get with an index past the children returns an empty expression.
    EXPECT_TRUE(sum.get(7).empty());
}

TEST_F(ExpressionTest, FactoriesTypeTheirNodes) {
    EXPECT_EQ(num(4).getType(), type_t::kindInt);
    EXPECT_EQ(num(4).getValue(), 4);
    EXPECT_EQ(id("a").getType(), type_t::kindInt);
    // An identifier takes its symbol's type; an empty symbol gives unknown.
    EXPECT_EQ(expression_t::createIdentifier(at, symbol_t()).getType(), type_t::kindUnknown);
    EXPECT_EQ(expression_t::createDeadlock(at).getType(), type_t::kindConstraint);
    EXPECT_TRUE(expression_t::createSync(at, id("a"), 1).getType().empty());
    EXPECT_EQ(expression_t::createDot(at, id("a"), 3, type_t::kindInt).getValue(), 3);
    // A node made from a kind alone gets that kind's child count, here 2 for opAdd, with empty
    // children and no type.
    expression_t plain(opAdd, position_t{2, 3, 4, 5});
    EXPECT_EQ(plain.getSize(), 2);
    EXPECT_TRUE(plain[0].empty());
    EXPECT_EQ(plain.getPosition(), (position_t{2, 3, 4, 5}));
    EXPECT_TRUE(plain.getType().empty());
    EXPECT_EQ(expression_t().getSize(), 0);
    EXPECT_EQ(un(opNot, id("a")).getSize(), 1);
    EXPECT_EQ(ite(id("a"), id("b"), id("c")).getSize(), 3);
    // A kind of the table gets its own number of children, whatever the factory was given.
    EXPECT_EQ(expression_t::createUnary(at, opAdd, id("a"), type_t()).getSize(), 2);
    EXPECT_EQ(expression_t::createUnary(at, opAdd, id("a"), type_t()).toString(), "a + ");
}

TEST_F(ExpressionTest, DepthAndOrder) {
    expression_t e = num(1);
    // A leaf has depth 1 and each binary adds one: ten additions give 11; an empty expression has
    // depth 0.
    EXPECT_EQ(e.getDepth(), 1);
    for (int i = 0; i < 10; ++i) e = bin(opAdd, e, num(1));
    EXPECT_EQ(e.getDepth(), 11);
    EXPECT_EQ(expression_t().getDepth(), 0);
    expression_t first = num(1), second = num(1);
    // Two equal constants are still ordered: first comes before second. An empty expression sorts
    // after any node and not before another empty one.
    EXPECT_TRUE(first < second);
    EXPECT_FALSE(second < first);
    EXPECT_FALSE(expression_t() < first);
    EXPECT_TRUE(first < expression_t());
    EXPECT_FALSE(expression_t() < expression_t());
}

TEST_F(ExpressionTest, TreesAsDeepAsTheBuilderAllowsAreWalkedSafely) {
    // Every recursive walker must cope with the deepest tree the builder lets through.
    const int32_t operators[] = {opAdd, opMultiply, opAssign, opAnd, nodeComma, nodeIndex};
    expression_t e = id("a"), f = id("a");
    for (int32_t i = 1; i < 1000; ++i) {
        int32_t k = operators[i % 6];
        e = bin(k, e, num(i));
        f = bin(k, f, num(i));
    }
    e = un(opNot, e);
    f = un(opNot, f);
    // 999 binaries over the leaf a plus the outer not give depth 1001.
    EXPECT_EQ(e.getDepth(), 1001);
    EXPECT_TRUE(e.equal(f));
    EXPECT_GT(e.toString(true).size(), 4000u);
    SymbolSet a{vars["a"]};
    EXPECT_TRUE(e.dependsOn(a));
    // The outer not and the assignments over non-variable left sides leave a unchanged, although a
    // is read at the bottom.
    EXPECT_FALSE(e.changesVariable(a));
    SymbolSet writes;
    e.collectPossibleWrites(writes);
    EXPECT_FALSE(e.isReferenceTo(a));
}

// Assignments, compound assignments and pre-increments designate their target, and indexing its
// array. Post-increments designate nothing, a comma its right operand, a sync its channel; in the
// one inline if shown, the result is the then branch's symbol. Constants, arithmetic and the empty
// expression designate nothing.
TEST_F(ExpressionTest, DesignatedSymbol) {
    symbol_t a = vars["a"], b = vars["b"];
    struct Row {
        expression_t tree;
        symbol_t symbol;
    } rows[] = {
        {id("a"), a},
        {bin(opAssign, bin(nodeIndex, id("a"), id("i")), num(3)), a},
        {bin(opAddAssign, id("b"), num(3)), b},
        {un(nodePreIncrement, id("a")), a},
        {un(nodePreDecrement, id("b")), b},
        {un(nodePostIncrement, id("a")), symbol_t()},
        {un(nodePostDecrement, id("a")), symbol_t()},
        {bin(nodeComma, id("a"), id("b")), b},
        {ite(id("a"), id("b"), id("a")), b},
        {expression_t::createSync(at, id("a"), 0), a},
        {num(3), symbol_t()},
        {bin(opAdd, id("a"), id("b")), symbol_t()},
        {expression_t(), symbol_t()},
    };
    for (const Row& r : rows) EXPECT_EQ(r.tree.getSymbol(), r.symbol) << r.tree.toString();
}

TEST_F(ExpressionTest, ReferencesAndReads) {
    SymbolSet onlyA{vars["a"]};
    EXPECT_TRUE(id("a").isReferenceTo(onlyA));
    EXPECT_FALSE(id("b").isReferenceTo(onlyA));
    EXPECT_TRUE(bin(nodeIndex, id("a"), id("b")).isReferenceTo(onlyA));
    EXPECT_FALSE(bin(nodeIndex, id("b"), id("a")).isReferenceTo(onlyA));
    // An inline if refers to the set when its else branch does; a match only in the condition does
    // not count.
    EXPECT_TRUE(ite(id("b"), id("b"), id("a")).isReferenceTo(onlyA));
    EXPECT_FALSE(ite(id("a"), id("b"), id("b")).isReferenceTo(onlyA));
    // A comma or a sum is never a reference, even with a operands.
    EXPECT_FALSE(bin(nodeComma, id("a"), id("b")).isReferenceTo(onlyA));
    EXPECT_FALSE(bin(opAdd, id("a"), id("a")).isReferenceTo(onlyA));
    EXPECT_FALSE(expression_t().isReferenceTo(onlyA));

    // dependsOn finds a read anywhere in the subtree, here under a not.
    EXPECT_TRUE(bin(opAdd, id("b"), un(opNot, id("a"))).dependsOn(onlyA));
    EXPECT_FALSE(bin(opAdd, id("b"), num(1)).dependsOn(onlyA));
    EXPECT_FALSE(expression_t().dependsOn(onlyA));

    EXPECT_TRUE(bin(opAssign, id("a"), num(1)).changesVariable(onlyA));
    EXPECT_FALSE(bin(opAssign, id("b"), id("a")).changesVariable(onlyA));
    // A post-increment buried in an addition still changes a, and so does assignment to an element
    // a[i].
    EXPECT_TRUE(bin(opAdd, num(1), un(nodePostIncrement, id("a"))).changesVariable(onlyA));
    EXPECT_TRUE(bin(opAssign, bin(nodeIndex, id("a"), id("i")), num(0)).changesVariable(onlyA));
    EXPECT_FALSE(expression_t().changesVariable(onlyA));

    SymbolSet writes;
    bin(nodeComma, bin(opAssign, id("a"), un(nodePreIncrement, id("b"))), un(nodePostDecrement, id("c")))
        .collectPossibleWrites(writes);
    // Each assignment, pre-increment and post-decrement target is collected, including b inside
    // the right side.
    EXPECT_EQ(writes, (SymbolSet{vars["a"], vars["b"], vars["c"]}));
}

TEST_F(ExpressionTest, CallsChangeReferenceArgumentsAndWhatTheFunctionWrites) {
    // f(int& p, const int& q, int r), writing the global g.
    symbol_t g = scope.addSymbol("g", type_t::kindInt);
    scope_t params = scope_t::createScope();
    // p is a non-const reference, q a const reference and r a value, so only an argument in the
    // first position can be written by the call.
    params.addSymbol("p", type_t::kindInt.setPrefix(true, prefixReference));
    params.addSymbol("q", type_t::kindInt.setPrefix(true, prefixReference | prefixConst));
    params.addSymbol("r", type_t::kindInt);
    function_t record;
    symbol_t f = scope.addSymbol("f", type_t::createFunction(params, type_t::kindVoid), &record);
    auto call = [&](std::vector<expression_t> args) {
        args.insert(args.begin(), expression_t::createIdentifier(at, f));
        return expression_t::createNary(at, nodeCall, args, type_t::kindVoid);
    };
    SymbolSet x{vars["x"]};
    // x passed as p is changed; as q or r it is not.
    EXPECT_TRUE(call({id("x"), id("y"), id("y")}).changesVariable(x));
    EXPECT_FALSE(call({id("y"), id("x"), id("x")}).changesVariable(x));
    EXPECT_FALSE(call({}).changesVariable(x));
    // More arguments than parameters: the extra ones are not passed by reference.
    EXPECT_FALSE(call({id("y"), id("y"), id("y"), id("x")}).changesVariable(x));

    // Symbols recorded in the function's changes set count as changed by every call of it, but do
    // not make plain arguments such as y changed.
    record.changes.insert(g);
    EXPECT_TRUE(call({id("y"), id("y"), id("y")}).changesVariable(SymbolSet{g}));
    EXPECT_FALSE(call({id("x"), id("y"), id("y")}).changesVariable(SymbolSet{vars["y"]}));

    SymbolSet writes;
    call({bin(nodeIndex, id("a"), id("i")), id("b"), id("c")}).collectPossibleWrites(writes);
    // a comes from the array element a[i] passed as p, g from the function's changes; b and c are
    // passed as q and r and are not written.
    EXPECT_EQ(writes, (SymbolSet{vars["a"], g}));

    // A callee that is not a function is never read as one.
    variable_t notAFunction;
    // The callee's symbol carries a variable record, so the call is not read as a function call
    // and yields no changes and no writes.
    symbol_t v = scope.addSymbol("v", type_t::kindInt, &notAFunction);
    expression_t odd = expression_t::createNary(
        at, nodeCall, {expression_t::createIdentifier(at, v), id("x")}, type_t::kindVoid);
    EXPECT_FALSE(odd.changesVariable(x));
    SymbolSet none;
    odd.collectPossibleWrites(none);
    EXPECT_TRUE(none.empty());
}

// Each row sets the type of a constant. Integer types are also invariants, guards and constraints,
// invariants are guards and constraints, and guards are constraints. An empty expression counts as
// invariant, guard and constraint but not as integer, and clock and diff types count as none of
// the four.
TEST_F(ExpressionTest, TypeClasses) {
    auto typed = [&](type_t t) {
        expression_t e = num(0);
        e.setType(t);
        return e;
    };
    struct Row {
        expression_t e;
        bool integer, invariant, guard, constraint;
    } rows[] = {
        {typed(type_t::kindInt), true, true, true, true},
        {typed(type_t::createInteger(num(0), num(1))), true, true, true, true},
        {typed(type_t::kindBool.setPrefix(true, prefixConst)), true, true, true, true},
        {expression_t(), false, true, true, true},
        {typed(type_t::kindInvariant), false, true, true, true},
        {typed(type_t::kindGuard), false, false, true, true},
        {typed(type_t::kindConstraint), false, false, false, true},
        {typed(type_t::kindClock), false, false, false, false},
        {typed(type_t::kindDiff), false, false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(isInteger(r.e), r.integer);
        EXPECT_EQ(isInvariant(r.e), r.invariant);
        EXPECT_EQ(isGuard(r.e), r.guard);
        EXPECT_EQ(isConstraint(r.e), r.constraint);
    }
    EXPECT_TRUE(isClock(typed(type_t::kindClock)));
    EXPECT_TRUE(isDiff(typed(type_t::kindDiff)));
    EXPECT_TRUE(isVoid(typed(type_t::kindVoid)));
    EXPECT_TRUE(isRecord(typed(type_t::createRecord(scope_t::createScope()))));
    EXPECT_FALSE(isRecord(typed(type_t::kindInt)));
}

} // namespace
} // namespace KIVO
