/*
 * Tests the set of written symbols that CollectChangesVisitor stores in each function's changes.
 * Each parameterised case prepends shared globals, runs the whole check and compares the names
 * collected for one function. The cases cover assignments, increments, array and member targets,
 * control conditions, reference and value parameters and calls through other functions. Two
 * further tests run the visitor on a call of a non-function, and show that a guard calling a
 * writing function is reported as having side effects.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ModelText.h"
#include "kivo/semantics/CollectChangesVisitor.h"
#include "kivo/semantics/Statement.h"
#include "kivo/semantics/TypeChecker.h"

namespace KIVO::test {
namespace {

// The comparison uses names, so symbols that share a name collapse into one entry.
std::set<std::string> names(const SymbolSet& symbols) {
    std::set<std::string> out;
    for (const symbol_t& s : symbols) out.insert(s.getName());
    return out;
}

// This is a linear search by name. On a miss it records a failure and returns the first function,
// so the test can go on.
function_t& function(Model& m, const std::string& name) {
    for (function_t& f : m.system.getGlobals().functions) {
        if (f.symbol.getName() == name) return f;
    }
    ADD_FAILURE() << "no function " << name;
    return m.system.getGlobals().functions.front();
}

// The set the visitor collects for each function, after a whole check.
struct WriteCase {
    const char* declarations;
    const char* function;
    std::set<std::string> writes;
};

class WriteSets : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteSets, DefiniteWritesOnly) {
    const WriteCase& c = GetParam();
    Model m(std::string("int x, y, z, i, a[3]; struct { int f; } r;\n") + c.declarations, true, partDeclaration);
    // The declarations must parse without errors before the check, so that any later error comes
    // from the check itself.
    ASSERT_EQ(m.errorLines(), std::vector<std::string>{});
    m.check();
    EXPECT_EQ(m.errorLines(), std::vector<std::string>{});
    EXPECT_EQ(names(function(m, c.function).changes), c.writes) << c.declarations;
}

// The g(x, y) cases show how calls are collected: through g(int &p, const int &q), f collects p,
// g's write z and the argument x, but not y behind the const reference. A by-value argument is not
// collected, and writes are followed through h to g.
INSTANTIATE_TEST_SUITE_P(
    CollectChangesVisitor, WriteSets,
    ::testing::Values(
        WriteCase{"void f() { x = 1; y++; }", "f", {"x", "y"}},
        WriteCase{"void f() { x = y + z; }", "f", {"x"}}, // reads are not writes
        WriteCase{"void f() { --x; y -= 2; z <<= 1; }", "f", {"x", "y", "z"}},
        WriteCase{"void f() { a[i] = 1; }", "f", {"a"}},
        // A member target designates the field; the record variable is added too.
        WriteCase{"void f() { r.f = 1; }", "f", {"f", "r"}},
        WriteCase{"void g(int &p) { } void f() { g(r.f); }", "f", {"f", "r"}},
        WriteCase{"void f() { int l; l = 1; }", "f", {"l"}},
        WriteCase{"void f() { int l = (z = 2); }", "f", {}}, // local initialisers are not collected
        WriteCase{"void f() { if (x++) y = 1; else z = 1; }", "f", {"x", "y", "z"}},
        WriteCase{"void f() { while (x-- > 0) { y++; } do { z++; } while (i++ < 2); }", "f", {"x", "y", "z", "i"}},
        WriteCase{"void f() { for (x = 0; y++ < 3; z++) { i = 1; } }", "f", {"x", "y", "z", "i"}},
        WriteCase{"void f() { for (k : int[0,2]) a[k] = k; }", "f", {"a"}},
        WriteCase{"int f() { return x++; }", "f", {"x"}},
        WriteCase{"void g(int &p, const int &q) { p = q; z = 1; } void f() { g(x, y); }", "f", {"p", "x", "z"}},
        WriteCase{"void g(int &p, const int &q) { p = q; z = 1; } void f() { g(x, y); }", "g", {"p", "z"}},
        WriteCase{"void g(int p[3]) { } void f() { g(a); }", "f", {"a"}},
        WriteCase{"void g(int &p) { } void f() { g(a[i]); }", "f", {"a"}},
        WriteCase{"void g(int p) { p = 1; } void f() { g(x); }", "f", {"p"}}, // g writes its own parameter
        WriteCase{"void g() { x = 1; } void h() { g(); } void f() { h(); }", "f", {"x"}}));

TEST(CollectChangesVisitor, CallOfANonFunctionContributesNothing) {
    // The builder keeps a call whose callee is a variable; its check reports it, and the
    // write collection must not read the variable's record as a function's.
    Model m("int i; void f() { i(1); }", true, partDeclaration);
    ASSERT_EQ(m.errorLines(), std::vector<std::string>{});
    function_t& f = function(m, "f");
    // This runs the visitor straight on the body without a check, so it meets the call i(1) as the
    // builder left it.
    CollectChangesVisitor collector(f.changes);
    f.body->accept(&collector);
    EXPECT_TRUE(f.changes.empty());
}

TEST(CollectChangesVisitor, ChangesMakeCallsSideEffects) {
    EXPECT_EQ(diagnose("int x; bool g() { x = 1; return true; } bool h() { return x > 0; }\n"
                       "process P() { state S; init S; trans S -> S { guard g(); }, S -> S { guard h(); }; }"),
              (std::vector<std::string>{"Guard must be side effect free @/nta/template[1]/transition[1]/label[@kind=\"guard\"] 2:53-2:56"}));
    EXPECT_EQ(diagnose("struct { int f; } r; bool g() { r.f = 1; return true; }\n"
                       "process P() { state S; init S; trans S -> S { guard g(); }; }"),
              (std::vector<std::string>{"Guard must be side effect free @/nta/template[1]/transition[1]/label[@kind=\"guard\"] 2:53-2:56"}));
}

} // namespace
} // namespace KIVO::test
