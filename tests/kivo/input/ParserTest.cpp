/*
 * Drives the grammar through tables and single tests with a RecordingBuilder, which logs each
 * callback as text with its source span, so the callbacks of a parse can be compared in order as
 * one string. Each ParseCase row fixes a syntax, a start part and a text, and expects the parser's
 * result, the callbacks and the error lines "first line:column-last line:column message". The rows
 * fall into expressions, declarations with processes and the system line, and function bodies.
 * Later tests cover queries, callback spans, the error token of recovery, exceptions thrown by
 * callbacks, and the stack of the real ExpressionBuilder.
 */
#include "RecordingBuilder.h"

#include "kivo/input/Parser.h"
#include "kivo/input/ScanBuffer.h"
#include "kivo/semantics/ExpressionBuilder.h"
#include "kivo/semantics/TimedAutomataSystem.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KIVO;

namespace
{
    // Names for the parser's syntax flag: false reads the old syntax, true the new; each row uses
    // one of them.
    constexpr bool oldSyntax = false;
    constexpr bool newSyntax = true;

    // One row of the parse tables; a fresh builder parses its text once, and all three expected
    // fields are compared.
    struct ParseCase
    {
        // Shown by PrintTo whenever gtest prints the row, so a failing row is identified by this
        // name rather than by its bytes.
        const char* name;
        // The same text can parse differently: a comma list of guard conditions, for example, is
        // read as a conjunction only in the old syntax.
        bool syntax;
        // The start rule to parse with, one of the part constants; a number with no start rule, 12
        // or -1 below, fails on the first token, even on empty text. partFile also ends with
        // documentEnd(), as the whole-file rows show.
        int32_t part;
        const char* text;
        // 0 when the parse reached the end, also after recovering from errors; -1 when it was
        // aborted, for instance by a token the recovery could not accept; for a parameter list,
        // the number of parameters, as 3 for the old "int x, y; const N".
        int32_t result;
        // Callbacks in order as name(arguments), separated by single spaces; the empty string
        // expects none. Error forms show in it as placeholders: pushFalse for a missing argument
        // or parenthesised expression, pushTrue for a missing invariant.
        const char* calls;
        // Lines in order; a syntax error from the parser is usually followed by the message of the
        // error form that recovered, at the same span, as "f(1,)" gives two lines at 1:5-1:6.
        std::vector<std::string> errors;
    };

    // gtest finds PrintTo by argument-dependent lookup in the parameter's namespace, so this
    // overload is used whenever it prints a ParseCase.
    void PrintTo(const ParseCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    // Carries no state; each INSTANTIATE_TEST_SUITE_P list below adds its rows to the single test
    // of this fixture, under the list's prefix.
    class ParseTable : public testing::TestWithParam<ParseCase>
    {
    };

    // One parse per row; the three expectations are independent, so a failing row reports every
    // field that differs.
    TEST_P(ParseTable, MakesTheCallbacksAndReportsTheErrors)
    {
        const ParseCase& c = GetParam();
        // A new builder per row, so the calls of one row never mix with the next.
        RecordingBuilder builder;
        // The returned Parsed holds the parser's result, the joined callback text and the error
        // lines, for the three comparisons below.
        Parsed parsed = parseText(builder, c.text, c.syntax, c.part);
        // For example "a @" gives -1 because the unknown symbol becomes a T_ERROR token that
        // nothing after a complete expression accepts, while "int x @; int y;" gives 0 since
        // declarations recover at ";".
        EXPECT_EQ(parsed.result, c.result);
        // Operands call back before their operator, so the string reads in postfix order: "a or b
        // and not c" pushes a, b and c, then the unary, then the binary joining b with not c
        // before the one joining a, which shows "and" binds tighter.
        EXPECT_EQ(parsed.calls, c.calls);
        // Messages are also held back: after a syntax error no new one is reported until three
        // tokens have been shifted, so "= ; = ;" gives one line, while "= ; int x; = ;" also
        // reports its second "=" at 1:12-1:13.
        EXPECT_EQ(parsed.errors, c.errors);
    }

    // Body for OldEdgeListReusesTheSource: the second edge "-> c" names no source, and the old
    // syntax gives it the source of the edge before, so the calls end with transitionDecl(a,b)
    // transitionDecl(a,c). The guard's calls and transitionGuard come before the transitionDecl of
    // their edge, and the edge without a guard makes no guard call.
    const char* const processP = "process P() { state a, b, c; init a; trans a -> b { guard x > 1; }, -> c {}; }";

    // Expressions: precedence, associativity and the callbacks of each form.
    INSTANTIATE_TEST_SUITE_P(
        Expressions, ParseTable,
        testing::Values(
            ParseCase{"AssignmentIsRightAssociative", newSyntax, partExpression, "a = b = c", 0,
                      "pushIdentifier(a) pushIdentifier(b) pushIdentifier(c) pushAssignment(40) pushAssignment(40)", {}},
            ParseCase{"NotBindsLooserThanAssignment", newSyntax, partExpression, "not a = b", 0,
                      "pushIdentifier(a) pushIdentifier(b) pushAssignment(40) pushUnary(30)", {}},
            ParseCase{"ImplyIsNegatedDisjunction", newSyntax, partExpression, "a imply b or c", 0,
                      "pushIdentifier(a) pushUnary(30) pushIdentifier(b) pushBinary(11) pushIdentifier(c) pushBinary(11)", {}},
            ParseCase{"AndBindsTighterThanOr", newSyntax, partExpression, "a or b and not c", 0,
                      "pushIdentifier(a) pushIdentifier(b) pushIdentifier(c) pushUnary(30) pushBinary(10) pushBinary(11)", {}},
            ParseCase{"AssignmentBindsTighterThanAnd", oldSyntax, partExpression, "a := b and c", 0,
                      "pushIdentifier(a) pushIdentifier(b) pushAssignment(40) pushIdentifier(c) pushBinary(10)", {}},
            ParseCase{"PrefixMinusBeforeProduct", newSyntax, partExpression, "-a * b", 0,
                      "pushIdentifier(a) pushUnary(1) pushIdentifier(b) pushBinary(2)", {}},
            ParseCase{"SumBeforeMinimum", newSyntax, partExpression, "a <? b + c", 0,
                      "pushIdentifier(a) pushIdentifier(b) pushIdentifier(c) pushBinary(0) pushBinary(12)", {}},
            ParseCase{"ComparisonsBeforeEquality", newSyntax, partExpression, "a < b == c < d", 0,
                      "pushIdentifier(a) pushIdentifier(b) pushBinary(20) pushIdentifier(c) pushIdentifier(d) "
                      "pushBinary(20) pushBinary(22)", {}},
            ParseCase{"BitOperatorsByLevel", newSyntax, partExpression, "a | b ^ c & d << 1", 0,
                      "pushIdentifier(a) pushIdentifier(b) pushIdentifier(c) pushIdentifier(d) pushNat(1) "
                      "pushBinary(8) pushBinary(5) pushBinary(7) pushBinary(6)", {}},
            ParseCase{"InlineIfIsRightAssociative", newSyntax, partExpression, "a ? b : c ? d : e", 0,
                      "pushIdentifier(a) pushIdentifier(b) pushIdentifier(c) pushIdentifier(d) pushIdentifier(e) "
                      "pushInlineIf() pushInlineIf()", {}},
            ParseCase{"OperatorCodes", newSyntax, partExpression, "a<=b!=c>=d>e-f/g%h>?i>>j||k&&l", 0,
                      "pushIdentifier(a) pushIdentifier(b) pushBinary(21) pushIdentifier(c) pushIdentifier(d) "
                      "pushBinary(24) pushIdentifier(e) pushIdentifier(f) pushIdentifier(g) pushBinary(3) "
                      "pushIdentifier(h) pushBinary(4) pushBinary(1) pushIdentifier(i) pushIdentifier(j) "
                      "pushBinary(9) pushBinary(13) pushBinary(25) pushBinary(23) pushIdentifier(k) "
                      "pushIdentifier(l) pushBinary(10) pushBinary(11)", {}},
            ParseCase{"AssignmentKinds", newSyntax, partAssign, "a += 1, b -= 2, c *= 3, d /= 4, e %= 5, f |= 6, "
                      "g &= 7, h ^= 8, i <<= 9, j >>= 10", 0,
                      "pushIdentifier(a) pushNat(1) pushAssignment(41) pushIdentifier(b) pushNat(2) pushAssignment(42) "
                      "pushComma() pushIdentifier(c) pushNat(3) pushAssignment(45) pushComma() pushIdentifier(d) "
                      "pushNat(4) pushAssignment(43) pushComma() pushIdentifier(e) pushNat(5) pushAssignment(44) "
                      "pushComma() pushIdentifier(f) pushNat(6) pushAssignment(47) pushComma() pushIdentifier(g) "
                      "pushNat(7) pushAssignment(46) pushComma() pushIdentifier(h) pushNat(8) pushAssignment(48) "
                      "pushComma() pushIdentifier(i) pushNat(9) pushAssignment(49) pushComma() pushIdentifier(j) "
                      "pushNat(10) pushAssignment(50) pushComma() transitionAssign()", {}},
            ParseCase{"PostfixBindsTighterThanPrefix", newSyntax, partExpression, "-a[1].f++ + !b' - ++c--", 0,
                      "pushIdentifier(a) pushNat(1) pushArrayIndex() pushDot(f) pushPostIncrement() pushUnary(1) "
                      "pushIdentifier(b) pushUnary(14) pushUnary(30) pushBinary(0) pushIdentifier(c) "
                      "pushPostDecrement() pushPreIncrement() pushBinary(1)", {}},
            ParseCase{"UnaryPlusAndConstants", newSyntax, partExpression, "+(true) && false", 0,
                      "pushTrue() pushUnary(0) pushFalse() pushBinary(10)", {}},
            ParseCase{"CallArguments", newSyntax, partExpression, "f() + g(1, h(x), 3)", 0,
                      "pushCallee(f) pushCall(0) pushCallee(g) pushNat(1) callArgument(0) pushCallee(h) "
                      "pushIdentifier(x) callArgument(0) pushCall(1) callArgument(1) pushNat(3) callArgument(2) "
                      "pushCall(3) pushBinary(0)", {}},
            ParseCase{"MissingArgumentGetsAPlaceholder", newSyntax, partExpression, "f(1,)", 0,
                      "pushCallee(f) pushNat(1) callArgument(0) pushFalse() callArgument(1) pushCall(2)",
                      {"1:5-1:6 syntax error, unexpected ')'", "1:5-1:6 one more argument expression expected"}},
            ParseCase{"ErrorInCallParentheses", newSyntax, partExpression, "f(;)", 0,
                      "pushCallee(f) pushCall(0)",
                      {"1:3-1:4 syntax error, unexpected ';'", "1:3-1:4 argument expression list expected"}},
            ParseCase{"ErrorInIndexKeepsOneEntry", newSyntax, partExpression, "a[;]", 0,
                      "pushIdentifier(a) pushFalse() pushArrayIndex()",
                      {"1:3-1:4 syntax error, unexpected ';'", "1:3-1:4 expression expected"}},
            ParseCase{"ErrorInParentheses", newSyntax, partExpression, "(;) + 1", 0,
                      "pushFalse() pushNat(1) pushBinary(0)",
                      {"1:2-1:3 syntax error, unexpected ';'", "1:2-1:3 expression expected"}},
            ParseCase{"DeadlockIsAnIdentifierInModelText", newSyntax, partExpression, "deadlock", 0,
                      "pushIdentifier(_deadlock)", {}},
            ParseCase{"UnknownSymbolIsAlsoASyntaxError", newSyntax, partExpression, "a @", -1,
                      "pushIdentifier(a)",
                      {"1:3-1:4 Unknown symbol", "1:3-1:4 syntax error, unexpected T_ERROR, expecting $end"}},
            ParseCase{"GuardEndingInAnOperator", newSyntax, partGuard, "x > 2 &&", -1,
                      "pushIdentifier(x) pushNat(2) pushBinary(25)",
                      {"1:7-1:9 syntax error, unexpected $end"}},
            ParseCase{"OldGuardIsAConjunctionList", oldSyntax, partGuard, "x > 1, y =< 2", 0,
                      "pushIdentifier(x) pushNat(1) pushBinary(25) pushIdentifier(y) pushNat(2) pushBinary(21) "
                      "pushBinary(10) transitionGuard()", {}},
            // At the end of input the location is that of the last text matched, blanks included.
            ParseCase{"OldGuardListMissingCondition", oldSyntax, partGuard, "x > 1, ", 0,
                      "pushIdentifier(x) pushNat(1) pushBinary(25) transitionGuard()",
                      {"1:7-1:8 syntax error, unexpected $end", "1:7-1:8 one more guard expression expected"}},
            ParseCase{"OldInvariantList", oldSyntax, partInvariant, "x < 3, y", 0,
                      "pushIdentifier(x) pushNat(3) pushBinary(20) pushIdentifier(y) pushBinary(10)", {}},
            // The error form reduces to the whole part before the offending token is
            // consumed, so that token cannot follow and the parse is aborted.
            ParseCase{"OldInvariantError", oldSyntax, partInvariant, ";", -1, "pushTrue()",
                      {"1:1-1:2 syntax error, unexpected ';'", "1:1-1:2 invariant expression expected"}},
            ParseCase{"NewInvariantIsOneExpression", newSyntax, partInvariant, "x < 3", 0,
                      "pushIdentifier(x) pushNat(3) pushBinary(20)", {}},
            ParseCase{"Send", newSyntax, partSync, "c[1]!", 0,
                      "pushIdentifier(c) pushNat(1) pushArrayIndex() transitionSync(1)", {}},
            ParseCase{"Receive", oldSyntax, partSync, "c?", 0, "pushIdentifier(c) transitionSync(0)", {}},
            ParseCase{"SyncWithoutDirection", newSyntax, partSync, "c", 0, "pushIdentifier(c) transitionSync(0)",
                      {"1:1-1:2 syntax error, unexpected $end", "1:1-1:2 '!' or '?' expected"}},
            // The direction-less error form is reduced by default before the junk is
            // discarded, so the direction after it can no longer follow.
            ParseCase{"SyncWithJunkBeforeDirection", newSyntax, partSync, "c x !", -1,
                      "pushIdentifier(c) transitionSync(0)",
                      {"1:3-1:4 syntax error, unexpected T_ID", "1:3-1:4 '!' or '?' expected"}},
            ParseCase{"TwoHundredParenthesesOverflow", newSyntax, partExpression,
                      "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                      "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                      "((((1", -1, "", {"1:198-1:199 parser stack overflow"}},
            ParseCase{"UnknownPartFailsOnTheFirstToken", newSyntax, 12, "x", -1, "",
                      {"1:1-1:2 syntax error, unexpected T_ID"}}));

    // The start rules and the declarations, processes, instantiation and system line.
    INSTANTIATE_TEST_SUITE_P(
        Declarations, ParseTable,
        testing::Values(
            ParseCase{"OldDeclarationMissingSeparator", oldSyntax, partDeclaration, "int x y;", -1,
                      "namedType(0,int,0) variableDecl(x,0,0)",
                      {"1:7-1:8 syntax error, unexpected T_ID, expecting ';' or ','"}},
            ParseCase{"EmptySystemLine", newSyntax, partSystem, "", 0, "",
                      {"1:1-1:1 syntax error, unexpected $end, expecting T_CHAN_PRIORITY or T_PROC_PRIORITY or T_SYSTEM",
                       "1:1-1:1 'system' expected"}},
            ParseCase{"OldParameterWithTypeAfterComma", oldSyntax, partParameters, "int x, int y", -1,
                      "namedType(0,int,0) parameterDecl(x,1,0)",
                      {"1:8-1:11 syntax error, unexpected T_TYPENAME, expecting T_ID"}},
            ParseCase{"OldParameterCount", oldSyntax, partParameters, "int x, y; const N", 3,
                      "namedType(0,int,0) parameterDecl(x,1,0) parameterDecl(y,1,0) parameterDeclEnd() "
                      "namedType(1,int,0) parameterDecl(N,0,0) parameterDeclEnd()", {}},
            ParseCase{"OldArrayParameterIsByValue", oldSyntax, partParameters, "int a[2]", 1,
                      "namedType(0,int,0) pushNat(2) parameterDecl(a,0,1) parameterDeclEnd()", {}},
            ParseCase{"NewParameterCount", newSyntax, partParameters, "int x, bool &y[2]", 2,
                      "namedType(0,int,0) parameterDecl(x,0,0) parameterDeclEnd() namedType(0,bool,0) pushNat(2) "
                      "parameterDecl(y,1,1) parameterDeclEnd()", {}},
            ParseCase{"NewParameterWithoutName", newSyntax, partParameters, "int x, int", 2,
                      "namedType(0,int,0) parameterDecl(x,0,0) parameterDeclEnd() namedType(0,int,0)",
                      {"1:8-1:11 syntax error, unexpected $end, expecting T_ID or '&'",
                       "1:8-1:11 parameter identifier expected"}},
            ParseCase{"ArrayWithTwoDimensions", newSyntax, partDeclaration, "int a[2][3];", 0,
                      "namedType(0,int,0) pushNat(2) pushNat(3) variableDecl(a,2,0) variableDeclEnd()", {}},
            ParseCase{"OldConstants", oldSyntax, partDeclaration, "const N 5, M[2] { 1, 2 };", 0,
                      "namedType(1,int,0) pushNat(5) variableDecl(N,0,1) pushNat(2) pushNat(1) fieldInitialiser() "
                      "pushNat(2) fieldInitialiser() initialiserList(2) variableDecl(M,1,1) variableDeclEnd()", {}},
            ParseCase{"OldConstantWithAssignment", oldSyntax, partDeclaration, "const N = 5; int y;", 0,
                      "namedType(1,int,0) namedType(0,int,0) variableDecl(y,0,0) variableDeclEnd()",
                      {"1:9-1:10 syntax error, unexpected T_ASSIGNMENT"}},
            ParseCase{"OldConstantWithType", oldSyntax, partDeclaration, "const int N = 5;", 0, "",
                      {"1:7-1:10 syntax error, unexpected T_TYPENAME, expecting T_ID"}},
            ParseCase{"TypesWithPrefixesAndRanges", newSyntax, partDeclaration,
                      "const int[0,5] a = 1; urgent broadcast chan c; meta int[3] m; urgent chan u; broadcast chan b;", 0,
                      "pushNat(0) pushNat(5) namedType(1,int,2) pushNat(1) variableDecl(a,0,1) variableDeclEnd() "
                      "namedType(6,chan,0) variableDecl(c,0,0) variableDeclEnd() pushNat(3) namedType(8,int,1) "
                      "variableDecl(m,0,0) variableDeclEnd() namedType(2,chan,0) variableDecl(u,0,0) variableDeclEnd() "
                      "namedType(4,chan,0) variableDecl(b,0,0) variableDeclEnd()", {}},
            ParseCase{"RecordsTypedefsAndInitialisers", newSyntax, partDeclaration,
                      "typedef struct { int a, b[2]; bool c; } R; R r = { a: 1, b: { 2, 3 }, true };", 0,
                      "namedType(0,int,0) structField(a,0) pushNat(2) structField(b,1) structFieldEnd() "
                      "namedType(0,bool,0) structField(c,0) structFieldEnd() structType(0,3) typedefDecl(R,0) "
                      "typedefDeclEnd() namedType(0,R,0) pushNat(1) fieldInitialiser(a) pushNat(2) fieldInitialiser() "
                      "pushNat(3) fieldInitialiser() initialiserList(2) fieldInitialiser(b) pushTrue() "
                      "fieldInitialiser() initialiserList(3) variableDecl(r,0,1) variableDeclEnd()", {}},
            ParseCase{"TypeNameDeclaredAgain", newSyntax, partDeclaration, "int int;", 0,
                      "namedType(0,int,0) variableDecl(int,0,0) variableDeclEnd()", {}},
            ParseCase{"TypedefError", newSyntax, partDeclaration, "typedef ; int x;", 0,
                      "typedefDeclEnd() namedType(0,int,0) variableDecl(x,0,0) variableDeclEnd()",
                      {"1:9-1:10 syntax error, unexpected ';'"}},
            ParseCase{"TypedefListError", newSyntax, partDeclaration, "typedef int A, ;", 0,
                      "namedType(0,int,0) typedefDecl(A,0) typedefDeclEnd()",
                      {"1:16-1:17 syntax error, unexpected ';', expecting T_ID or T_TYPENAME",
                       "1:16-1:17 one more type identifier expected"}},
            ParseCase{"StructErrors", newSyntax, partDeclaration, "struct { int ; bool b c; } s;", 0,
                      "namedType(0,int,0) namedType(0,bool,0) structField(b,0) structFieldEnd() structType(0,1) "
                      "variableDecl(s,0,0) variableDeclEnd()",
                      {"1:14-1:15 syntax error, unexpected ';', expecting T_ID or T_TYPENAME",
                       "1:14-1:15 member identifier expected",
                       "1:23-1:24 syntax error, unexpected T_ID, expecting ';' or ','", "1:23-1:24 ';' expected"}},
            ParseCase{"ArraySizeError", newSyntax, partDeclaration, "int a[+];", 0,
                      "namedType(0,int,0) pushNat(1) variableDecl(a,1,0) variableDeclEnd()",
                      {"1:8-1:9 syntax error, unexpected ']'", "1:8-1:9 constant expression expected"}},
            ParseCase{"BeforeAndAfterUpdate", newSyntax, partDeclaration, "before_update { x = 1 } after_update { y++, z }", 0,
                      "pushIdentifier(x) pushNat(1) pushAssignment(40) beforeUpdateDecl() pushIdentifier(y) "
                      "pushPostIncrement() pushIdentifier(z) pushComma() afterUpdateDecl()", {}},
            ParseCase{"DeclarationErrorRecoversAtSemicolon", newSyntax, partDeclaration, "int x @; int y;", 0,
                      "namedType(0,int,0) variableDecl(x,0,0) namedType(0,int,0) variableDecl(y,0,0) variableDeclEnd()",
                      {"1:7-1:8 Unknown symbol", "1:7-1:8 syntax error, unexpected T_ERROR, expecting ';' or ','"}},
            ParseCase{"NoReportUntilThreeTokensShifted", newSyntax, partDeclaration, "= ; = ;", 0, "",
                      {"1:1-1:2 syntax error, unexpected T_ASSIGNMENT"}},
            ParseCase{"ReportsAgainAfterThreeTokens", newSyntax, partDeclaration, "= ; int x; = ;", 0,
                      "namedType(0,int,0) variableDecl(x,0,0) variableDeclEnd()",
                      {"1:1-1:2 syntax error, unexpected T_ASSIGNMENT",
                       "1:12-1:13 syntax error, unexpected T_ASSIGNMENT, expecting T_STRUCT or T_TYPENAME"}},
            ParseCase{"EndOfInputWhileDiscardingAborts", newSyntax, partDeclaration, "= = =", -1, "",
                      {"1:1-1:2 syntax error, unexpected T_ASSIGNMENT"}},
            ParseCase{"OldEdgeListReusesTheSource", oldSyntax, partDeclaration, processP, 0,
                      "templateBegin(P,0) locationDecl(a,0) locationDecl(b,0) locationDecl(c,0) initialLocation(a) "
                      "pushIdentifier(x) pushNat(1) pushBinary(25) transitionGuard() transitionDecl(a,b) "
                      "transitionDecl(a,c) templateEnd()", {}},
            ParseCase{"OldProcessWithParametersAndLists", oldSyntax, partDeclaration,
                      "process P(int x; const N) { state s0, s1 { x < 3, x > 0 }; init s0; "
                      "trans s0 -> s1 { guard x > 1, x < 5; }; }", 0,
                      "namedType(0,int,0) parameterDecl(x,1,0) parameterDeclEnd() namedType(1,int,0) "
                      "parameterDecl(N,0,0) parameterDeclEnd() templateBegin(P,2) locationDecl(s0,0) "
                      "pushIdentifier(x) pushNat(3) pushBinary(20) pushIdentifier(x) pushNat(0) pushBinary(25) "
                      "pushBinary(10) locationDecl(s1,1) initialLocation(s0) pushIdentifier(x) pushNat(1) "
                      "pushBinary(25) pushIdentifier(x) pushNat(5) pushBinary(20) pushBinary(10) transitionGuard() "
                      "transitionDecl(s0,s1) templateEnd()", {}},
            ParseCase{"OldProcessBodyInFull", oldSyntax, partDeclaration,
                      "int v; process Q { int y; state a, b; commit a; urgent b; init a; "
                      "trans a -> b { guard y > 0; sync c!; assign y := 1; }, b -> a { sync c?; }; }", 0,
                      "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd() templateBegin(Q,0) namedType(0,int,0) "
                      "variableDecl(y,0,0) variableDeclEnd() locationDecl(a,0) locationDecl(b,0) committedLocation(a) "
                      "urgentLocation(b) initialLocation(a) pushIdentifier(y) pushNat(0) pushBinary(25) transitionGuard() "
                      "pushIdentifier(c) transitionSync(1) pushIdentifier(y) pushNat(1) pushAssignment(40) "
                      "transitionAssign() transitionDecl(a,b) pushIdentifier(c) transitionSync(0) transitionDecl(b,a) "
                      "templateEnd()", {}},
            ParseCase{"OldProcessWithoutName", oldSyntax, partDeclaration, "process { state a; init a; }", 0,
                      "templateBegin(_,0) locationDecl(a,0) initialLocation(a) templateEnd()",
                      {"1:9-1:10 syntax error, unexpected '{', expecting T_ID or T_TYPENAME",
                       "1:9-1:10 process identifiers expected"}},
            ParseCase{"OldProcessNameThenJunk", oldSyntax, partDeclaration, "process P x { state a; init a; }", 0,
                      "templateBegin(P,0) locationDecl(a,0) initialLocation(a) templateEnd()",
                      {"1:11-1:12 syntax error, unexpected T_ID, expecting '(' or '{'",
                       "1:11-1:12 '(' or '{' expected"}},
            ParseCase{"OldEdgeErrors", oldSyntax, partDeclaration,
                      "process P() { state a { ; }, b; init a; trans a x -> b {}, -> {}, a -> b { guard x, ; }; }", 0,
                      // Recovery discards the ';' after the error form has been reduced, and
                      // the error form is reduced again.
                      "templateBegin(P,0) pushTrue() pushTrue() locationDecl(a,1) locationDecl(b,0) initialLocation(a) "
                      "transitionDecl(a,b) transitionDecl(a,_) pushIdentifier(x) transitionGuard() transitionDecl(a,b) "
                      "templateEnd()",
                      {"1:25-1:26 syntax error, unexpected ';'", "1:25-1:26 invariant expression expected",
                       "1:25-1:26 invariant expression expected",
                       "1:49-1:50 syntax error, unexpected T_ID, expecting T_ARROW", "1:49-1:50 '->' expected",
                       "1:63-1:64 syntax error, unexpected '{', expecting T_ID", "1:63-1:64 state identifier expected",
                       "1:85-1:86 syntax error, unexpected ';'", "1:85-1:86 one more guard expression expected"}},
            // The error form consumes nothing, so the offending token is discarded
            // after the body was reduced, and the parse is aborted.
            ParseCase{"OldProcessWithoutEdges", oldSyntax, partDeclaration, "process P() { state a; init a; x }", -1,
                      "templateBegin(P,0) locationDecl(a,0) initialLocation(a)",
                      {"1:32-1:33 syntax error, unexpected T_ID, expecting T_TRANS or '}'", "1:32-1:33 'trans' expected"}},
            ParseCase{"NewProcess", newSyntax, partDeclaration,
                      "process P(int a) { int x; state s0 { x < 2 }, s1; commit s1; init s0; "
                      "trans s0 -> s1 { guard x > 0; sync c!; assign x = 1, a = 2; }, -> s0 { }; }", 0,
                      "namedType(0,int,0) parameterDecl(a,0,0) parameterDeclEnd() templateBegin(P,1) namedType(0,int,0) "
                      "variableDecl(x,0,0) variableDeclEnd() pushIdentifier(x) pushNat(2) pushBinary(20) "
                      "locationDecl(s0,1) locationDecl(s1,0) committedLocation(s1) initialLocation(s0) "
                      "pushIdentifier(x) pushNat(0) pushBinary(25) transitionGuard() pushIdentifier(c) "
                      "transitionSync(1) pushIdentifier(x) pushNat(1) pushAssignment(40) pushIdentifier(a) "
                      "pushNat(2) pushAssignment(40) pushComma() transitionAssign() transitionDecl(s0,s1) "
                      "transitionDecl(s0,s0) templateEnd()", {}},
            ParseCase{"NewStateErrors", newSyntax, partDeclaration,
                      "process P() { state a { ; }, ; init a; }", 0,
                      "templateBegin(P,0) locationDecl(a,0) initialLocation(a) templateEnd()",
                      // The second error comes before three tokens were shifted: not reported,
                      // and the error form's message goes to the first error's location.
                      {"1:25-1:26 syntax error, unexpected ';'", "1:25-1:26 invariant expression expected",
                       "1:25-1:26 one more state declaration expected"}},
            ParseCase{"NewEdgeErrors", newSyntax, partDeclaration,
                      "process P() { state a, b; commit a, ; init a; trans a -> b { sync c? assign x = 1; }, -> { }; }", 0,
                      "templateBegin(P,0) locationDecl(a,0) locationDecl(b,0) committedLocation(a) initialLocation(a) "
                      "pushIdentifier(c) transitionSync(0) pushIdentifier(x) pushNat(1) pushAssignment(40) "
                      "transitionAssign() transitionDecl(a,b) templateEnd()",
                      {"1:37-1:38 syntax error, unexpected ';', expecting T_ID",
                       "1:37-1:38 one more state identifier expected",
                       "1:70-1:76 syntax error, unexpected T_ASSIGN, expecting ';'", "1:70-1:76 ';' expected",
                       "1:90-1:91 syntax error, unexpected '{', expecting T_ID", "1:90-1:91 state identifier expected"}},
            ParseCase{"Instantiation", newSyntax, partInstantiation, "P1 = P(1, 2); P2 := Q();", 0,
                      "instanceBegin(P1,P) pushNat(1) callArgument(0) pushNat(2) callArgument(1) instanceEnd(P1,P,2) "
                      "instanceBegin(P2,Q) instanceEnd(P2,Q,0)", {}},
            ParseCase{"InstantiationErrors", oldSyntax, partInstantiation, "A P(1); B = P 1; C = P(+); D = P(1;", 0,
                      "instanceBegin(C,P) instanceBegin(D,P) pushNat(1) callArgument(0)",
                      {"1:3-1:4 syntax error, unexpected T_ID, expecting T_ASSIGNMENT", "1:3-1:4 '=' expected",
                       "1:15-1:16 syntax error, unexpected T_NAT, expecting '('", "1:15-1:16 '(' expected",
                       "1:25-1:26 syntax error, unexpected ')'", "1:25-1:26 argument expression list expected",
                       "1:35-1:36 syntax error, unexpected ';', expecting ')' or ','", "1:35-1:36 ')' expected"}},
            ParseCase{"SystemLine", newSyntax, partSystem, "system P1, P2, P3;", 0,
                      "systemProcess(P1) systemProcess(P2) systemProcess(P3)", {}},
            ParseCase{"SystemLineErrors", oldSyntax, partSystem, "system P1, ;", 0, "systemProcess(P1)",
                      {"1:12-1:13 syntax error, unexpected ';', expecting T_ID",
                       "1:12-1:13 one more process identifier expected"}},
            ParseCase{"SystemWithoutProcesses", oldSyntax, partSystem, "system ;", 0, "",
                      {"1:8-1:9 syntax error, unexpected ';', expecting T_ID", "1:8-1:9 process identifiers expected"}},
            ParseCase{"PrioritiesAndProgress", newSyntax, partSystem,
                      "chan_priority a < b == c; proc_priority P; system P; progress { x : y; z; }", 0,
                      "priorityFirst(a) priorityLess(b) priorityEqual(c) priorityFirst(P) systemProcess(P) "
                      "pushIdentifier(x) pushIdentifier(y) progressDecl(1) pushIdentifier(z) progressDecl(0)", {}},
            ParseCase{"WholeFileNewSyntax", newSyntax, partFile, "int x; process P() { state a; init a; } P1 = P(); system P1;", 0,
                      "namedType(0,int,0) variableDecl(x,0,0) variableDeclEnd() templateBegin(P,0) locationDecl(a,0) "
                      "initialLocation(a) templateEnd() instanceBegin(P1,P) instanceEnd(P1,P,0) systemProcess(P1) "
                      "documentEnd()", {}},
            ParseCase{"WholeFileOldSyntax", oldSyntax, partFile, "const N 1; system P;", 0,
                      "namedType(1,int,0) pushNat(1) variableDecl(N,0,1) variableDeclEnd() systemProcess(P) documentEnd()", {}},
            ParseCase{"LocalDeclarations", newSyntax, partLocalDeclaration, "int x; void f() { } typedef int T; T y;", 0,
                      "namedType(0,int,0) variableDecl(x,0,0) variableDeclEnd() namedType(0,void,0) functionBegin(f,0) "
                      "functionEnd() namedType(0,int,0) typedefDecl(T,0) typedefDeclEnd() namedType(0,T,0) "
                      "variableDecl(y,0,0) variableDeclEnd()", {}},
            ParseCase{"OldLocalDeclarations", oldSyntax, partLocalDeclaration, "clock c; const K 2;", 0,
                      "namedType(0,clock,0) variableDecl(c,0,0) variableDeclEnd() namedType(1,int,0) pushNat(2) "
                      "variableDecl(K,0,1) variableDeclEnd()", {}},
            // Local declarations recover at ';' like the global ones, and hold no process.
            ParseCase{"LocalDeclarationErrorRecoversAtSemicolon", newSyntax, partLocalDeclaration, "int x @; int y;", 0,
                      "namedType(0,int,0) variableDecl(x,0,0) namedType(0,int,0) variableDecl(y,0,0) variableDeclEnd()",
                      {"1:7-1:8 Unknown symbol", "1:7-1:8 syntax error, unexpected T_ERROR, expecting ';' or ','"}},
            ParseCase{"LocalProcessIsASyntaxError", newSyntax, partLocalDeclaration,
                      "process Q() { state s; init s; } int y;", 0, "",
                      {"1:1-1:8 syntax error, unexpected T_PROCESS"}},
            ParseCase{"OldLocalProcess", oldSyntax, partLocalDeclaration, "int x; process Q() { state s; init s; }", -1,
                      "namedType(0,int,0) variableDecl(x,0,0) variableDeclEnd()",
                      {"1:8-1:15 syntax error, unexpected T_PROCESS, expecting T_STRUCT or T_TYPENAME"}}));

    // Function bodies.
    INSTANTIATE_TEST_SUITE_P(
        Statements, ParseTable,
        testing::Values(
            ParseCase{"Statements", newSyntax, partDeclaration,
                      "int f(int a, int &b[2]) { int c = 1; if (a) return c; else { b[0] = 1; } "
                      "while (a < 2) a++; for (i : int[0,3]) ; for (a = 0; a < 2; a++) {} do a--; while (a); return; }", 0,
                      "namedType(0,int,0) namedType(0,int,0) parameterDecl(a,0,0) parameterDeclEnd() namedType(0,int,0) "
                      "pushNat(2) parameterDecl(b,1,1) parameterDeclEnd() functionBegin(f,2) namedType(0,int,0) "
                      "pushNat(1) variableDecl(c,0,1) variableDeclEnd() ifBegin() pushIdentifier(a) pushIdentifier(c) "
                      "returnStatement(1) ifElse() blockBegin() pushIdentifier(b) pushNat(0) pushArrayIndex() "
                      "pushNat(1) pushAssignment(40) expressionStatement() blockEnd() ifEnd(1) whileBegin() "
                      "pushIdentifier(a) pushNat(2) pushBinary(20) pushIdentifier(a) pushPostIncrement() "
                      "expressionStatement() whileEnd() pushNat(0) pushNat(3) namedType(0,int,2) iterationBegin(i) "
                      "emptyStatement() iterationEnd(i) pushIdentifier(a) pushNat(0) pushAssignment(40) "
                      "pushIdentifier(a) pushNat(2) pushBinary(20) pushIdentifier(a) pushPostIncrement() forBegin() "
                      "blockBegin() blockEnd() forEnd() doWhileBegin() pushIdentifier(a) pushPostDecrement() "
                      "expressionStatement() pushIdentifier(a) doWhileEnd() returnStatement(0) functionEnd()", {}},
            ParseCase{"IfWithoutElse", newSyntax, partDeclaration, "void f() { if (a) if (b) x; else y; }", 0,
                      "namedType(0,void,0) functionBegin(f,0) ifBegin() pushIdentifier(a) ifBegin() pushIdentifier(b) "
                      "pushIdentifier(x) expressionStatement() ifElse() pushIdentifier(y) expressionStatement() "
                      "ifEnd(1) ifEnd(0) functionEnd()", {}},
            ParseCase{"ElseError", newSyntax, partDeclaration, "void f() { if (a) x; else }", 0,
                      "namedType(0,void,0) functionBegin(f,0) ifBegin() pushIdentifier(a) pushIdentifier(x) "
                      "expressionStatement() ifElse() ifEnd(1) functionEnd()",
                      {"1:27-1:28 syntax error, unexpected '}'", "1:27-1:28 ';' expected"}},
            ParseCase{"StatementErrorRecoversAtSemicolon", newSyntax, partDeclaration, "void f() { x = ; y; }", 0,
                      "namedType(0,void,0) functionBegin(f,0) pushIdentifier(x) pushIdentifier(y) "
                      "expressionStatement() functionEnd()",
                      {"1:16-1:17 syntax error, unexpected ';'"}},
            ParseCase{"LoopHeaderErrors", newSyntax, partDeclaration, "void f() { while (;) x; for (;) y; }", 0,
                      "namedType(0,void,0) functionBegin(f,0) pushIdentifier(x) expressionStatement() "
                      "pushIdentifier(y) expressionStatement() functionEnd()",
                      {"1:19-1:20 syntax error, unexpected ';'", "1:30-1:31 syntax error, unexpected ';'"}}));

    TEST(Parser, QueriesOnePerLine)
    {
        RecordingBuilder builder;
        Parsed parsed = parseQueries(builder, "E<> x > 0\n\nA[] y == 1\n");
        EXPECT_EQ(parsed.result, 0);
        // The first argument of property differs with the query's kind, E<> and A[] here.
        EXPECT_EQ(parsed.calls, "pushIdentifier(x) pushNat(0) pushBinary(25) property(60,1) pushIdentifier(y) "
                                "pushNat(1) pushBinary(22) property(63,3)");
        EXPECT_TRUE(parsed.errors.empty());
    }

    TEST(Parser, QueryKindsLeadsToQuitAndJoinedLines)
    {
        RecordingBuilder builder;
        // The backslash before the line feed joins the first two lines into one query, a \r\n line
        // end is accepted, deadlock becomes pushDeadlock rather than an identifier, "x --> y || z"
        // is a query of its own kind, and quit gives quitRequest.
        Parsed parsed = parseQueries(builder, "E[] a \\\n && b\r\nA<> deadlock\n\nx --> y || z\nquit");
        EXPECT_EQ(parsed.result, 0);
        EXPECT_EQ(parsed.calls,
                  "pushIdentifier(a) pushIdentifier(b) pushBinary(10) property(61,1) pushDeadlock() property(62,3) "
                  "pushIdentifier(x) pushIdentifier(y) pushIdentifier(z) pushBinary(11) property(64,5) quitRequest()");
        // No errors: the final quit needs no line feed after it.
        EXPECT_TRUE(parsed.errors.empty());
    }

    TEST(Parser, QueryErrors)
    {
        RecordingBuilder builder;
        // The input ends inside the parenthesis, so the parse aborts; the error is placed at the
        // "(" in column 5, the last text matched.
        Parsed parsed = parseQueries(builder, "E<> (");
        EXPECT_EQ(parsed.result, -1);
        EXPECT_EQ(parsed.errors, std::vector<std::string>{"1:5-1:6 syntax error, unexpected $end"});

        // A query keyword of model text is an identifier here, and two queries need a line feed.
        RecordingBuilder second;
        // state reads as the identifier _state and "E<> state" is a complete query, so A[] at
        // columns 11-13 is unexpected; the error span ends one past its last character, at 14.
        parsed = parseQueries(second, "E<> state A[] x");
        // -1: the parse stops at A[], so the second query is never read.
        EXPECT_EQ(parsed.result, -1);
        // A keyword of model text used as a query identifier gets a leading underscore, like
        // deadlock in model text.
        EXPECT_EQ(second.calls.front().text, "pushIdentifier(_state)");
        EXPECT_EQ(parsed.errors,
                  std::vector<std::string>{"1:11-1:14 syntax error, unexpected T_AG, expecting $end"});
    }

    TEST(Parser, CallbacksRunAtTheSpanOfTheirConstruct)
    {
        RecordingBuilder builder;
        // One two-line file in the new syntax; only spans are examined, so the result and errors
        // are ignored.
        parseText(builder, "const int[0,5] a = f(1);\nP1 = P(2);", newSyntax, partFile);
        // Formats a recorded call's span like the error lines; the call is found by a prefix of
        // its text, as "variableDecl(a" shows.
        auto at = [&](const char* call) {
            position_t p = builder.positionOf(call);
            return std::to_string(p.first_line) + ":" + std::to_string(p.first_column) + "-" +
                   std::to_string(p.last_line) + ":" + std::to_string(p.last_column);
        };
        // Spans end one column past their last character: "const int[0,5]" covers columns 1-14, so
        // namedType gives 1:1-1:15.
        EXPECT_EQ(at("namedType"), "1:1-1:15");
        // pushCallee covers only "f(" at columns 20-21, while pushCall runs through the ")" at 23,
        // and variableDecl covers "a = f(1)" from column 16.
        EXPECT_EQ(at("pushCallee(f)"), "1:20-1:22");
        EXPECT_EQ(at("pushCall(1)"), "1:20-1:24");
        EXPECT_EQ(at("variableDecl(a"), "1:16-1:24");
        EXPECT_EQ(at("instanceBegin"), "2:1-2:7");
        EXPECT_EQ(at("instanceEnd"), "2:1-2:11");

        // Without a prefix the type starts at its name and without a range it ends there.
        RecordingBuilder plain;
        parseText(plain, "  int x;", newSyntax, partDeclaration);
        // Two blanks put int at columns 3-5, so the span is 1:3-1:6, with no prefix or range to
        // widen it.
        EXPECT_EQ(plain.calls.front().position, (position_t{1, 3, 1, 6}));
    }

    TEST(Parser, ErrorTokenSpansRemovedSymbolsAndDiscardedTokens)
    {
        // The error token covers what recovery removed up to the symbol on top when the
        // error was found, and grows over discarded tokens; the placeholder size sits there.
        const std::pair<const char*, position_t> cases[] = {
            {"int a[+];", position_t{1, 7, 1, 8}},
            {"int a[4 2 3];", position_t{1, 7, 1, 12}},
            {"int a[];", position_t{1, 7, 1, 7}},
        };
        // In "int a[+]" only the "+" at column 7 is removed; in "int a[4 2 3]" the 4 is removed
        // and 2 and 3 are discarded, reaching column 11, end 12; in "int a[]" nothing is, leaving
        // an empty span at column 7.
        for (const auto& [text, expected] : cases) {
            RecordingBuilder builder;
            parseText(builder, text, newSyntax, partDeclaration);
            // pushNat(1) is the size the error form puts in place of the bad one, as in
            // ArraySizeError.
            EXPECT_EQ(builder.positionOf("pushNat(1)"), expected) << text;
        }
    }

    TEST(Parser, GuardWithJunkSpansTheExpressionAndTheJunk)
    {
        RecordingBuilder builder;
        // Column 56 is the x of the guard and 62 the junk 2, so transitionGuard spans the
        // expression and the junk up to the ";" that ends recovery; the edge still completes and
        // the result is 0.
        Parsed parsed = parseText(builder, "process P() { state a, b; init a; trans a -> b { guard x > 1 2; }; }",
                                  newSyntax, partDeclaration);
        EXPECT_EQ(parsed.result, 0);
        EXPECT_EQ(builder.positionOf("transitionGuard"), (position_t{1, 56, 1, 63}));
        // The junk is reported as an unexpected T_NAT at 1:62-1:63 and recovered by the guard's
        // error form with "';' expected".
        EXPECT_EQ(parsed.errors,
                  (std::vector<std::string>{"1:62-1:63 syntax error, unexpected T_NAT", "1:62-1:63 ';' expected"}));
    }

    TEST(Parser, TypeExceptionOfACallbackBecomesAnErrorAndParsingGoesOn)
    {
        RecordingBuilder builder;
        // The builder throws from pushIdentifier; the parser records the exception's message at
        // the identifier's span, 2:3-2:4 after the line feed and two blanks, and goes on, so
        // pushBinary still follows.
        builder.throwIn = "pushIdentifier";
        Parsed parsed = parseText(builder, "1 +\n  x", newSyntax, partExpression);
        EXPECT_EQ(parsed.result, 0);
        // The failing call is still recorded, and the binary expression is built over it.
        EXPECT_EQ(parsed.calls, "pushNat(1) pushIdentifier(x) pushBinary(0)");
        // Only the exception's message appears, at the identifier's span; no syntax error is
        // added.
        EXPECT_EQ(parsed.errors, std::vector<std::string>{"2:3-2:4 x"});
    }

    TEST(Parser, MessagesWithoutSyntaxErrorGoWhereTheLastOneWasReported)
    {
        // The location of the last syntax error carries over from one parse to the next;
        // a new-syntax process without parentheses still declares its template.
        RecordingBuilder first;
        // Part 12 has no start rule, so this parse fails at the x, at 1:1-1:2; that is the
        // location the next parse reuses.
        parseText(first, "x", newSyntax, 12);
        RecordingBuilder builder;
        Parsed parsed = parseText(builder, "\n\nprocess P { state a; init a; }", newSyntax, partDeclaration);
        EXPECT_EQ(parsed.result, 0);
        // templateBegin(P,0): with no parameter list the template gets zero parameters.
        EXPECT_EQ(parsed.calls, "templateBegin(P,0) locationDecl(a,0) initialLocation(a) templateEnd()");
        EXPECT_EQ(parsed.errors, std::vector<std::string>{"1:1-1:2 '(' expected"});

        RecordingBuilder parameters;
        // After the ";" the old syntax expects one more declaration; only the error form's message
        // appears, again at the carried location.
        parsed = parseText(parameters, "int x;", oldSyntax, partParameters);
        // Result 1: the parameter x read before the error is still counted.
        EXPECT_EQ(parsed.result, 1);
        EXPECT_EQ(parsed.errors, std::vector<std::string>{"1:1-1:2 one more parameter declaration expected"});
    }

    TEST(Parser, ErrorProductionLeavesLaterPositionsIntact)
    {
        RecordingBuilder builder;
        Parsed parsed = parseText(builder, "int a[;];\n\n\nint b = c;", newSyntax, partDeclaration);
        EXPECT_EQ(parsed.result, 0);
        EXPECT_EQ(builder.positionOf("pushIdentifier(c)"), (position_t{4, 9, 4, 10}));
    }

    TEST(Parser, StartStateExpectsAStartToken)
    {
        RecordingBuilder builder;
        // Part -1 selects no start rule, so even empty text gives a syntax error at $end and the
        // parse aborts with -1.
        Parsed parsed = parseText(builder, "", oldSyntax, -1);
        EXPECT_EQ(parsed.result, -1);
        // The span 1:1-1:1 is empty because no text was matched.
        EXPECT_EQ(parsed.errors, std::vector<std::string>{"1:1-1:1 syntax error, unexpected $end"});
    }

    TEST(Parser, OtherExceptionsOfACallbackLeaveTheParse)
    {
        RecordingBuilder builder;
        // throwOther makes pushNat throw something other than a type exception, which passes out
        // of the parse; the parser's builder and error handler are still reset to null on the way
        // out.
        builder.throwIn = "pushNat";
        builder.throwOther = true;
        EXPECT_THROW(parseText(builder, "x + 1", newSyntax, partExpression), std::runtime_error);
        EXPECT_EQ(parserBuilder(), nullptr);
        EXPECT_EQ(parserErrorHandler(), nullptr);

        // The next parse starts afresh.
        RecordingBuilder next;
        // A following parse runs normally and makes its single call.
        Parsed parsed = parseText(next, "2", newSyntax, partExpression);
        EXPECT_EQ(parsed.result, 0);
        EXPECT_EQ(parsed.calls, "pushNat(2)");
    }

    // With the expression builder, every expression form leaves exactly one entry on
    // its stack, also when an error form or a failing callback is involved.
    TEST(Parser, ExpressionBuilderStackStaysInStep)
    {
        // Each text is one expression; ExpressionBuilder reports unknown names at the name's span,
        // "f(" for a callee at 1:1-1:3, and the error forms push placeholders, so the stack can
        // still end with one entry.
        const std::pair<const char*, std::vector<std::string>> cases[] = {
            {"1 + 2 * 3", {}},
            {"y + 1", {"1:1-1:2 Unknown identifier: y"}},
            {"f(1, 2)", {"1:1-1:3 Unknown identifier: f"}},
            {"f(1,)",
             {"1:1-1:3 Unknown identifier: f", "1:5-1:6 syntax error, unexpected ')'",
              "1:5-1:6 one more argument expression expected"}},
            {"(1)[;]", {"1:5-1:6 syntax error, unexpected ';'", "1:5-1:6 expression expected"}},
            {"(;) - 1", {"1:2-1:3 syntax error, unexpected ';'", "1:2-1:3 expression expected"}},
        };
        for (const auto& [text, expected] : cases) {
            TimedAutomataSystem system;
            ExpressionBuilder builder(&system);
            ErrorHandler errors;
            {
                // The ScanBuffer is scoped to the parse: it is made before runParser and destroyed
                // before the builder's stack is examined.
                ScanBuffer input(text);
                // Result 0 in every case: each error form recovers inside the expression.
                EXPECT_EQ(runParser(&builder, &errors, true, partExpression), 0) << text;
            }
            // Exactly one entry, whatever errors occurred; an extra or missing entry would mean a
            // form or a failing callback upset the stack's balance.
            EXPECT_EQ(builder.getExpressions().size(), 1u) << text;
            std::vector<std::string> recorded;
            for (const KIVO::error_t& error : errors.getErrors()) {
                // The expected lines carry no "@", so these errors have no path and describe adds
                // nothing for it.
                recorded.push_back(describe(error));
            }
            // Unknown identifier errors from the builder and syntax errors from the parser
            // interleave in the order they were found.
            EXPECT_EQ(recorded, expected) << text;
        }
    }
}
