/*
 * Checks SystemBuilder, mostly by parsing model text through Model from ModelText.h and inspecting
 * the TimedAutomataSystem it builds: global declarations, the ranges and prefixes of types,
 * templates, locations, edges, processes, instances and function bodies. Most tests also check the
 * error texts from errorLines and that stackLeft and typesLeft end at zero. Several cases show
 * that a refused declaration is still inserted, or that it leaves nothing behind for the next
 * declaration. The last tests call the builder's callbacks directly, in the order a parser or the
 * XML reader would: expressions are pushed before the callback that takes them, and a type comes
 * before the declaration that uses it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelText.h"
#include "kivo/input/SystemBuilder.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/Statement.h"
#include "kivo/semantics/TypeChecker.h"
#include "kivo/semantics/TypeException.h"

namespace KIVO::test {
namespace {

using Lines = std::vector<std::string>;

// Renders a type's range for comparison: "none" when the lower bound expression is empty,
// otherwise "low..high". For example, int[1,4] gives "1..4" and a plain int gives "-32767..32767".
std::string rangeOf(const type_t& type) {
    auto r = type.getRange();
    if (r.first.empty()) return "none";
    return r.first.toString() + ".." + r.second.toString();
}

TEST(SystemBuilder, WholeFileBecomesTheSystem) {
    Model m(
        "const int N = 2;\n"
        "int[0,N] x;\n"
        "clock c;\n"
        "urgent broadcast chan go;\n"
        "process P(int &r, const int k) {\n"
        "  int y;\n"
        "  state A { c <= k }, B, C;\n"
        "  commit B;\n"
        "  urgent C;\n"
        "  init A;\n"
        "  trans A -> B { guard c > 1; sync go!; assign r = k, c = 0; },\n"
        "        B -> C { sync go?; },\n"
        "        C -> A { };\n"
        "}\n"
        "p1 = P(x, 1);\n"
        "system p1;\n");
    // ASSERT rather than EXPECT, because the lookups below would fail or mislead if the parse had
    // reported errors.
    ASSERT_EQ(m.errorLines(), Lines{});
    EXPECT_EQ(m.stackLeft, 0u);
    EXPECT_EQ(m.typesLeft, 0u);

    // Globals: t(0), N, x, c, go.
    ASSERT_EQ(m.system.getGlobals().variables.size(), 5u);
    symbol_t n = m.global("N");
    EXPECT_TRUE(n.getType().hasPrefix(prefixConst));
    EXPECT_EQ(rangeOf(n.getType()), "none");
    // A constant has no range; its value is found through the system's constant valuation instead.
    EXPECT_EQ(m.system.getConstantValuation().at(n).toString(), "2");
    // The range keeps the expression N as written, not its value 2.
    EXPECT_EQ(rangeOf(m.global("x").getType()), "0..N");
    symbol_t go = m.global("go");
    EXPECT_EQ(go.getType().getBase(), type_t::kindChannel);
    EXPECT_TRUE(go.getType().hasPrefix(prefixUrgent));
    EXPECT_TRUE(go.getType().hasPrefix(prefixBroadcast));

    template_t& p = m.templ(0);
    ASSERT_EQ(p.parameters.getSize(), 2);
    EXPECT_TRUE(p.parameters[0].getType().hasPrefix(prefixReference));
    EXPECT_EQ(rangeOf(p.parameters[0].getType()), "none"); // references keep the declared type
    EXPECT_FALSE(p.parameters[1].getType().hasPrefix(prefixReference));
    EXPECT_EQ(rangeOf(p.parameters[1].getType()), "none"); // a constant value parameter too
    ASSERT_EQ(p.variables.size(), 1u);
    // The local y gets the default int range, because no range was written.
    EXPECT_EQ(rangeOf(p.variables.front().symbol.getType()), "-32767..32767");

    ASSERT_EQ(p.locations.size(), 3u);
    // Locations are kept in declaration order: A, B, C.
    auto loc = p.locations.begin();
    EXPECT_EQ(loc->invariant.toString(), "c <= k");
    ++loc;
    EXPECT_TRUE(loc->symbol.getType().hasPrefix(prefixCommitted));
    ++loc;
    EXPECT_TRUE(loc->symbol.getType().hasPrefix(prefixUrgent));
    EXPECT_EQ(p.init.getName(), "A");

    ASSERT_EQ(p.transitions.size(), 3u);
    auto e = p.transitions.begin();
    EXPECT_EQ(e->source->symbol.getName(), "A");
    EXPECT_EQ(e->target->symbol.getName(), "B");
    EXPECT_EQ(e->guard.toString(), "c > 1");
    EXPECT_EQ(e->sync.getKind(), nodeSync);
    // The value records the direction: go! gives 1 here and go? gives 0 on the next edge.
    EXPECT_EQ(e->sync.getValue(), 1);
    EXPECT_EQ(e->sync[0].toString(), "go");
    EXPECT_EQ(e->assign.toString(), "r = k, c = 0");
    ++e;
    // Only a synchronisation: guard and assignment become "true", the constant 1.
    EXPECT_EQ(e->sync.getValue(), 0);
    EXPECT_EQ(e->guard.getKind(), nodeConstant);
    EXPECT_EQ(e->guard.getValue(), 1);
    EXPECT_EQ(e->assign.getKind(), nodeConstant);
    EXPECT_EQ(e->assign.getValue(), 1);
    ++e;
    // Empty braces leave sync empty; edge indices count from 0 in declaration order, so the third
    // edge has index 2.
    EXPECT_TRUE(e->sync.empty());
    EXPECT_EQ(e->index, 2);

    ASSERT_EQ(m.system.getProcesses().size(), 1u);
    process_t& proc = m.system.getProcesses().front();
    EXPECT_EQ(proc.templ, &p);
    // The mapping pairs each template parameter with the argument expression of the instance p1 =
    // P(x, 1).
    ASSERT_EQ(proc.mapping.size(), 2u);
    EXPECT_EQ(proc.mapping.at(p.parameters[0]).toString(), "x");
    EXPECT_EQ(proc.mapping.at(p.parameters[1]).toString(), "1");
}

// Declarations that the builder reports on, and what it declares anyway.
struct DeclarationCase {
    const char* text;
    // Each text is a message followed by its span, as errorLines writes them.
    Lines errors;
    const char* name;  // the declared variable, or null when nothing may be declared
    const char* range; // its range
    int32_t prefix;    // its prefix bits
};

class Declarations : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(Declarations, ReportAndDeclare) {
    const DeclarationCase& c = GetParam();
    // The text is parsed as a declaration part only, so no system line is needed.
    Model m(c.text, true, partDeclaration);
    EXPECT_EQ(m.errorLines(), c.errors);
    if (c.name == nullptr) {
        // Even an empty declaration part leaves one global, the t(0) entry listed in the first
        // test, so 1 means nothing was declared.
        EXPECT_EQ(m.system.getGlobals().variables.size(), 1u);
        return;
    }
    symbol_t s = m.global(c.name);
    // Arrays are stripped so that the case for "const int a[2]" checks the range of its element
    // type.
    type_t element = SystemBuilder::stripArrays(s.getType());
    EXPECT_EQ(rangeOf(element), c.range);
    EXPECT_EQ(s.getType().getPrefix(), c.prefix);
}

// A reported declaration is still declared. An invalid prefix is dropped to 0, a range on a
// constant is dropped to "none", and the duplicate x is reported at the span of its second
// occurrence, 1:12-1:13.
INSTANTIATE_TEST_SUITE_P(
    SystemBuilder, Declarations,
    ::testing::Values(
        DeclarationCase{"int x;", {}, "x", "-32767..32767", 0},
        DeclarationCase{"int[1,4] x;", {}, "x", "1..4", 0},
        DeclarationCase{"meta int x;", {}, "x", "-32767..32767", prefixMeta},
        DeclarationCase{"const int N = 3;", {}, "N", "none", prefixConst},
        DeclarationCase{"const int[0,5] C = 1;", {"Constant must not have a range specification 1:16-1:21"}, "C", "none",
                        prefixConst},
        DeclarationCase{"urgent int u;", {"Invalid prefix 1:1-1:11"}, "u", "-32767..32767", 0},
        DeclarationCase{"const chan k;", {"Invalid prefix 1:1-1:11"}, "k", "none", 0},
        DeclarationCase{"broadcast clock b;", {"Invalid prefix 1:1-1:16"}, "b", "none", 0},
        DeclarationCase{"urgent broadcast chan c;", {}, "c", "none", prefixUrgent | prefixBroadcast},
        DeclarationCase{"clock x = 1;", {"Clocks cannot have initialisers 1:7-1:12"}, "x", "none", 0},
        DeclarationCase{"chan c = 1;", {"Channels cannot have initialisers 1:6-1:11"}, "c", "none", 0},
        DeclarationCase{"const int M;", {"Constants must have an initialiser 1:11-1:12"}, "M", "none", prefixConst},
        DeclarationCase{"void v;", {"Cannot declare variable of this type 1:6-1:7"}, nullptr, "", 0},
        DeclarationCase{"int[1] w;", {"Invalid number of arguments for this type. 1:1-1:7"}, "w", "-32767..32767", 0},
        DeclarationCase{"const int a[2] = {1, 2};", {}, "a", "none", prefixConst},
        DeclarationCase{"int x; int x;", {"Duplicate definition of identifier x 1:12-1:13"}, "x", "-32767..32767", 0}));

// With a[2][3] the outer array has size 2 and its element is an array of size 3, so the first
// dimension is outermost. The const prefix is present on each level.
TEST(SystemBuilder, ArrayDimensionsNestLastInnermost) {
    Model m("const int a[2][3] = {{1,2,3},{4,5,6}};", true, partDeclaration);
    type_t t = m.global("a").getType();
    ASSERT_EQ(t.getBase(), type_t::kindArray);
    EXPECT_EQ(t.getArraySize().toString(), "2");
    EXPECT_TRUE(t.hasPrefix(prefixConst));
    ASSERT_EQ(t.getSub().getBase(), type_t::kindArray);
    EXPECT_EQ(t.getSub().getArraySize().toString(), "3");
    EXPECT_TRUE(t.getSub().hasPrefix(prefixConst));
    EXPECT_EQ(t.getSub().getSub().getBase(), type_t::kindInt);
}

TEST(SystemBuilder, RecordFieldsAndInitialiserLists) {
    Model m(
        "typedef struct { int a; bool b[2]; struct { int[0,3] c; } inner; } R;\n"
        "R r = { b: {1, 0}, a: 5, inner: {2} };\n",
        true, partDeclaration);
    symbol_t r = m.global("r");
    // The record's fields follow the typedef's declaration order, a, b, inner, whatever order the
    // initialiser names them in.
    scope_t fields = r.getType().getFields();
    ASSERT_EQ(fields.getSize(), 3);
    EXPECT_EQ(fields[0].getName(), "a");
    EXPECT_EQ(rangeOf(fields[0].getType()), "-32767..32767");
    EXPECT_EQ(fields[1].getName(), "b");
    EXPECT_EQ(fields[1].getType().getBase(), type_t::kindArray);
    EXPECT_EQ(fields[2].getName(), "inner");
    EXPECT_EQ(rangeOf(fields[2].getType().getFields()[0].getType()), "0..3");
    EXPECT_EQ(m.typesLeft, 0u);

    // The list is typed as a record naming its elements; the elements keep their types.
    expression_t init = m.variable("r")->init;
    ASSERT_EQ(init.getKind(), nodeList);
    scope_t names = init.getType().getFields();
    ASSERT_EQ(names.getSize(), 3);
    // The list keeps the written order b, a, inner. So init[1] is "a: 5", typed int, and init[0]
    // is the unnamed list {1, 0}, whose field names are empty.
    EXPECT_EQ(names[0].getName(), "b");
    EXPECT_EQ(names[1].getName(), "a");
    EXPECT_EQ(names[2].getName(), "inner");
    EXPECT_EQ(init[1].getType().getBase(), type_t::kindInt);
    EXPECT_EQ(init[0].getType().getFields()[0].getName(), "");
}

TEST(SystemBuilder, RefusedFieldsTakeNoEntriesOfEnclosingDeclarations) {
    Model m(
        "struct { int a; struct { const int b; int[0,1] d; } s; clock k; } v;\n",
        true, partDeclaration);
    // Two errors only: the constant field b is refused, and so is the clock field k.
    EXPECT_EQ(m.errorLines(), (Lines{"Constant fields not allowed in struct 1:36-1:37",
                                     "Invalid type in structure 1:62-1:63"}));
    EXPECT_EQ(m.typesLeft, 0u);
    scope_t outer = m.global("v").getType().getFields();
    // Three fields, because the refused clock k is still inserted.
    ASSERT_EQ(outer.getSize(), 3);
    EXPECT_EQ(outer[0].getName(), "a");
    EXPECT_EQ(outer[1].getName(), "s");
    EXPECT_EQ(outer[2].getName(), "k"); // refused, yet inserted
    scope_t inner = outer[1].getType().getFields();
    // The refused const b is left out of the inner record, and d is still added. So a refusal
    // inside the nested struct does not move entries into v's own field list.
    ASSERT_EQ(inner.getSize(), 1);
    EXPECT_EQ(inner[0].getName(), "d");
}

TEST(SystemBuilder, InstantiationArgumentCount) {
    const char* templ = "process P(const int a, const int b) { state S; init S; }\n";
    {
        Model m(std::string(templ) + "q = P(1);\nsystem q;");
        // With too few arguments the mapping holds only the parameters that got one, here a = 1.
        EXPECT_EQ(m.errorLines(), Lines{"Too few arguments 2:1-2:10"});
        EXPECT_EQ(m.stackLeft, 0u);
        auto& mapping = m.system.getProcesses().front().mapping;
        ASSERT_EQ(mapping.size(), 1u);
        EXPECT_EQ(mapping.begin()->first.getName(), "a");
        EXPECT_EQ(mapping.begin()->second.toString(), "1");
    }
    {
        Model m(std::string(templ) + "q = P(1, 2, 3);\nsystem q;");
        // With too many arguments the extra one is dropped, and the mapping keeps a = 1 and b = 2.
        EXPECT_EQ(m.errorLines(), Lines{"Too many arguments 2:1-2:16"});
        EXPECT_EQ(m.stackLeft, 0u);
        auto& mapping = m.system.getProcesses().front().mapping;
        ASSERT_EQ(mapping.size(), 2u);
        EXPECT_EQ(mapping.begin()->second.toString(), "1");
        EXPECT_EQ(std::next(mapping.begin())->second.toString(), "2");
    }
    {
        Model m("int v;\nq = Q(1);\nr = v(2);\nsystem Z;");
        // Each unusable instantiation or system entry is reported at its own span, and stackLeft
        // still ends at zero.
        EXPECT_EQ(m.errorLines(), (Lines{"Unknown identifier 2:1-2:10", "Not a template: v 3:1-3:10",
                                         "No such template: Z 4:8-4:9"}));
        EXPECT_EQ(m.stackLeft, 0u);
    }
}

// A process is named by its instance or template; no name may stand for two things.
TEST(SystemBuilder, InstancesAndProcessesAreNamedOnce) {
    // The two template lines come first, so the lines of each case's text are numbered from 3 in
    // the error spans.
    const char* templ = "process P(const int a) { state S; init S; }\nprocess R() { state S; init S; }\n";
    struct Case {
        const char* text;
        Lines errors;
    } cases[] = {
        {"q = P(1);\nq = P(2);\nsystem q;", {"Duplicate definition of identifier q 4:1-4:10"}},
        {"int g;\ng = P(1);\nsystem g;", {"Duplicate definition of identifier g 4:1-4:10"}},
        {"R = P(1);\nsystem R;", {"Duplicate definition of identifier R 3:1-3:10"}},
        {"q = P(1);\nsystem q, q;", {"Duplicate definition of identifier q 4:11-4:12"}},
        {"system R, R;", {"Duplicate definition of identifier R 3:11-3:12"}},
        {"q = P(1);\nr = P(2);\nsystem q, r, R;", {}},
        // Its own template's name is the one an instance may take; it then hides the
        // template, so the name means the instance alone.
        {"P = P(1);\nR = R();\nsystem P, R;", {}},
        {"R = R();\nsystem R, R;", {"Duplicate definition of identifier R 4:11-4:12"}},
        {"R = R();\nR = R();\nsystem R;", {"Not a template: R 4:1-4:9"}},
        {"P = P(1);\nq = P(2);\nsystem P;", {"Not a template: P 4:1-4:10"}},
    };
    // Each case gets a fresh Model; EXPECT with the text attached, so a failing case can be told
    // apart from the others.
    for (const Case& c : cases) {
        Model m(std::string(templ) + c.text);
        EXPECT_EQ(m.errorLines(), c.errors) << c.text;
        EXPECT_EQ(m.stackLeft, 0u) << c.text;
    }
}

// The process of an instance named like its template takes the instance's arguments, and
// the system line's name is that process.
TEST(SystemBuilder, InstanceNamedLikeItsTemplate) {
    Model m("process P(const int a) { state S; init S; }\nprocess R() { state S; init S; }\n"
            "P = P(3);\nR = R();\nsystem R, P;");
    ASSERT_EQ(m.errorLines(), Lines{});
    const auto& processes = m.system.getProcesses();
    // Processes follow the system line's order, so R comes first and P last.
    ASSERT_EQ(processes.size(), 2u);
    const process_t& r = processes.front();
    const process_t& p = processes.back();
    EXPECT_EQ(r.symbol.getName(), "R");
    EXPECT_EQ(r.templ, &m.templ(1));
    // R() has no parameters, so its process has an empty mapping.
    EXPECT_TRUE(r.mapping.empty());
    EXPECT_EQ(p.symbol.getName(), "P");
    EXPECT_EQ(p.templ, &m.templ(0));
    ASSERT_EQ(p.mapping.size(), 1u);
    EXPECT_EQ(p.mapping.begin()->second.toString(), "3");
    // After P = P(3) the global name P resolves to the instance's symbol, not to the template.
    EXPECT_EQ(m.global("P"), p.symbol);
}

TEST(SystemBuilder, LocationsAndEdgeErrors) {
    Model m(
        "process P() {\n"
        "  state A, B;\n"
        "  commit A;\n"
        "  urgent A, Z;\n"
        "  init A;\n"
        "  trans A -> Y { guard 1; assign 2; }, A -> B { guard 3; };\n"
        "}\n"
        "system P;");
    // "urgent A, Z" reports A, because A is already committed, and reports Z, because no location
    // has that name. The edge A -> Y is refused, since Y is no location.
    EXPECT_EQ(m.errorLines(), (Lines{"States cannot be committed and urgent at the same time. 4:10-4:11",
                                     "Location expected here 4:10-4:14",
                                     "No such location (destination) 6:9-6:38"}));
    template_t& p = m.templ(0);
    EXPECT_TRUE(p.locations.front().symbol.getType().hasPrefix(prefixCommitted));
    // The later urgent is refused, so A stays committed only.
    EXPECT_FALSE(p.locations.front().symbol.getType().hasPrefix(prefixUrgent));
    // The refused edge's labels do not end up on the next edge.
    ASSERT_EQ(p.transitions.size(), 1u);
    EXPECT_EQ(p.transitions.front().guard.toString(), "3");
    // The remaining edge has no assign label, so it gets the constant 1, not the 2 left by the
    // refused edge. It takes index 0 because the refused edge took no index.
    EXPECT_EQ(p.transitions.front().assign.toString(), "1");
    EXPECT_EQ(p.transitions.front().index, 0);
    EXPECT_EQ(m.stackLeft, 0u);
}

TEST(SystemBuilder, FunctionBodiesBecomeStatementTrees) {
    Model m(
        "int g;\n"
        "int f(int &p, int n) {\n"
        "  int i = 0;\n"
        "  for (i = 0; i < n; i++) { p += i; }\n"
        "  for (j : int[0,3]) g = j;\n"
        "  while (i > 0) i--;\n"
        "  do { i++; } while (i < 3);\n"
        "  if (i == 3) return 1; else { ; }\n"
        "  return p;\n"
        "}\n",
        true, partDeclaration);
    EXPECT_EQ(m.errorLines(), Lines{});
    ASSERT_EQ(m.system.getGlobals().functions.size(), 1u);
    function_t& f = m.system.getGlobals().functions.front();
    EXPECT_EQ(f.symbol.getType().getBase(), type_t::kindFunction);
    EXPECT_EQ(f.symbol.getType().getParameters().getSize(), 2);
    EXPECT_EQ(rangeOf(f.symbol.getType().getParameters()[1].getType()), "-32767..32767");
    // The declaration of i and the iterator j end up in locals, not in the body.
    ASSERT_EQ(f.locals.size(), 2u); // i and the iterator j
    BlockStatement* body = f.body.get();
    ASSERT_NE(body, nullptr);
    // Six statements: for, the iteration over j, while, do-while, if and return. The declaration
    // of i does not count.
    EXPECT_EQ(body->size(), 6u);
    auto s = body->begin();
    auto* loop = dynamic_cast<ForStatement*>(s->get());
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->init.toString(), "i = 0");
    EXPECT_EQ(loop->cond.toString(), "i < n");
    EXPECT_EQ(loop->step.toString(), "i++");
    EXPECT_NE(dynamic_cast<BlockStatement*>(loop->body.get()), nullptr);
    auto* iteration = dynamic_cast<IterationStatement*>((++s)->get());
    ASSERT_NE(iteration, nullptr);
    EXPECT_EQ(iteration->symbol.getName(), "j");
    EXPECT_NE(dynamic_cast<ExprStatement*>(iteration->body.get()), nullptr);
    EXPECT_NE(dynamic_cast<WhileStatement*>((++s)->get()), nullptr);
    EXPECT_NE(dynamic_cast<DoWhileStatement*>((++s)->get()), nullptr);
    auto* branch = dynamic_cast<IfStatement*>((++s)->get());
    ASSERT_NE(branch, nullptr);
    EXPECT_NE(dynamic_cast<ReturnStatement*>(branch->trueCase.get()), nullptr);
    EXPECT_NE(dynamic_cast<BlockStatement*>(branch->falseCase.get()), nullptr);
    auto* result = dynamic_cast<ReturnStatement*>((++s)->get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->value.toString(), "p");
    EXPECT_EQ(m.stackLeft, 0u);
}

TEST(SystemBuilder, FunctionErrors) {
    Model m(
        "void f() { f(); }\n"
        "void f() { clock c; }\n"
        "void h() { for (b : bool) ; for (k : const int) ; }\n",
        true, partDeclaration);
    // The duplicate f is reported at its name. Iterators over bool and over const int are refused,
    // and the const iterator also reports a missing initialiser, on the same span.
    EXPECT_EQ(m.errorLines(), (Lines{"recursion is not allowed 1:12-1:14", "Duplicate definition 2:6-2:9",
                             "Clock declarations are not allowed inside functions 2:18-2:19",
                             "Iterator is limited to integer types with a specified range. 3:12-3:26",
                             "Constants must have an initialiser 3:29-3:48",
                             "Iterator is limited to integer types with a specified range. 3:29-3:48"}));
    EXPECT_EQ(m.system.getGlobals().functions.size(), 3u); // the duplicate is added all the same
    EXPECT_EQ(m.stackLeft, 0u);
    EXPECT_EQ(m.typesLeft, 0u);
}

TEST(SystemBuilder, Parameters) {
    Model m("process P(int a[2], int &b[2], clock c, chan &d) { state S; init S; }", true, partDeclaration);
    // An array of references is reported, and so is a clock passed by value.
    EXPECT_EQ(m.errorLines(), (Lines{"declaration of array of references 1:20-1:30",
                                     "Value parameters of this type are not allowed 1:31-1:39"}));
    scope_t parameters = m.templ(0).parameters;
    ASSERT_EQ(parameters.getSize(), 4);
    // a[2] was written without &, yet it carries the reference prefix.
    EXPECT_TRUE(parameters[0].getType().hasPrefix(prefixReference)); // arrays always by reference
    EXPECT_FALSE(parameters[2].getType().hasPrefix(prefixReference)); // refused, yet added
}

TEST(SystemBuilder, OldSyntaxParametersAreReferencesUnlessConstant) {
    // The false selects the old syntax. There parameters are separated by ';' and "const N" has no
    // type.
    Model m("process P(int x; const N) { state S; init S; trans S -> S { guard x < N; }; }", false, partDeclaration);
    EXPECT_EQ(m.errorLines(), Lines{});
    scope_t parameters = m.templ(0).parameters;
    ASSERT_EQ(parameters.getSize(), 2);
    EXPECT_TRUE(parameters[0].getType().hasPrefix(prefixReference));
    EXPECT_FALSE(parameters[1].getType().hasPrefix(prefixReference));
    EXPECT_TRUE(parameters[1].getType().hasPrefix(prefixConst));
    // The guard refers to both parameters and parses without errors.
    EXPECT_EQ(m.templ(0).transitions.front().guard.toString(), "x < N");
}

TEST(SystemBuilder, LabelsParsedOneByOneFormAnEdge) {
    // As the XML reader does: each label is a parse of its own, then the edge callback.
    TimedAutomataSystem system;
    ErrorHandler errors;
    SystemBuilder builder(&system);
    builder.setErrorHandler(&errors);
    // Order matters here: the template, then its locations, then the labels, then transitionDecl,
    // which takes whatever labels were pushed before it.
    builder.templateBegin("P", 0);
    builder.locationDecl("A", false);
    builder.locationDecl("B", false);
    // The assignment is pushed before the guard, the opposite of the text order. The finished edge
    // shows that each label is stored by its own callback, not by position.
    builder.pushNat(7);
    builder.transitionAssign();
    // "t(0)" resolves as an identifier; it is the global listed in the first test.
    builder.pushIdentifier("t(0)");
    builder.pushNat(2);
    builder.pushBinary(opLess);
    builder.transitionGuard();
    builder.transitionDecl("A", "B");
    builder.templateEnd();
    template_t& t = system.getTemplates().front();
    ASSERT_EQ(t.transitions.size(), 1u);
    EXPECT_EQ(t.transitions.front().guard.toString(), "t(0) < 2");
    EXPECT_EQ(t.transitions.front().assign.toString(), "7");
    EXPECT_TRUE(t.transitions.front().sync.empty());
    // Once the edge is built, no pushed expression is left.
    EXPECT_TRUE(builder.getExpressions().empty());
    EXPECT_FALSE(errors.hasErrors());
    // This builder answers priorityFirst with a TypeException, as asserted.
    EXPECT_THROW(builder.priorityFirst("x"), TypeException);
}

} // namespace
} // namespace KIVO::test

namespace KIVO::test {
namespace {

// The scanner of the text syntaxes has no switch statement; the callbacks build one.
TEST(SystemBuilder, SwitchStatementsFromCallbacks) {
    // namedType is called before each variableDecl and functionBegin, because the declaration
    // takes the type pushed before it.
    TimedAutomataSystem system;
    ErrorHandler errors;
    SystemBuilder b(&system);
    b.setErrorHandler(&errors);
    b.namedType(0, "int", 0);
    b.variableDecl("i", 0, false);
    b.variableDeclEnd();
    b.namedType(0, "void", 0);
    b.functionBegin("f", 0);
    // The condition is pushed before switchBegin, and each case label before its caseBegin.
    b.pushIdentifier("i");
    b.switchBegin();
    b.pushNat(1);
    b.caseBegin();
    b.pushIdentifier("i");
    b.pushNat(2);
    b.pushAssignment(opAssign);
    // expressionStatement turns the pushed assignment i = 2 into a statement of the current case.
    b.expressionStatement();
    b.breakStatement();
    b.caseEnd();
    b.defaultBegin();
    b.continueStatement();
    b.defaultEnd();
    b.switchEnd();
    b.functionEnd();
    EXPECT_FALSE(errors.hasErrors());
    EXPECT_TRUE(b.getExpressions().empty());
    function_t& f = system.getGlobals().functions.front();
    ASSERT_EQ(f.body->size(), 1u);
    auto* choice = dynamic_cast<SwitchStatement*>(f.body->begin()->get());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->cond.toString(), "i");
    ASSERT_EQ(choice->size(), 2u);
    auto* first = dynamic_cast<CaseStatement*>(choice->begin()->get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cond.toString(), "1");
    // The first case holds two statements: the assignment and the break.
    EXPECT_EQ(first->size(), 2u);
    EXPECT_NE(dynamic_cast<DefaultStatement*>((choice->begin() + 1)->get()), nullptr);

    // Type checking runs after the build; it fills f.changes with i, the one variable that f
    // assigns.
    TypeChecker checker(&system, &errors);
    system.accept(checker);
    EXPECT_FALSE(errors.hasErrors());
    ASSERT_EQ(f.changes.size(), 1u);
    EXPECT_EQ(f.changes.begin()->getName(), "i");
}

// Error recovery of the grammar can drop the end of a function; what follows must not
// become part of it, and the blocks left open must not leak.
TEST(SystemBuilder, AbandonedFunctionsAreClosed) {
    TimedAutomataSystem system;
    ErrorHandler errors;
    {
        SystemBuilder b(&system);
        b.setErrorHandler(&errors);
        b.namedType(0, "void", 0);
        b.functionBegin("g", 0);
        b.blockBegin();
        b.blockBegin();
        b.namedType(0, "int", 0);
        // A new function begins while g still has two blocks open.
        b.functionBegin("h", 0);
        b.namedType(0, "int", 0);
        b.variableDecl("local", 0, false);
        b.variableDeclEnd();
        b.functionEnd();
        b.namedType(0, "int", 0);
        b.variableDecl("global", 0, false);
        b.variableDeclEnd();
        b.namedType(0, "void", 0);
        b.functionBegin("k", 0);
        b.blockBegin(); // the parse ends here
    }
    auto& functions = system.getGlobals().functions;
    // Three functions: g, h and k. Neither h nor the following global was folded into g.
    ASSERT_EQ(functions.size(), 3u);
    // h, the second function, keeps exactly its own local.
    EXPECT_EQ(std::next(functions.begin())->locals.size(), 1u);
    // The declaration after h's end is a global variable, not a local of the abandoned g.
    EXPECT_EQ(system.getGlobals().variables.back().symbol.getName(), "global");
    symbol_t s;
    // h's local must not leak into the global frame.
    EXPECT_FALSE(system.getGlobals().frame.resolve("local", s));
}

} // namespace
} // namespace KIVO::test
