/*
 * Tests scope_t and symbol_t: name lookup within a scope and up its parent chain, merging scopes,
 * the order and typed data of symbols, and symbols that outlive their scope. Symbols act as
 * handles to one shared record, so a type set through one handle is seen through the scope as
 * well.
 */
#include "kivo/semantics/Scope.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kivo/semantics/Declarations.h"
#include "kivo/semantics/NoParentException.h"
#include "kivo/semantics/TimedAutomataSystem.h"

namespace KIVO {
namespace {

TEST(ScopeTest, LaterSymbolOfANameWinsAndBothStay) {
    scope_t s = scope_t::createScope();
    symbol_t first = s.addSymbol("x", type_t::kindInt);
    symbol_t second = s.addSymbol("x", type_t::kindBool);
    EXPECT_EQ(s.getSize(), 2);
    EXPECT_EQ(s[0], first);
    EXPECT_EQ(s[1], second);
    // getIndexOf reports the later of the two same-named symbols.
    EXPECT_EQ(s.getIndexOf("x"), 1);
    symbol_t found;
    ASSERT_TRUE(s.resolve("x", found));
    EXPECT_EQ(found, second);
    EXPECT_EQ(s.getIndexOf("y"), -1);
    EXPECT_FALSE(s.resolve("y", found));
    // resolve leaves its output as it was when the name is not found.
    EXPECT_EQ(found, second); // untouched on failure
}

TEST(ScopeTest, InnermostScopeWins) {
    scope_t global = scope_t::createScope();
    scope_t child = scope_t::createScope(global);
    scope_t grandchild = scope_t::createScope(child);
    symbol_t g = global.addSymbol("n", type_t::kindInt);
    symbol_t c = child.addSymbol("n", type_t::kindInt);
    global.addSymbol("only", type_t::kindClock);
    symbol_t found;
    ASSERT_TRUE(child.resolve("n", found));
    EXPECT_EQ(found, c);
    ASSERT_TRUE(global.resolve("n", found));
    EXPECT_EQ(found, g);
    // The grandchild has no n of its own, so lookup climbs to the nearest ancestor that defines
    // it: the child, not global.
    ASSERT_TRUE(grandchild.resolve("n", found));
    EXPECT_EQ(found, c);
    ASSERT_TRUE(grandchild.resolve("only", found));
    EXPECT_EQ(found.getType(), type_t::kindClock);
    EXPECT_EQ(grandchild.getParent(), child);
    EXPECT_EQ(c.getScope(), child);
    EXPECT_TRUE(child.hasParent());
    EXPECT_FALSE(global.hasParent());
    // The root has no parent, and asking for one throws rather than returning an empty scope.
    EXPECT_THROW(global.getParent(), NoParentException);
}

TEST(ScopeTest, EmptyNameIsReachableOnlyByIndex) {
    scope_t s = scope_t::createScope();
    symbol_t anon = s.addSymbol("", type_t::kindInt);
    symbol_t found;
    // An empty name is never entered for lookup.
    EXPECT_FALSE(s.resolve("", found));
    EXPECT_EQ(s.getIndexOf(""), -1);
    EXPECT_EQ(s[0], anon);
    // Indices outside 0 to size-1 give an empty symbol instead of throwing.
    EXPECT_TRUE(s[5].empty());
    EXPECT_TRUE(s[-1].empty());
}

TEST(ScopeTest, MergeSharesSymbolsAndPointsTheIndexAtThem) {
    scope_t params = scope_t::createScope();
    symbol_t p = params.addSymbol("p", type_t::kindInt);
    params.addSymbol("", type_t::kindBool);
    scope_t frame = scope_t::createScope();
    frame.addSymbol("p", type_t::kindClock);
    // add appends params' symbols, so frame holds its own p, then params' p, then the anonymous
    // symbol.
    frame.add(params);
    EXPECT_EQ(frame.getSize(), 3);
    // The name index now points at the merged p, which shadows frame's clock p.
    EXPECT_EQ(frame.getIndexOf("p"), 1);
    EXPECT_EQ(frame[1], p);
    EXPECT_EQ(p.getScope(), params); // still owned by its old scope
    // Merging a scope into itself appends its three current symbols once, taking the size from 3
    // to 6.
    frame.add(frame);                // merging a scope into itself
    EXPECT_EQ(frame.getSize(), 6);
}

TEST(ScopeTest, SymbolsOrderByCreationAndHaveTypedData) {
    scope_t s = scope_t::createScope();
    std::vector<symbol_t> made;
    for (int i = 0; i < 20; ++i) made.push_back(s.addSymbol("s" + std::to_string(i), type_t::kindInt));
    // The symbols are inserted in reverse, yet the set walks them in creation order.
    std::set<symbol_t> set(made.rbegin(), made.rend());
    std::vector<symbol_t> walked(set.begin(), set.end());
    EXPECT_EQ(walked, made);
    // An empty symbol sorts before any real one.
    EXPECT_TRUE(symbol_t() < made[0]);
    EXPECT_FALSE(made[0] < symbol_t());

    variable_t v;
    symbol_t sym = s.addSymbol("v", type_t::kindInt, &v);
    EXPECT_EQ(sym.getData<variable_t>(), &v);
    // getData<T> returns null when the stored kind does not match T.
    EXPECT_EQ(sym.getData<function_t>(), nullptr); // never read as another record
    EXPECT_EQ(sym.getDataKind(), SymbolData::variable);
    EXPECT_EQ(sym.getData(), &v);
    sym.clearData();
    EXPECT_EQ(sym.getData<variable_t>(), nullptr);

    sym.setType(type_t::kindBool);
    // The lookup returns the same record, so the new type shows through it.
    EXPECT_EQ(s[s.getIndexOf("v")].getType(), type_t::kindBool); // shared record
}

TEST(ScopeTest, SymbolOutlivesItsScope) {
    symbol_t kept;
    {
        scope_t s = scope_t::createScope();
        kept = s.addSymbol("k", type_t::kindInt);
    }
    // The symbol keeps its name and type after its scope is destroyed.
    EXPECT_EQ(kept.getName(), "k");
    EXPECT_EQ(kept.getType(), type_t::kindInt);
}

} // namespace
} // namespace KIVO
