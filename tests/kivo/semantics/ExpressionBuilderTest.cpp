/*
 * Tests ExpressionBuilder, which takes parser callbacks and keeps a stack of expression trees over
 * a TimedAutomataSystem. Each callback goes through run, which sets the same position on the
 * builder and the error handler and turns a thrown TypeException into an error, as the grammar
 * parser does. The fixture declares the globals x, y, arr, r, c and the function f. TestBuilder
 * exposes the scope and counts pushFalse calls, so tests can see a failed lookup leave false on
 * the stack. The last test checks that the base builder refuses declaration and statement
 * callbacks with NotSupportedException.
 */
#include "kivo/semantics/ExpressionBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/NotSupportedException.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "kivo/semantics/TypeException.h"

namespace KIVO {
namespace {

// Position for the constant array size in the fixture; the tests do not check it.
const position_t at{1, 1, 1, 2};

// Gives tests access to the current scope, as a derived builder has.
class TestBuilder : public ExpressionBuilder {
public:
    using ExpressionBuilder::ExpressionBuilder;
    // Sets the protected scope that name lookups use, as a derived builder would when it enters a
    // template or function.
    void enter(scope_t s) { scope = s; }
    int falses = 0;
    // Counting here proves the builder reaches its false placeholder through the virtual interface
    // and not by a direct push.
    void pushFalse() override {
        ++falses;
        ExpressionBuilder::pushFalse();
    }
};

class ExpressionBuilderTest : public ::testing::Test {
protected:
    // Globals: int x and y, bool[3] arr, record r with fields a:int and b:bool, channel c, and a
    // parameterless function f returning bool.
    ExpressionBuilderTest() : builder(&system) {
        builder.setErrorHandler(&errors);
        system.addVariable(system.getGlobals(), type_t::kindInt, "x", expression_t());
        system.addVariable(system.getGlobals(), type_t::kindInt, "y", expression_t());
        system.addVariable(system.getGlobals(),
                           type_t::createArray(expression_t::createConstant(at, 3), type_t::kindBool), "arr",
                           expression_t());
        // Field b has index 1 in this scope, which MemberAccess expects as the dot node's value.
        fields = scope_t::createScope();
        fields.addSymbol("a", type_t::kindInt);
        fields.addSymbol("b", type_t::kindBool);
        system.addVariable(system.getGlobals(), type_t::createRecord(fields), "r", expression_t());
        system.addVariable(system.getGlobals(), type_t::kindChannel, "c", expression_t());
        // The tests never read f; they only need a global function named f to exist.
        function_t* f;
        system.getGlobals().addFunction(type_t::createFunction(scope_t::createScope(), type_t::kindBool), "f",
                                        f);
    }

    // Runs one callback as the grammar parser does: the position is set on both, and a
    // TypeException becomes an error at that position.
    void run(const std::function<void()>& callback, position_t p = {2, 3, 2, 8}) {
        // Both get the same position, so an error raised inside the callback carries the position
        // of the node being built.
        errors.setCurrentPosition(p);
        builder.setPosition(p);
        try {
            callback();
        } catch (const TypeException& e) {
            errors.handleError("%s", e.what());
        }
    }

    // A reference to the builder's own stack, so tests see pushes and pops as they happen.
    std::vector<expression_t>& stack() { return builder.getExpressions(); }
    // Joins all error messages with "|", so one comparison checks both their count and their
    // order.
    std::string messages() {
        std::string all;
        for (const error_t& e : errors.getErrors()) all += (all.empty() ? "" : "|") + e.message;
        return all;
    }

    // system is declared before builder, so it is constructed first and already exists when
    // builder's constructor receives its address.
    TimedAutomataSystem system;
    ErrorHandler errors;
    TestBuilder builder;
    scope_t fields;
};

// Builds 5 + 3: two pushes and one binary that pops both and pushes one node.
TEST_F(ExpressionBuilderTest, BinaryOperatorLeavesOneUntypedNode) {
    run([&] { builder.pushNat(5); }, {1, 1, 1, 2});
    run([&] { builder.pushNat(3); }, {1, 5, 1, 6});
    run([&] { builder.pushBinary(opAdd); }, {1, 1, 1, 6});
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack()[0].toString(), "5 + 3");
    // The builder leaves binary results untyped, while the constant child keeps the int type it
    // was created with.
    EXPECT_EQ(stack()[0].getType(), type_t::kindUnknown);
    EXPECT_EQ(stack()[0].getPosition(), (position_t{1, 1, 1, 6}));
    // Each node keeps the position set for its own callback: the sum spans 1,1 to 1,6 and the
    // right operand only 1,5 to 1,6.
    EXPECT_EQ(stack()[0][1].getPosition(), (position_t{1, 5, 1, 6}));
    EXPECT_EQ(stack()[0][0].getType(), type_t::kindInt);
    EXPECT_FALSE(errors.hasErrors());
}

TEST_F(ExpressionBuilderTest, ConstantsAndIdentifiers) {
    run([&] { builder.pushTrue(); });
    run([&] { builder.pushFalse(); });
    // The largest int32_t goes through unchanged.
    run([&] { builder.pushNat(2147483647); });
    run([&] { builder.pushIdentifier("x"); });
    ASSERT_EQ(stack().size(), 4u);
    EXPECT_EQ(stack()[0].getValue(), 1);
    EXPECT_EQ(stack()[1].getValue(), 0);
    EXPECT_EQ(stack()[2].getValue(), 2147483647);
    EXPECT_EQ(stack()[3].getKind(), nodeIdentifier);
    EXPECT_EQ(stack()[3].getSymbol().getName(), "x");
    EXPECT_EQ(stack()[3].getType(), type_t::kindInt);
    EXPECT_FALSE(errors.hasErrors());
}

// An unknown name does not throw out of the builder: it pushes a false constant in place of the
// identifier and records an error at the callback's position.
TEST_F(ExpressionBuilderTest, UnknownIdentifierLeavesFalse) {
    run([&] { builder.pushIdentifier("nope"); }, {4, 2, 4, 6});
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack()[0].getKind(), nodeConstant);
    EXPECT_EQ(stack()[0].getValue(), 0);
    EXPECT_EQ(builder.falses, 1); // the placeholder goes through the interface
    ASSERT_EQ(errors.getErrors().size(), 1u);
    EXPECT_EQ(errors.getErrors()[0].message, "Unknown identifier: nope");
    EXPECT_EQ(errors.getErrors()[0].position(), (position_t{4, 2, 4, 6}));
}

// A template, a function, a type name and a location can be looked up but not used as values. Each
// gives the same error, and the template and function are still pushed as identifier nodes.
TEST_F(ExpressionBuilderTest, IdentifiersThatCannotBeReferenced) {
    template_t& t = system.addTemplate("T", scope_t::createScope());
    t.addLocation("loc", expression_t());
    run([&] { builder.pushIdentifier("T"); });
    run([&] { builder.pushIdentifier("f"); });
    run([&] { builder.pushIdentifier("int"); });
    // loc is declared in the template's frame, so it is only found after entering that frame.
    builder.enter(t.frame);
    run([&] { builder.pushIdentifier("loc"); });
    ASSERT_EQ(stack().size(), 4u);
    EXPECT_EQ(stack()[0].getSymbol().getName(), "T");
    EXPECT_EQ(stack()[1].getSymbol().getName(), "f");
    const char* refused = "Identifier of this type cannot be referenced in an expression";
    EXPECT_EQ(messages(), std::string(refused) + "|" + refused + "|" + refused + "|" + refused);
    // The kinds that may be referenced.
    errors.clear();
    // A clock and a void variable are added to show that these kinds may be referenced too.
    system.addVariable(system.getGlobals(), type_t::kindClock, "clk", expression_t());
    system.addVariable(system.getGlobals(), type_t::kindVoid, "nothing", expression_t());
    for (const char* name : {"x", "arr", "r", "c", "clk", "nothing", "t(0)"})
        run([&] { builder.pushIdentifier(name); });
    EXPECT_FALSE(errors.hasErrors()) << messages();
}

// Each argument is pushed and then announced with callArgument and its index. pushCall(2) then
// folds the callee and two arguments into one call node with three children, typed with f's bool
// result.
TEST_F(ExpressionBuilderTest, CallsOfFunctionsAndOthers) {
    run([&] { builder.pushCallee("f"); });
    run([&] { builder.pushIdentifier("x"); });
    run([&] { builder.callArgument(0); });
    run([&] { builder.pushNat(1); });
    run([&] { builder.callArgument(1); });
    run([&] { builder.pushCall(2); });
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack()[0].getKind(), nodeCall);
    EXPECT_EQ(stack()[0].getSize(), 3);
    EXPECT_EQ(stack()[0].getType(), type_t::kindBool);
    EXPECT_EQ(stack()[0].toString(), "f(x, 1)");
    // A callee that is not a function gives a void call (the type checker refuses it).
    run([&] { builder.pushCallee("x"); });
    run([&] { builder.pushCall(0); });
    ASSERT_EQ(stack().size(), 2u);
    EXPECT_EQ(stack()[1].getType(), type_t::kindVoid);
    EXPECT_EQ(stack()[1].toString(), "x()");
    EXPECT_FALSE(errors.hasErrors());
}

// The 9 below the call shows that the collapse removes only the callee and its two arguments, then
// pushes a single false constant.
TEST_F(ExpressionBuilderTest, CallOfAnUndeclaredFunctionCollapsesToFalse) {
    run([&] { builder.pushNat(9); });
    run([&] { builder.pushCallee("g"); });
    run([&] { builder.pushIdentifier("x"); });
    run([&] { builder.pushIdentifier("y"); });
    run([&] { builder.pushCall(2); });
    ASSERT_EQ(stack().size(), 2u);
    EXPECT_EQ(stack()[0].getValue(), 9);
    EXPECT_EQ(stack()[1].getKind(), nodeConstant);
    EXPECT_EQ(stack()[1].getValue(), 0);
    EXPECT_EQ(messages(), "Unknown identifier: g");
    EXPECT_EQ(builder.falses, 1);
}

TEST_F(ExpressionBuilderTest, IndexingIncrementsAssignments) {
    run([&] { builder.pushIdentifier("arr"); });
    run([&] { builder.pushIdentifier("x"); });
    run([&] { builder.pushArrayIndex(); });
    // Indexing a bool[3] gives the element type bool.
    EXPECT_EQ(stack().back().getType(), type_t::kindBool);
    EXPECT_EQ(stack().back().toString(), "arr[x]");
    run([&] { builder.pushIdentifier("x"); });
    run([&] { builder.pushNat(0); });
    run([&] { builder.pushArrayIndex(); });
    // Indexing the int x is built without error but stays untyped.
    EXPECT_EQ(stack().back().getType(), type_t::kindUnknown);
    builder.popExpressions(2);
    EXPECT_TRUE(stack().empty());

    struct Row {
        std::function<void()> callback;
        int32_t kind;
        const char* text;
    } rows[] = {
        {[&] { builder.pushPostIncrement(); }, nodePostIncrement, "x++"},
        {[&] { builder.pushPreIncrement(); }, nodePreIncrement, "++x"},
        {[&] { builder.pushPostDecrement(); }, nodePostDecrement, "x--"},
        {[&] { builder.pushPreDecrement(); }, nodePreDecrement, "--x"},
    };
    // Each increment or decrement pops x and pushes one node of its own kind, typed int like x.
    for (const Row& r : rows) {
        run([&] { builder.pushIdentifier("x"); });
        run(r.callback);
        ASSERT_EQ(stack().size(), 1u);
        EXPECT_EQ(stack()[0].getKind(), r.kind);
        EXPECT_EQ(stack()[0].getType(), type_t::kindInt);
        EXPECT_EQ(stack()[0].toString(), r.text);
        builder.popExpressions(1);
    }
    // The loop relies on opAssign through opShiftRightAssign being a contiguous range of kinds;
    // each assignment node takes the operator's kind.
    for (int32_t kind = opAssign; kind <= opShiftRightAssign; ++kind) {
        run([&] { builder.pushIdentifier("r"); });
        run([&] { builder.pushNat(1); });
        run([&] { builder.pushAssignment(kind); });
        ASSERT_EQ(stack().size(), 1u);
        EXPECT_EQ(stack()[0].getKind(), kind);
        // r = 1 is not checked here: the node simply takes the left operand's type.
        EXPECT_EQ(stack()[0].getType().getBase(), type_t::kindRecord); // typed like the left operand
        builder.popExpressions(1);
    }
    EXPECT_FALSE(errors.hasErrors());
}

TEST_F(ExpressionBuilderTest, UnaryOperators) {
    run([&] { builder.pushNat(3); });
    expression_t three = stack().back();
    // Unary plus pushes no node, so the stack top is still the constant itself.
    run([&] { builder.pushUnary(unaryPlus); });
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack()[0], three); // the very same node
    run([&] { builder.pushUnary(unaryMinus); });
    EXPECT_EQ(stack()[0].getKind(), nodeNegate);
    EXPECT_EQ(stack()[0][0], three);
    // Negation wraps the constant in a new untyped node whose child is the same constant node.
    EXPECT_EQ(stack()[0].getType(), type_t::kindUnknown);
    EXPECT_EQ(stack()[0].toString(), "-3");
    run([&] { builder.pushUnary(opNot); });
    EXPECT_EQ(stack()[0].getKind(), opNot);
    run([&] { builder.pushUnary(opRate); });
    EXPECT_EQ(stack()[0].getKind(), opRate);
    // The rate operator wraps the whole negated and inverted expression, so it prints after the
    // full text; the stack keeps one node throughout.
    EXPECT_EQ(stack()[0].toString(), "!-3'");
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(ExpressionBuilderTest, InlineIfCommaDeadlock) {
    run([&] { builder.pushIdentifier("x"); });
    run([&] { builder.pushIdentifier("r"); });
    run([&] { builder.pushNat(2); });
    // Pops the condition, then-branch and else-branch and pushes one node, printed x ? r : 2.
    run([&] { builder.pushInlineIf(); });
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack()[0].toString(), "x ? r : 2");
    EXPECT_EQ(stack()[0].getType().getBase(), type_t::kindRecord); // typed like the then branch
    run([&] { builder.pushIdentifier("arr"); });
    run([&] { builder.pushComma(); });
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack()[0].getKind(), nodeComma);
    // The comma node is typed by its right operand arr, not by the left conditional.
    EXPECT_EQ(stack()[0].getType().getBase(), type_t::kindArray); // typed like the right operand
    run([&] { builder.pushDeadlock(); });
    EXPECT_EQ(stack().back().getKind(), nodeDeadlock);
    // deadlock is a leaf pushed on top of the comma, typed as a constraint.
    EXPECT_EQ(stack().back().getType(), type_t::kindConstraint);
}

TEST_F(ExpressionBuilderTest, MemberAccess) {
    run([&] { builder.pushIdentifier("r"); });
    run([&] { builder.pushDot("b"); });
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack()[0].getKind(), nodeMember);
    // A dot node's value is the field's index in the record scope: b is field 1.
    EXPECT_EQ(stack()[0].getValue(), 1);
    EXPECT_EQ(stack()[0].getType(), type_t::kindBool);
    EXPECT_EQ(stack()[0].toString(), "r.b");
    EXPECT_FALSE(errors.hasErrors());

    run([&] { builder.pushIdentifier("r"); }, {3, 1, 3, 2});
    run([&] { builder.pushDot("c"); }, {3, 1, 3, 4});
    // A missing field gives index -1 and an untyped node, and the error takes the dot callback's
    // position, not the record's.
    EXPECT_EQ(stack().back().getValue(), -1);
    EXPECT_EQ(stack().back().getType(), type_t::kindUnknown);
    run([&] { builder.pushNat(5); });
    // A dot on a constant replaces the constant, so the stack grows only by the pushNat, from 2 to
    // 3.
    run([&] { builder.pushDot("x"); }, {5, 1, 5, 4});
    EXPECT_EQ(stack().size(), 3u);
    EXPECT_EQ(stack().back().getValue(), -1);
    EXPECT_EQ(messages(), "r has no member named c|This is not a structure");
    EXPECT_EQ(errors.getErrors()[0].position(), (position_t{3, 1, 3, 4}));
    EXPECT_EQ(errors.getErrors()[1].position(), (position_t{5, 1, 5, 4}));

    // Client text in the member name is never a format.
    run([&] { builder.pushIdentifier("r"); });
    // The member name goes into the message as an argument, so % sequences in it appear literally.
    run([&] { builder.pushDot("%s%n"); });
    EXPECT_EQ(errors.getErrors().back().message, "r has no member named %s%n");
}

TEST_F(ExpressionBuilderTest, ProcessMembers) {
    template_t& t = system.addTemplate("T", scope_t::createScope());
    t.addLocation("idle", expression_t());
    // flag is a variable of the template T; once T is added as a process, its locations and
    // variables can be reached through T.
    system.addVariable(t, type_t::kindBool, "flag", expression_t());
    symbol_t s = t.symbol;
    system.addProcess(s);
    run([&] { builder.pushIdentifier("T"); });
    run([&] { builder.pushDot("idle"); });
    // A location reached through a process is typed int, so it can be tested as a condition.
    EXPECT_EQ(stack().back().getType(), type_t::kindInt); // a location as a condition
    EXPECT_EQ(stack().back().toString(), "T.idle");
    run([&] { builder.pushIdentifier("T"); });
    run([&] { builder.pushDot("flag"); });
    EXPECT_EQ(stack().back().getType(), type_t::kindBool);
    EXPECT_FALSE(errors.hasErrors()) << messages();
}

TEST_F(ExpressionBuilderTest, NameQueries) {
    // The frame is nested in the global frame, and the builder is switched to it for the queries
    // below.
    scope_t frame = scope_t::createScope(system.getGlobals().frame);
    frame.addSymbol("myint", type_t::createTypeName(type_t::kindInt));
    symbol_t plain = frame.addSymbol("l0", type_t::kindLocation);
    frame.addSymbol("l1", type_t::kindLocation.setPrefix(true, prefixCommitted));
    builder.enter(frame);
    // Built-in type names and typedefs in the current scope count as type names; variables and
    // undeclared names do not.
    EXPECT_TRUE(builder.isTypeName("int"));
    EXPECT_TRUE(builder.isTypeName("clock"));
    EXPECT_TRUE(builder.isTypeName("myint"));
    EXPECT_FALSE(builder.isTypeName("x"));
    EXPECT_FALSE(builder.isTypeName("undeclared"));
    EXPECT_TRUE(builder.isLocationName("l0"));
    // Only the plain location type counts: adding the committed prefix gives a different type.
    EXPECT_FALSE(builder.isLocationName("l1")); // marked committed: another type
    EXPECT_FALSE(builder.isLocationName("x"));
    EXPECT_FALSE(builder.inPropertyMode());
}

TEST_F(ExpressionBuilderTest, OverlyDeepTreesAreRefusedWithAPositionedError) {
    // 1 + 1 + ... + 1, left-deep, well past the depth limit.
    run([&] { builder.pushNat(1); });
    // Each round adds one level: after round i the sum is i + 2 deep. Depth first exceeds the
    // limit when i + 2 = max + 1, i.e. in round max - 1, whose right column is 4 + 4 * (max - 1),
    // the position the first error must carry.
    for (int i = 0; i < 2500; ++i) {
        run([&] { builder.pushNat(1); });
        run([&] { builder.pushBinary(opAdd); }, {1, 1, 1, 4 + 4 * i});
        ASSERT_EQ(stack().size(), 1u);
        // The tree on the stack never grows past the limit, even for the rounds after the first
        // refusal.
        ASSERT_LE(stack()[0].getDepth(), ExpressionBuilder::maxExpressionDepth);
    }
    ASSERT_TRUE(errors.hasErrors());
    EXPECT_EQ(errors.getErrors()[0].message, "Expression is nested too deeply");
    EXPECT_EQ(errors.getErrors()[0].position(),
              (position_t{1, 1, 1, 4 + 4 * (ExpressionBuilder::maxExpressionDepth - 1)}));
    // The refused tree is replaced, so printing what is left is shallow and cheap.
    EXPECT_FALSE(stack()[0].toString().empty());
}

TEST_F(ExpressionBuilderTest, StackUnderflowIsAFaultNotACrash) {
    // Each call needs more operands than the empty stack holds and must throw logic_error, not
    // read past the stack.
    EXPECT_THROW(builder.pushBinary(opAdd), std::logic_error);
    EXPECT_THROW(builder.pushCall(3), std::logic_error);
    EXPECT_THROW(builder.popExpressions(1), std::logic_error);
}

TEST(AbstractBuilderTest, UnimplementedCallbacksThrowNotSupported) {
    TimedAutomataSystem system;
    ExpressionBuilder b(&system);
    // Calls go through the ParserBuilder base so that each callback ExpressionBuilder does not
    // override hits the base version.
    ParserBuilder& p = b;
    std::function<void()> refused[] = {
        [&] { p.namedType(0, "int", 0); },
        [&] { p.structType(0, 1); },
        [&] { p.structField("a", 0); },
        [&] { p.structFieldEnd(); },
        [&] { p.typedefDecl("t", 0); },
        [&] { p.typedefDeclEnd(); },
        [&] { p.variableDecl("v", 0, false); },
        [&] { p.variableDeclEnd(); },
        [&] { p.initialiserList(1); },
        [&] { p.fieldInitialiser(""); },
        [&] { p.progressDecl(false); },
        [&] { p.parameterDecl("p", false, 0); },
        [&] { p.parameterDeclEnd(); },
        [&] { p.functionBegin("f", 0); },
        [&] { p.functionEnd(); },
        [&] { p.templateBegin("T", 0); },
        [&] { p.templateEnd(); },
        [&] { p.locationDecl("l", false); },
        [&] { p.committedLocation("l"); },
        [&] { p.urgentLocation("l"); },
        [&] { p.initialLocation("l"); },
        [&] { p.transitionDecl("a", "b"); },
        [&] { p.transitionGuard(); },
        [&] { p.transitionSync(1); },
        [&] { p.transitionAssign(); },
        [&] { p.blockBegin(); },
        [&] { p.blockEnd(); },
        [&] { p.emptyStatement(); },
        [&] { p.forBegin(); },
        [&] { p.forEnd(); },
        [&] { p.iterationBegin("i"); },
        [&] { p.iterationEnd("i"); },
        [&] { p.whileBegin(); },
        [&] { p.whileEnd(); },
        [&] { p.doWhileBegin(); },
        [&] { p.doWhileEnd(); },
        [&] { p.ifBegin(); },
        [&] { p.ifElse(); },
        [&] { p.ifEnd(false); },
        [&] { p.breakStatement(); },
        [&] { p.continueStatement(); },
        [&] { p.switchBegin(); },
        [&] { p.switchEnd(); },
        [&] { p.caseBegin(); },
        [&] { p.caseEnd(); },
        [&] { p.defaultBegin(); },
        [&] { p.defaultEnd(); },
        [&] { p.expressionStatement(); },
        [&] { p.returnStatement(false); },
        [&] { p.instanceBegin("I", "T"); },
        [&] { p.instanceEnd("I", "T", 0); },
        [&] { p.systemProcess("P"); },
        [&] { p.property(opExistsEventually, 1); },
        [&] { p.beforeUpdateDecl(); },
        [&] { p.afterUpdateDecl(); },
        [&] { p.priorityFirst("c"); },
        [&] { p.priorityEqual("c"); },
        [&] { p.priorityLess("c"); },
    };
    // Every declaration, statement, template, system, property and priority callback is refused.
    for (auto& callback : refused) EXPECT_THROW(callback(), NotSupportedException);
    // Ending the document and quitting are accepted and leave the expression stack empty.
    EXPECT_NO_THROW(p.documentEnd());
    EXPECT_NO_THROW(p.quitRequest());
    EXPECT_TRUE(b.getExpressions().empty());
}

} // namespace
} // namespace KIVO
