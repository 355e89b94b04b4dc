/*
 * Tests the type checker by checking model texts and comparing what it reports. Single expressions
 * are parsed against a fixed block of declarations, checked alone, and reduced to a type class
 * name or to their joined error messages. Function-call arguments, declarations, templates, edges,
 * instantiations and properties are checked as whole documents, and the full ordered list of
 * diagnostics, with paths and line:column spans, is compared. Tests that build a TypeChecker
 * directly give it a Model's system and error list, and clear that list between cases so each case
 * sees only its own messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelText.h"
#include "kivo/semantics/TypeChecker.h"

namespace KIVO::test {
namespace {

using Lines = std::vector<std::string>;

// Compares the type's base against each listed kind in turn and returns the name of the first
// match; any unlisted base gives "other", which matches no expected class in the tables. Only the
// base is compared, so the tables name a class of type, not a full type.
std::string className(const type_t& type) {
    type_t base = type.getBase();
    if (base == type_t::kindInt) return "int";
    if (base == type_t::kindBool) return "bool";
    if (base == type_t::kindClock) return "clock";
    if (base == type_t::kindDiff) return "diff";
    if (base == type_t::kindInvariant) return "invariant";
    if (base == type_t::kindGuard) return "guard";
    if (base == type_t::kindConstraint) return "constraint";
    if (base == type_t::kindRecord) return "record";
    if (base == type_t::kindVoid) return "void";
    if (base == type_t::kindChannel) return "chan";
    return "other";
}

// The declarations every typeOf case is checked against. Here a has three elements, so with N = 2
// both a[3] and a[N + 1] are out of range. q is an anonymous struct with the same field as R,
// which shows that r = q is refused even though the layouts agree.
const char* const expressionDeclarations =
    "clock x, y;\n"
    "int i;\n"
    "bool b;\n"
    "int a[3];\n"
    "chan c;\n"
    "const int N = 2;\n"
    "typedef struct { int f; } R;\n"
    "R r, s;\n"
    "struct { int f; } q;\n"
    "int f(int p) { return p; }\n"
    "void g() { }\n";

// One row of the expression table: the source text, and the class name or joined error text typeOf
// must return for it.
struct ExpressionCase {
    const char* text;
    const char* result; // the type class, or the errors "message line:col-line:col" joined by "; "
};

// The type of one expression, or the errors its check reported.
std::string typeOf(const std::string& text) {
    // A fresh Model is built for each call so that errors from one case never reach the next; the
    // first check requires the shared declarations to parse clean.
    Model m(expressionDeclarations, true, partDeclaration);
    EXPECT_EQ(m.errorLines(), Lines{});
    // The second check separates parse errors from type errors, so an expected result only ever
    // describes the type check.
    std::vector<expression_t> parsed = m.parseMore(text);
    EXPECT_EQ(m.errorLines(), Lines{}) << text;
    // Returns a message that no expected result contains, so a text that parses into zero or
    // several expressions fails its case.
    if (parsed.size() != 1) return "parse left " + std::to_string(parsed.size()) + " expressions";
    // Errors the checker reports are added to m.errors, which the loop below reads once the check
    // is over.
    TypeChecker checker(&m.system, &m.errors);
    bool accepted = checker.checkExpression(parsed[0]);
    std::string result;
    // Joins the messages in report order with "; ". For "(x * 2) + (y * 3)" this gives the left
    // child's message (1:2-1:7) and then the right child's (1:12-1:17), and the refused parent
    // adds nothing.
    for (const error_t& e : m.errors.getErrors()) {
        if (!result.empty()) result += "; ";
        result += describe(e);
    }
    // A refused expression gives only its errors. An accepted one with errors gives its class
    // followed by " with " and the errors, as for f(1, 2), which is "int with Too many arguments
    // 1:6-1:7".
    if (!accepted) return result;
    return result.empty() ? className(parsed[0].getType()) : className(parsed[0].getType()) + " with " + result;
}

// One fixture for the expression table; each ExpressionCase runs the single TEST_P below.
class ExpressionTypes : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionTypes, ResultTypeOrErrors) {
    // The text is streamed on failure so the failing row can be identified.
    EXPECT_EQ(typeOf(GetParam().text), GetParam().result) << GetParam().text;
}

// The rows pin down how clock comparisons are classed. x < 5 is an invariant, x > 2 and x == 5 are
// guards, and x != 5 is a constraint. Reversing the sides flips the class, so 2 > x is an
// invariant. Operand order also matters for logical operators: 1 || (x > 2) is a guard, but (x >
// 2) || 1 is a constraint. Array indices are checked against the constant size: with three
// elements, -1, 3 and N + 1 are all refused.
INSTANTIATE_TEST_SUITE_P(
    TypeChecker, ExpressionTypes,
    ::testing::Values(
        // Type classes of clock comparisons, in the table's order of trial.
        ExpressionCase{"x < 5", "invariant"}, ExpressionCase{"x <= y", "invariant"},
        ExpressionCase{"5 < x", "guard"}, ExpressionCase{"x == 5", "guard"}, ExpressionCase{"5 == x", "guard"},
        ExpressionCase{"x != 5", "constraint"}, ExpressionCase{"x - y < 3", "invariant"},
        ExpressionCase{"3 < x - y", "invariant"}, ExpressionCase{"x - y == 3", "guard"},
        ExpressionCase{"x > 2", "guard"}, ExpressionCase{"2 > x", "invariant"}, ExpressionCase{"x >= y", "invariant"},
        ExpressionCase{"x - y > 3", "invariant"}, ExpressionCase{"i < 3", "int"},
        ExpressionCase{"x + 1", "clock"}, ExpressionCase{"1 + x", "clock"}, ExpressionCase{"x - 1", "clock"},
        ExpressionCase{"x - y", "diff"}, ExpressionCase{"(x - y) + 1", "diff"}, ExpressionCase{"1 - (x - y)", "diff"},
        ExpressionCase{"x + y", "Invalid operands to binary operator 1:1-1:6"},
        ExpressionCase{"1 - x", "Invalid operands to binary operator 1:1-1:6"},
        ExpressionCase{"x * 2", "Invalid operands to binary operator 1:1-1:6"},
        // A refused child is reported once; its parents add nothing.
        ExpressionCase{"(x * 2) + 1", "Invalid operands to binary operator 1:2-1:7"},
        ExpressionCase{"(x * 2) + (y * 3)",
                       "Invalid operands to binary operator 1:2-1:7; Invalid operands to binary operator 1:12-1:17"},
        // Bounds by guards are refused: only an integer bound makes x > e a guard.
        ExpressionCase{"x > (y < 3)", "Invalid operands to binary operator 1:1-1:12"},
        ExpressionCase{"(x < 5) && (y < 3)", "invariant"}, ExpressionCase{"(x < 5) && (x > 2)", "guard"},
        ExpressionCase{"(x < 5) || (x > 2)", "constraint"}, ExpressionCase{"1 || (x > 2)", "guard"},
        ExpressionCase{"(x > 2) || 1", "constraint"}, ExpressionCase{"(x != 1) && (x < 2)", "constraint"},
        ExpressionCase{"!(x < 5)", "constraint"}, ExpressionCase{"!i", "int"},
        ExpressionCase{"!(x - y)", "Invalid operation for type 1:1-1:9"},
        ExpressionCase{"-x", "Invalid operation for type 1:1-1:3"}, ExpressionCase{"-i", "int"},
        ExpressionCase{"x'", "Rate expressions are not supported 1:1-1:3"},
        ExpressionCase{"i++", "int"}, ExpressionCase{"--i", "int"},
        ExpressionCase{"b++", "Argument must be an integer value 1:1-1:4"},
        ExpressionCase{"5++", "Left hand side value expected 1:1-1:2"},
        ExpressionCase{"N++", "Left hand side value expected 1:1-1:2"},
        ExpressionCase{"a[2]", "int"}, ExpressionCase{"a[i]", "int"}, ExpressionCase{"a[N]", "int"},
        ExpressionCase{"a[-1]", "Array index out of range 1:3-1:5"},
        ExpressionCase{"a[3]", "Array index out of range 1:3-1:4"},
        ExpressionCase{"a[N + 1]", "Array index out of range 1:3-1:8"},
        ExpressionCase{"i[0]", "Array expected here 1:1-1:2"},
        ExpressionCase{"a[x]", "Integer expected here 1:3-1:4"},
        ExpressionCase{"i[x]", "Integer expected here 1:3-1:4; Array expected here 1:1-1:2"},
        ExpressionCase{"b = 5", "bool"}, ExpressionCase{"x = 1", "clock"}, ExpressionCase{"i = b", "int"},
        ExpressionCase{"x = y", "Incompatible types 1:1-1:6"}, ExpressionCase{"r = s", "record"},
        ExpressionCase{"r = q", "Incompatible types 1:1-1:6"}, ExpressionCase{"N = 1", "Left hand side value expected 1:1-1:2"},
        ExpressionCase{"c = 1", "Incompatible types 1:1-1:6"},
        ExpressionCase{"i += 1", "int"},
        ExpressionCase{"x += 1", "Non-integer types must use regular assignment operator. 1:1-1:7"},
        ExpressionCase{"N *= 2", "Left hand side value expected 1:1-1:2"},
        ExpressionCase{"r == s", "int"}, ExpressionCase{"r != s", "int"},
        ExpressionCase{"r == q", "Invalid operands to binary operator 1:1-1:7"},
        ExpressionCase{"i ? i : b", "int"}, ExpressionCase{"i ? x : y", "clock"},
        ExpressionCase{"i ? i : x", "Incompatible arguments to inline if 1:1-1:10"},
        ExpressionCase{"x ? i : i", "First argument of inline if must be an integer 1:1-1:10"},
        ExpressionCase{"i ? r : q", "Incompatible arguments to inline if 1:1-1:10"},
        ExpressionCase{"f(1)", "int"}, ExpressionCase{"g()", "void"},
        // Argument problems are reported, yet the call is accepted with its type.
        ExpressionCase{"f(1, 2)", "int with Too many arguments 1:6-1:7"},
        ExpressionCase{"f(1, 2, 3)", "int with Too many arguments 1:6-1:7; Too many arguments 1:9-1:10"},
        ExpressionCase{"f()", "int with Too few arguments 1:1-1:4"},
        ExpressionCase{"f(x)", "int with Incompatible argument 1:3-1:4"},
        ExpressionCase{"f(x + y) + 1", "Invalid operands to binary operator 1:3-1:8"},
        ExpressionCase{"i(1)", "A function name was expected here 1:1-1:3"}));

// Argument against parameter, through function calls: the compatibility matrix.
struct ArgumentCase {
    // Text placed inside h's parentheses, a single parameter declaration.
    const char* parameter;
    // Text placed inside the call h(...) in k, so its span always begins at 5:14.
    const char* argument;
    // The document's diagnostics joined with "; "; an empty string means the argument is accepted.
    const char* errors;
};

// One fixture for the argument table; each ArgumentCase runs the TEST_P below.
class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, CompatibleWithParameter) {
    const ArgumentCase& c = GetParam();
    std::string text = std::string(
                           "int[0,20] v; int[0,10] w; int u; bool b; int a2[2]; int a3[3]; clock x;\n"
                           "chan plain; urgent chan hurry; broadcast chan all;\n"
                           "typedef struct { int f; } R; R r; struct { int f; } q;\n"
                           "void h(") +
                       c.parameter + ") { }\nvoid k() { h(" + c.argument + "); }";
    // Joining with "; " turns an accepted argument into the empty string, so every row is compared
    // with a single string.
    Lines lines = diagnose(text);
    std::string joined;
    for (const std::string& l : lines) joined += (joined.empty() ? "" : "; ") + l;
    EXPECT_EQ(joined, c.errors) << c.parameter << " <- " << c.argument;
}

// A value parameter accepts an argument whose range merely intersects its own: v in [0,20] goes
// into int[0,10]. A non-const reference needs an exactly matching range, so w is accepted and v is
// refused. A const reference accepts a subrange or a constant, while a plain int reference refuses
// the constant 3. An urgent channel reference takes a plain channel, but a plain or broadcast
// channel reference refuses any other kind of channel.
INSTANTIATE_TEST_SUITE_P(
    TypeChecker, Arguments,
    ::testing::Values(
        ArgumentCase{"int[0,10] p", "11", "Range of argument is outside of the range of the formal parameter @/nta/declaration 5:14-5:16"},
        ArgumentCase{"int[0,10] p", "10", ""},
        ArgumentCase{"int[0,10] p", "v", ""}, // the ranges intersect
        ArgumentCase{"int[11,12] p", "w", "Range of argument is outside of the range of the formal parameter @/nta/declaration 5:14-5:15"},
        ArgumentCase{"int[0,10] &p", "v", "Range of argument does not match range of formal parameter @/nta/declaration 5:14-5:15"},
        ArgumentCase{"int[0,10] &p", "w", ""},
        ArgumentCase{"const int[0,10] &p", "v", "Range of argument is outside of the range of the formal parameter @/nta/declaration 5:14-5:15"},
        ArgumentCase{"const int[0,20] &p", "w", ""},
        ArgumentCase{"const int[0,10] &p", "3", ""},
        ArgumentCase{"int &p", "3", "Reference parameter requires left value argument @/nta/declaration 5:14-5:15"},
        ArgumentCase{"int[0,1] p", "b", ""}, // a bool becomes int[0,1]
        ArgumentCase{"bool p", "u", ""},
        ArgumentCase{"bool &p", "u", "Incompatible argument @/nta/declaration 5:14-5:15"},
        ArgumentCase{"int p[2]", "a2", ""},
        ArgumentCase{"int p[2]", "a3", "Parameter array size does not match argument array size @/nta/declaration 5:14-5:16"},
        ArgumentCase{"int p[2]", "u", "Incompatible argument to array parameter @/nta/declaration 5:14-5:15"},
        ArgumentCase{"clock &p", "x", ""},
        ArgumentCase{"clock &p", "u", "Incompatible argument @/nta/declaration 5:14-5:15"},
        ArgumentCase{"R p", "r", ""},
        ArgumentCase{"R p", "q", "Argument has incompatible type @/nta/declaration 5:14-5:15"},
        ArgumentCase{"urgent chan &p", "plain", ""},
        ArgumentCase{"broadcast chan &p", "all", ""},
        ArgumentCase{"broadcast chan &p", "hurry", "Incompatible channel type @/nta/declaration 5:14-5:19"},
        ArgumentCase{"chan &p", "hurry", "Incompatible channel type @/nta/declaration 5:14-5:19"},
        ArgumentCase{"chan &p", "all", "Incompatible channel type @/nta/declaration 5:14-5:17"}));

// Declarations and model elements: every problem, in order, with path and position.
struct ModelCase {
    // The document text, one declaration block checked as a whole.
    const char* text;
    // Every expected diagnostic in report order; an empty list means the text must check clean.
    Lines diagnostics;
};

// One fixture for the model table; each ModelCase runs the TEST_P below.
class ModelChecks : public ::testing::TestWithParam<ModelCase> {};

// diagnose runs the whole check and returns its lines, so both the count and the order of problems
// are compared.
TEST_P(ModelChecks, Diagnostics) { EXPECT_EQ(diagnose(GetParam().text), GetParam().diagnostics) << GetParam().text; }

const char* const decl = "@/nta/declaration";

// An invalid range is reported once per bound: int[5,3] gives 1:5-1:6 and 1:7-1:8. Range checks on
// initialisers use computed constants, so N - 2 with N = 12 gives 10 and fits [0,10]. Named struct
// fields may come in any order, but a duplicate or unknown name also makes the initialiser
// incomplete over its braces. A function that writes g cannot initialise a variable, while one
// that only reads g can. The row for a constant with a range expects a message with no path.
INSTANTIATE_TEST_SUITE_P(
    TypeChecker, ModelChecks,
    ::testing::Values(
        ModelCase{"int[5,3] v;", {"Invalid integer range @/nta/declaration 1:5-1:6", "Invalid integer range @/nta/declaration 1:7-1:8"}},
        ModelCase{"int a[0];", {"Invalid array size @/nta/declaration 1:7-1:8"}},
        ModelCase{"int x; int[0,x] y;", {"Constant expression expected @/nta/declaration 1:14-1:15"}},
        ModelCase{"clock x; int[0,x] y;", {"Integer expression expected @/nta/declaration 1:16-1:17"}},
        ModelCase{"int x; const int N = x;", {"Constant expression expected @/nta/declaration 1:22-1:23"}},
        ModelCase{"int z; int y = z++;", {"Constant expression expected @/nta/declaration 1:16-1:19"}},
        ModelCase{"int[0,10] a = 11;", {"Initialiser is out of range @/nta/declaration 1:15-1:17"}},
        ModelCase{"const int N = 12; int[0,10] a = N - 2;", {}},
        ModelCase{"bool b = {1};", {"Invalid initialiser @/nta/declaration 1:10-1:13"}},
        ModelCase{"clock x; int i = x;", {"Constant expression expected @/nta/declaration 1:18-1:19"}},
        ModelCase{"const int[0,1] i = true < 1;", {"Constant must not have a range specification 1:16-1:28"}},
        ModelCase{"const bool t = true; int i = t < 2;", {}},
        ModelCase{"int a[2] = 1;", {"Invalid array initialiser @/nta/declaration 1:12-1:13"}},
        ModelCase{"int a[2] = {1};", {"Missing fields in initialiser @/nta/declaration 1:12-1:15"}},
        ModelCase{"int a[2] = {1, 2, 3};", {"Excess elements in array initialiser @/nta/declaration 1:12-1:21"}},
        ModelCase{"int a[2] = {1, k: 2};", {"Unknown field specified in initialiser @/nta/declaration 1:19-1:20"}},
        ModelCase{"int[0,3] a[2] = {1, 4};", {"Initialiser is out of range @/nta/declaration 1:21-1:22"}},
        ModelCase{"struct { int a; int b; } r = {b: 1, a: 2};", {}},
        ModelCase{"struct { int a; int b; } r = {a: 1, a: 2};",
                  {"Multiple initialisers for field @/nta/declaration 1:40-1:41",
                   "Incomplete initialiser @/nta/declaration 1:30-1:42"}},
        ModelCase{"struct { int a; int b; } r = {c: 1, a: 2};",
                  {"Unknown field @/nta/declaration 1:34-1:35", "Incomplete initialiser @/nta/declaration 1:30-1:42"}},
        ModelCase{"struct { int a; int b; } r = {1, 2, 3};", {"Excess elements in intialiser @/nta/declaration 1:37-1:38"}},
        ModelCase{"struct { int a; int b; } r = {b: 1, 2};", {"Excess elements in intialiser @/nta/declaration 1:37-1:38",
                                                           "Incomplete initialiser @/nta/declaration 1:30-1:39"}},
        ModelCase{"struct { int a; } r = 1;", {"Invalid initialiser for struct @/nta/declaration 1:23-1:24"}},
        ModelCase{"struct { int[0,1] a; } r = {{5}};", {"Invalid initialiser @/nta/declaration 1:29-1:32"}},
        // Several problems of one declaration block, in order.
        ModelCase{"int[2,1] u; int w[-1]; bool b = {1}; int z; int x = z;",
                  {"Invalid integer range @/nta/declaration 1:5-1:6", "Invalid integer range @/nta/declaration 1:7-1:8",
                   "Invalid array size @/nta/declaration 1:19-1:21", "Invalid initialiser @/nta/declaration 1:33-1:36",
                   "Constant expression expected @/nta/declaration 1:53-1:54"}},
        // Functions: changes are collected before the variables of the same block.
        ModelCase{"int g; int f() { g = 1; return 1; } int y = f();",
                  {"Initialiser must not have side effects @/nta/declaration 1:45-1:48"}},
        ModelCase{"int g; int f() { return g; } int y = f();", {}},
        ModelCase{"clock x; void f() { x < 1; while (x) { } if (1) ; for (x = 0; x; x = 1) ; }",
                  {"Invalid expression in function @/nta/declaration 1:21-1:26",
                   "Boolean expected here @/nta/declaration 1:35-1:36",
                   "Boolean expected here @/nta/declaration 1:63-1:64"}},
        ModelCase{"void f() { int[0,3] i = 4; int a[2] = {1}; int[2,1] k; }",
                  {"Initialiser is out of range @/nta/declaration 1:25-1:26",
                   "Missing fields in initialiser @/nta/declaration 1:39-1:42",
                   "Invalid integer range @/nta/declaration 1:48-1:49",
                   "Invalid integer range @/nta/declaration 1:50-1:51"}},
        ModelCase{"int g; void f() { int i = g++; return; }", {}}, // locals need not be constant
        ModelCase{"int i; clock x; void f() { for (i = 0, x < 3; i < 1; i++) ; }",
                  {"Arguments must be of integer, clock or record type @/nta/declaration 1:33-1:45"}},
        ModelCase{"clock c; before_update { c + c } after_update { c = 1 }",
                  {"Invalid operands to binary operator 1:26-1:31"}}));

// Checks that need a constant from the end of a long chain of constants are made, not
// skipped: each constant is computed once for the whole document.
TEST(TypeChecker, ChecksAtTheEndOfALongChainOfConstants) {
    std::string text = "const int N0 = 1;\n";
    // Each constant refers to the one before it, so N4999 can be known only after all 4999 steps
    // are done.
    for (int k = 1; k < 5000; ++k) text += "const int N" + std::to_string(k) + " = N" + std::to_string(k - 1) + " + 1;\n";
    text += "int[N4999,0] r;\nint[0,N4999 - 1] t = N4999;\nint a[N4999]; int[0,1] i = a[N4999 - 1] + a[N4999];\n";
    // The expected columns locate N4999 and the failing index, which shows each check used the
    // chain's final value.
    EXPECT_EQ(diagnose(text), (Lines{"Invalid integer range @/nta/declaration 5001:5-5001:10",
                                     "Invalid integer range @/nta/declaration 5001:11-5001:12",
                                     "Initialiser is out of range @/nta/declaration 5002:22-5002:27",
                                     "Array index out of range @/nta/declaration 5003:45-5003:50"}));
}

// Parameterised ranges inside records need values before instantiation.
TEST(TypeChecker, ParameterisedTypesInRecords) {
    // Inside a record, a range that uses the const parameter N is refused once per bound (0 at
    // 1:39 and N at 1:41). The same range on the plain variable outside the record is accepted.
    EXPECT_EQ(diagnose("process P(const int N) { struct { int[0,N] f; } r; int[0,N] plain; state S; init S; }"),
              (Lines{"Parameterised types not allowed in records. @/nta/template[1]/declaration 1:39-1:40",
                     "Parameterised types not allowed in records. @/nta/template[1]/declaration 1:41-1:42"}));
    // With a non-const parameter, the non-constant bound is reported first, and then both bounds
    // get the record message.
    EXPECT_EQ(diagnose("process P(int N) { struct { int[0,N] f; } r; state S; init S; }"),
              (Lines{"Constant expression expected @/nta/template[1]/declaration 1:35-1:36",
                     "Parameterised types not allowed in records. @/nta/template[1]/declaration 1:33-1:34",
                     "Parameterised types not allowed in records. @/nta/template[1]/declaration 1:35-1:36"}));
    // An array whose size comes from a parameter cannot take an initialiser, whatever its elements
    // are.
    EXPECT_EQ(diagnose("process P(const int n) { int a[n] = {1}; state S; init S; }"),
              (Lines{"Arrays with parameterized size cannot have an initialiser @/nta/template[1]/declaration 1:37-1:40"}));
}

TEST(TypeChecker, TemplateVariableCallingGlobalFunction) {
    // The side effect check on initialisers reaches through a template's declarations into a
    // global function that increments g; the path names the template.
    EXPECT_EQ(diagnose("int g; int f() { g++; return g; } process P() { int y = f(); state S; init S; }"),
              (Lines{"Initialiser must not have side effects @/nta/template[1]/declaration 1:57-1:60"}));
}

// A lower bound such as x > 3 is refused as an invariant, and i++ makes B's invariant impure.
// Edges with urgent sync or broadcast receive refuse clock guards, but a broadcast send (B -> A)
// and an integer guard on an urgent edge (B -> C) are accepted. Guards and assignments that
// compute a result but change nothing are checked too.
TEST(TypeChecker, EdgesAndLocations) {
    const char* text =
        "clock x; int i; chan c; urgent chan u; broadcast chan all;\n"
        "process P() {\n"
        "  state A { x > 3 }, B { i++ < 2 }, C;\n"
        "  init A;\n"
        "  trans A -> B { guard x > 2; sync u!; },\n"
        "        B -> C { guard i > 2; sync u!; assign i = 1; },\n"
        "        C -> A { guard x != 1; sync all?; assign i == 1; },\n"
        "        A -> C { guard x > 1; sync all?; assign x < 3; },\n"
        "        C -> B { guard i++ > 0; sync i!; },\n"
        "        B -> A { guard x > 1; sync all!; };\n"
        "}\n"
        "system P;";
    Lines path;
    // All errors come before the two warnings, even though the warnings belong to the earlier
    // transitions 3 and 4.
    EXPECT_EQ(diagnose(text, true, partFile),
              (Lines{"Invalid invariant expression @/nta/template[1]/location[1]/label[@kind=\"invariant\"] 3:13-3:18",
                     "Invariant must be side effect free @/nta/template[1]/location[2]/label[@kind=\"invariant\"] 3:26-3:33",
                     "Clock guards are not allowed on urgent edges. @/nta/template[1]/transition[1]/label[@kind=\"synchronisation\"] 5:36-5:38",
                     "Invalid guard @/nta/template[1]/transition[3]/label[@kind=\"guard\"] 7:24-7:30",
                     // A refused guard still leaves a clock guard for the synchronisation check.
                     "Clock guards are not allowed on broadcast receivers. @/nta/template[1]/transition[3]/label[@kind=\"synchronisation\"] 7:37-7:41",
                     "Clock guards are not allowed on broadcast receivers. @/nta/template[1]/transition[4]/label[@kind=\"synchronisation\"] 8:36-8:40",
                     "Invalid assignment expression @/nta/template[1]/transition[4]/label[@kind=\"assignment\"] 8:49-8:54",
                     "Guard must be side effect free @/nta/template[1]/transition[5]/label[@kind=\"guard\"] 9:24-9:31",
                     "Channel expected @/nta/template[1]/transition[5]/label[@kind=\"synchronisation\"] 9:38-9:39",
                     "warning: Expression does not have any effect @/nta/template[1]/transition[3]/label[@kind=\"assignment\"] 7:50-7:56",
                     "warning: Expression does not have any effect @/nta/template[1]/transition[4]/label[@kind=\"assignment\"] 8:49-8:54"}));
}

// P's parameters cover a const value, a const reference, a reference, a ranged value and two
// channel references, so each argument of each instance meets one rule.
TEST(TypeChecker, InstanceArguments) {
    const char* text =
        "int v; int a[2]; int i; const int K = 1; urgent chan u; chan c;\n"
        "process P(const int n, const int &cr, int &r, int[0,5] val, urgent chan &uc, chan &pc) {\n"
        "  state S; init S; }\n"
        "p1 = P(1, 2, a[1], 3, c, c);\n"
        "p2 = P(v, v, a[i], v, u, u);\n"
        "p3 = P(K, K + 1, v, 9, u, c);\n"
        "p4 = P(i++, a[K], a[K], 0, c, c);\n"
        "system p1, p2, p3, p4;";
    EXPECT_EQ(diagnose(text, true, partFile),
              (Lines{"Incompatible argument @/nta/instantiation 5:8-5:9",
                     "Incompatible argument @/nta/instantiation 5:14-5:18",
                     "Incompatible argument @/nta/instantiation 5:20-5:21",
                     "Incompatible channel type @/nta/instantiation 5:26-5:27",
                     "Range of argument is outside of the range of the formal parameter @/nta/instantiation 6:21-6:22",
                     "Argument must be side effect free @/nta/instantiation 7:8-7:11"}));
}

// Shares one Model across cases; the declarations are parsed once and each property is added to it
// by parseMore.
TEST(TypeChecker, Properties) {
    Model m("clock x, y; int i;", true, partDeclaration);
    struct Case {
        const char* text;
        Lines errors;
    } cases[] = {
        {"i = 1", {"Property must be side effect free 1:1-1:6"}},
        {"x - y", {"Property must be a constraint 1:1-1:6"}},
        {"x < 3 && i == 1", {}},
        {"x - y + y", {"Invalid operands to binary operator 1:1-1:10"}},
    };
    for (const Case& c : cases) {
        // Clearing before each case keeps earlier cases' messages out of errorLines.
        m.errors.clear();
        std::vector<expression_t> parsed = m.parseMore(c.text);
        ASSERT_EQ(parsed.size(), 1u);
        TypeChecker checker(&m.system, &m.errors);
        // A property must be free of side effects and must be a constraint; a clock difference
        // alone is neither refused as invalid nor accepted, only reported as not a constraint.
        checker.visitProperty(parsed[0]);
        EXPECT_EQ(m.errorLines(), c.errors) << c.text;
    }
    // The checkers are gone: the error list must not ask them for a path any more.
    m.errors.handleError("after");
    // The message added after every checker has gone out of scope is stored with an empty path.
    EXPECT_EQ(m.errors.getErrors().back().path, "");
}

// A location reads as a condition but is no variable: a query that assigns to one must be
// refused here, or formula building meets a write it has no place for.
TEST(TypeChecker, ProcessLocationsAreNoLeftValues) {
    // The model holds one process instance p with locations S and T and a local clock x, and its
    // setup must check clean before any query is tried.
    Model m("int v;\nprocess P() { clock x; state S, T; init S; }\np = P();\nsystem p;", true, partFile);
    ASSERT_EQ(m.errorLines(), Lines{});
    struct Case {
        const char* text;
        Lines errors;
    } cases[] = {
        {"p.S = 1", {"Left hand side value expected 1:1-1:4"}},
        {"p.T++ == 0", {"Left hand side value expected 1:1-1:4"}},
        {"(p.S += 1) > 0", {"Left hand side value expected 1:2-1:5"}},
        // Reads stay conditions; a process's clock is still a left value.
        {"p.S == 1 && !p.T", {}},
        {"p.x = 0", {"Property must be side effect free 1:1-1:8", "Property must be a constraint 1:1-1:8"}},
    };
    // Each case is checked as a property on its own, after the previous case's errors are cleared.
    for (const Case& c : cases) {
        m.errors.clear();
        std::vector<expression_t> parsed = m.parseMore(c.text);
        ASSERT_EQ(parsed.size(), 1u) << c.text;
        TypeChecker checker(&m.system, &m.errors);
        checker.visitProperty(parsed[0]);
        // p.S and p.T are refused as targets of =, ++ and +=, with the span covering just the
        // location. Reading them stays valid. Writing p.x is accepted as a left value and refused
        // only by the property rules.
        EXPECT_EQ(m.errorLines(), c.errors) << c.text;
    }
}

// Named field initialisers are given in the order b, a.
TEST(TypeChecker, AcceptedInitialisersAreRebuiltInFieldOrder) {
    Model m("struct { int a; bool b; } r = {b: 1, a: 2}; int t[2] = {3, 4};", true, partDeclaration);
    m.check();
    ASSERT_EQ(m.errorLines(), Lines{});
    // After the check, r's initialiser is a list in field order: a's value 2 first, then b's value
    // 1.
    expression_t init = m.variable("r")->init;
    ASSERT_EQ(init.getKind(), nodeList);
    EXPECT_EQ(init[0].toString(), "2");
    EXPECT_EQ(init[1].toString(), "1");
    // The rebuilt initialiser takes the variable's own type, and so does t's positional one.
    EXPECT_EQ(init.getType(), m.global("r").getType());
    EXPECT_EQ(m.variable("t")->init.getType(), m.global("t").getType());
}

// Constants feed later declarations, a range, an array size and another constant, within one
// block.
TEST(TypeChecker, ConstantsEnterTheValuationAsTheyAreChecked) {
    Model m("const int N = 3; int[0,N] x; int a[N]; const int M = N + 1;", true, partDeclaration);
    m.check();
    EXPECT_EQ(m.errorLines(), Lines{});
    symbol_t mSymbol = m.global("M");
    // M = N + 1 with N = 3 evaluates to 4 from the system's constant valuation once the check is
    // done.
    EXPECT_EQ(Interpreter(m.system.getConstantValuation()).evaluate(expression_t::createIdentifier({}, mSymbol)), 4);
    TypeChecker checker(&m.system, &m.errors);
    // A checker built after the check lists x among the persistent variables and leaves the
    // constant N out.
    const SymbolSet& persistent = checker.getPersistentVariables();
    EXPECT_EQ(persistent.count(m.global("x")), 1u);
    EXPECT_EQ(persistent.count(m.global("N")), 0u);
}

} // namespace
} // namespace KIVO::test

namespace KIVO::test {
namespace {

// Uses the older syntax: an untyped const N 3, parameters separated by semicolons, commit, :=
// assignments, and comma-separated invariant and guard parts.
TEST(TypeChecker, OldSyntaxModelChecksClean) {
    const char* text =
        "const N 3;\n"
        "int x; clock c; chan a; urgent chan u;\n"
        "process P(int v; const k) {\n"
        "  state S { c < 3, c < k }, T;\n"
        "  commit T;\n"
        "  init S;\n"
        "  trans S -> T { guard c > 1, v < 2; sync a!; assign v := v + 1, c := 0; },\n"
        "        T -> S { sync a?; assign x := N; };\n"
        "}\n"
        "q = P(x, 2);\n"
        "system q;\n";
    // Parsed with false as the Model's second argument, unlike every other test here.
    Model m(text, false, partFile);
    ASSERT_EQ(m.errorLines(), Lines{});
    m.check();
    // Checking must report neither errors nor warnings for the older syntax.
    EXPECT_EQ(m.errorLines(), Lines{});
    EXPECT_EQ(m.warningLines(), Lines{});
    // The first edge is S -> T, whose guard mixes c > 1 with v < 2.
    transition_t& edge = m.templ(0).transitions.front();
    // The comma-separated guard is classed as a guard, and S's two clock bounds together are
    // classed as an invariant.
    EXPECT_EQ(className(edge.guard.getType()), "guard");
    EXPECT_EQ(className(m.templ(0).locations.front().invariant.getType()), "invariant");
}

} // namespace
} // namespace KIVO::test
