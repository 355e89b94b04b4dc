/*
 * Tests type_t: the built-in base kinds, the factories for records, functions, arrays, ranged
 * integers, type names, templates and processes, the prefix flags, and printing. The base kinds
 * must already be usable during dynamic initialisation in other files and must survive any number
 * of copies and releases. setPrefix and each factory make a new type, so two types compare equal
 * only when they are the same record, not when they are alike in structure, while getBase still
 * reports the kind of any derived type.
 */
#include "kivo/semantics/Type.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Scope.h"

namespace KIVO {
namespace {

// A shared source position for constant expressions; no check depends on its value.
const position_t at{1, 1, 1, 2};

// Dynamic initialisation in another file may already use the base kinds.
const type_t copiedAtStartUp = type_t::kindClock;
// Printing during start-up must already give the kind's name; the test below expects "channel".
const std::string printedAtStartUp = type_t::kindChannel.toString();

expression_t num(int32_t v) { return expression_t::createConstant(at, v); }

// Every base kind, for the check that all pairs differ.
std::vector<type_t> allKinds() {
    return {type_t::kindUnknown,  type_t::kindVoid,      type_t::kindClock,     type_t::kindInt,
            type_t::kindBool,     type_t::kindLocation,  type_t::kindChannel,   type_t::kindTemplate,
            type_t::kindInstance, type_t::kindFunction,  type_t::kindArray,     type_t::kindRecord,
            type_t::kindProcess,  type_t::kindTypeName,  type_t::kindInvariant, type_t::kindGuard,
            type_t::kindDiff,     type_t::kindConstraint};
}

TEST(TypeTest, BaseKindsAreDistinctAndTheirOwnBase) {
    std::vector<type_t> kinds = allKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_FALSE(kinds[i].empty());
        EXPECT_EQ(kinds[i].getBase(), kinds[i]);
        EXPECT_EQ(kinds[i].getPrefix(), 0);
        // Each pair is checked once, because j starts after i.
        for (size_t j = i + 1; j < kinds.size(); ++j) EXPECT_NE(kinds[i], kinds[j]);
    }
    // createBase makes a fresh base kind that is its own base and differs from kindUnknown.
    type_t made = type_t::createBase();
    EXPECT_EQ(made.getBase(), made);
    EXPECT_NE(made, type_t::kindUnknown);
}

TEST(TypeTest, BaseKindsExistBeforeDynamicInitialisation) {
    EXPECT_EQ(copiedAtStartUp, type_t::kindClock);
    EXPECT_EQ(printedAtStartUp, "channel");
}

TEST(TypeTest, BaseKindsSurviveCopiesAndReleases) {
    // Many handles made and dropped must never free a base kind.
    for (int i = 0; i < 1000; ++i) {
        // Copying, moving, reassigning and self-assigning each run 1000 times; the checks after
        // the loop show that kindInt is still intact.
        type_t copy = type_t::kindInt;
        type_t moved = std::move(copy);
        moved = type_t::kindBool;
        moved = moved;
    }
    EXPECT_EQ(type_t::kindInt.toString(), "int");
    EXPECT_EQ(type_t::kindInt.getBase(), type_t::kindInt);
}

TEST(TypeTest, FactoriesSetBaseAndFields) {
    scope_t fields = scope_t::createScope();
    type_t rec = type_t::createRecord(fields);
    EXPECT_EQ(rec.getBase(), type_t::kindRecord);
    EXPECT_EQ(rec.getFields(), fields);
    // A record's fields are also its scope.
    EXPECT_EQ(rec.getScope(), fields);

    type_t f = type_t::createFunction(fields, type_t::kindBool);
    EXPECT_EQ(f.getBase(), type_t::kindFunction);
    EXPECT_EQ(f.getParameters(), fields);
    EXPECT_EQ(f.getSub(), type_t::kindBool);

    expression_t size = num(3);
    type_t a = type_t::createArray(size, type_t::kindInt);
    EXPECT_EQ(a.getBase(), type_t::kindArray);
    EXPECT_EQ(a.getArraySize(), size);
    EXPECT_EQ(a.getElementType(), type_t::kindInt);
    // An array has no range: the first bound of its range is empty.
    EXPECT_TRUE(a.getRange().first.empty());

    expression_t lo = num(0), hi = num(5);
    type_t r = type_t::createInteger(lo, hi);
    EXPECT_EQ(r.getBase(), type_t::kindInt);
    EXPECT_EQ(r.getRange().first, lo);
    EXPECT_EQ(r.getRange().second, hi);

    EXPECT_EQ(type_t::createTypeName(type_t::kindInt).getSub(), type_t::kindInt);
    EXPECT_EQ(type_t::createTemplate(fields).getBase(), type_t::kindTemplate);
    EXPECT_EQ(type_t::createProcess(fields).getScope(), fields);
}

TEST(TypeTest, SetPrefixMakesANewRecordAndLeavesTheOldOne) {
    type_t r = type_t::createInteger(num(0), num(5));
    type_t c = r.setPrefix(true, prefixConst);
    // setPrefix answers a new type that differs from r, and r itself stays without the flag.
    EXPECT_NE(c, r);
    EXPECT_TRUE(c.hasPrefix(prefixConst));
    EXPECT_FALSE(r.hasPrefix(prefixConst));
    EXPECT_EQ(c.getBase(), type_t::kindInt);
    EXPECT_EQ(c.getRange().first, r.getRange().first);

    // Flags add up: c keeps prefixConst and gains both new bits.
    type_t both = c.setPrefix(true, prefixMeta | prefixReference);
    EXPECT_TRUE(both.hasPrefix(prefixMeta));
    EXPECT_TRUE(both.hasPrefix(prefixConst | prefixUrgent)); // any bit of the mask
    EXPECT_FALSE(both.hasPrefix(prefixUrgent | prefixBroadcast));
    // Clearing one bit leaves the other bits set.
    type_t cleared = both.setPrefix(false, prefixConst);
    EXPECT_FALSE(cleared.hasPrefix(prefixConst));
    EXPECT_TRUE(cleared.hasPrefix(prefixReference));

    // A committed location is still classed by its base.
    type_t committed = type_t::kindLocation.setPrefix(true, prefixCommitted);
    EXPECT_NE(committed, type_t::kindLocation);
    EXPECT_EQ(committed.getBase(), type_t::kindLocation);

    // Two types made alike are unequal.
    EXPECT_NE(type_t::createInteger(num(0), num(1)), type_t::createInteger(num(0), num(1)));
}

TEST(TypeTest, ToString) {
    scope_t inner = scope_t::createScope();
    inner.addSymbol("a", type_t::createArray(num(3), type_t::kindInt));
    inner.addSymbol("b", type_t::kindBool);
    type_t recordArray = type_t::createArray(num(2), type_t::createRecord(inner));
    type_t matrix = type_t::createArray(num(2), type_t::createArray(num(5), type_t::kindInt));
    struct Row {
        type_t type;
        const char* text;
    } rows[] = {
        {type_t(), "null"},
        {type_t::kindInt, "int"},
        {type_t::createInteger(num(0), num(3)), "int"},
        {type_t::kindBool, "bool"},
        {type_t::kindClock, "clock"},
        {type_t::kindChannel.setPrefix(true, prefixUrgent), "channel"},
        {type_t::kindInvariant, "invariant"},
        {type_t::kindGuard, "guard"},
        {type_t::kindDiff, "diff"},
        {type_t::kindConstraint, "constraint"},
        {type_t::kindLocation, "unknown"},
        {type_t::kindVoid, "unknown"},
        {type_t::kindUnknown, "unknown"},
        {type_t::createFunction(scope_t::createScope(), type_t::kindInt), "unknown"},
        {matrix, "int[2][5]"},
        {recordArray, "struct { int[3] a; bool b; }[2]"},
        {type_t::createRecord(scope_t::createScope()), "struct { }"},
    };
    // The rows show how types print: ranges and prefixes are dropped, kinds with no printed name
    // give "unknown", array sizes print outermost first as in int[2][5], and records list each
    // field with its type. Each row is checked through both toString and stream output, which must
    // agree.
    for (const Row& r : rows) {
        EXPECT_EQ(r.type.toString(), r.text);
        std::ostringstream out;
        out << r.type;
        EXPECT_EQ(out.str(), r.text);
    }
}

} // namespace
} // namespace KIVO
