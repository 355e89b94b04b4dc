#ifndef OSTREL_KIVO_SEMANTICS_EXPRESSION_H
#define OSTREL_KIVO_SEMANTICS_EXPRESSION_H

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "kivo/semantics/CountedHandle.h"
#include "kivo/semantics/Position.h"
#include "kivo/semantics/Symbol.h"
#include "kivo/semantics/Type.h"

namespace KIVO {

// Kind codes of expression nodes. The numbers are fixed: the grammar passes the operator
// and assignment codes to the builder, and the compilers switch on them. Codes outside
// this list have no children, precedence 0 and print nothing.
enum : int32_t {
    opAdd = 0,
    opSubtract = 1,
    opMultiply = 2,
    opDivide = 3,
    opModulo = 4,
    opBitAnd = 5,
    opBitOr = 6,
    opBitXor = 7,
    opShiftLeft = 8,
    opShiftRight = 9,
    opAnd = 10,
    opOr = 11,
    opMinimum = 12,
    opMaximum = 13,
    opRate = 14, // one child: a'

    opLess = 20,
    opLessEqual = 21,
    opEqual = 22,
    opNotEqual = 23,
    opGreaterEqual = 24,
    opGreater = 25,

    opNot = 30, // one child

    // Assignment kinds 40-50.
    opAssign = 40,
    opAddAssign = 41,
    opSubtractAssign = 42,
    opDivideAssign = 43,
    opModuloAssign = 44,
    opMultiplyAssign = 45,
    opBitAndAssign = 46,
    opBitOrAssign = 47,
    opBitXorAssign = 48,
    opShiftLeftAssign = 49,
    opShiftRightAssign = 50,

    // Query kinds 60-64: 60-63 are passed to ParserBuilder::property as numbers and never
    // made as nodes; leads-to is a two-child node.
    opExistsEventually = 60, // E<>
    opExistsGlobally = 61,   // E[]
    opAlwaysEventually = 62, // A<>
    opAlwaysGlobally = 63,   // A[]
    opLeadsTo = 64,          // p --> q

    nodeIdentifier = 512,
    nodeConstant = 513,
    nodeIndex = 514,
    nodePostIncrement = 515,
    nodePreIncrement = 516,
    nodePostDecrement = 517,
    nodePreDecrement = 518,
    nodeNegate = 519,
    nodeList = 520,   // value = number of children
    nodeMember = 521, // value = member index in the record's or process's scope
    nodeInlineIf = 522,
    nodeComma = 523,
    // 524 is never made.
    nodeSync = 525, // value = direction: 0 receive, 1 send
    nodeDeadlock = 526,
    nodeCall = 527, // value = number of children: the callee, then the arguments
};

// Unary operator codes that the grammar passes to ParserBuilder::pushUnary, besides opNot
// and opRate.
enum : int32_t {
    unaryPlus = 0,
    unaryMinus = 1,
};

// Number of children of the kind (0 for lists and calls, whose count is their value).
int32_t kindChildCount(int32_t kind);
int32_t kindPrecedence(int32_t kind);
bool isAssignmentKind(int32_t kind);
bool isBinaryOperatorKind(int32_t kind); // 0-13, 20-25

class expression_t;
using SymbolSet = std::set<symbol_t>;

// A shared expression node, or the empty expression. Nodes are shared between trees, so
// setType on one handle shows in every tree that holds the node.
class expression_t {
public:
    constexpr expression_t() noexcept = default;
    expression_t(int32_t kind, const position_t& position);
    expression_t(const expression_t& other) noexcept;
    expression_t(expression_t&& other) noexcept = default;
    expression_t& operator=(const expression_t& other) noexcept;
    expression_t& operator=(expression_t&& other) noexcept;
    ~expression_t();

    static expression_t createConstant(const position_t& position, int32_t value);
    // Typed like the symbol, or kindUnknown for an empty symbol.
    static expression_t createIdentifier(const position_t& position, symbol_t symbol);
    static expression_t createUnary(const position_t& position, int32_t kind, expression_t a, type_t type);
    static expression_t createBinary(const position_t& position, int32_t kind, expression_t a, expression_t b,
                                     type_t type);
    static expression_t createTernary(const position_t& position, int32_t kind, expression_t a,
                                      expression_t b, expression_t c, type_t type);
    // Lists and calls: value = number of children.
    static expression_t createNary(const position_t& position, int32_t kind,
                                   const std::vector<expression_t>& children, type_t type);
    static expression_t createDot(const position_t& position, expression_t a, int32_t member, type_t type);
    // No type.
    static expression_t createSync(const position_t& position, expression_t channel, int32_t direction);
    static expression_t createDeadlock(const position_t& position);

    bool empty() const { return node == nullptr; }
    int32_t getKind() const;
    position_t getPosition() const;
    int32_t getValue() const;
    type_t getType() const;
    void setType(type_t type);
    // Child count (by the kind's table; the value for lists and calls).
    int32_t getSize() const;
    expression_t& operator[](int32_t i);
    const expression_t& operator[](int32_t i) const;
    expression_t get(int32_t i) const;
    int32_t getPrecedence() const;
    // Height of the tree: 1 for a leaf, 0 for the empty expression.
    int32_t getDepth() const;

    // The symbol the expression designates (identifier, target of an assignment, array of
    // an index, member of a dot, right operand of a comma, ...); empty when none.
    symbol_t getSymbol() const;

    // Structural equality: kind, value, symbol and children; not positions or types.
    bool equal(const expression_t& other) const;
    bool isReferenceTo(const SymbolSet& symbols) const;
    bool changesVariable(const SymbolSet& symbols) const;
    bool dependsOn(const SymbolSet& symbols) const;
    void collectPossibleWrites(SymbolSet& symbols) const;

    // assignmentForm prints opAssign as " := " at every depth.
    std::string toString(bool assignmentForm = false) const;

    // Identity of nodes; less-than by the node's creation serial, the empty handle after
    // every node (so it is never less than another).
    bool operator==(const expression_t& other) const { return node == other.node; }
    bool operator!=(const expression_t& other) const { return node != other.node; }
    bool operator<(const expression_t& other) const;

    struct Node;

private:
    static expression_t make(const position_t& position, int32_t kind,
                             const std::vector<expression_t>& children, type_t type, int32_t value);

    CountedHandle<Node> node;
};

extern template class CountedHandle<expression_t::Node>;

std::ostream& operator<<(std::ostream& out, const expression_t& e);

// Type classes by the base of the expression's type: integer within invariant within guard
// within constraint.
bool isVoid(const expression_t& e);
bool isClock(const expression_t& e);
bool isRecord(const expression_t& e);
bool isDiff(const expression_t& e);
bool isInteger(const expression_t& e);    // int or bool
bool isInvariant(const expression_t& e);  // empty, invariant or integer
bool isGuard(const expression_t& e);      // guard or invariant
bool isConstraint(const expression_t& e); // constraint or guard

} // namespace KIVO

#endif
