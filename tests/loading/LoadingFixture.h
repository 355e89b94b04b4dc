/*
 * Lets tests declare a model by hand: each declaration goes into a TimedAutomataSystem and also
 * into the static clock, integer, constant and channel tables, with its table slot recorded in the
 * index map. This is what the InternalExpressionBuilder needs to compile expressions over those
 * symbols. The expression helpers build nodes typed the way the type checker would, all carrying
 * one fixed position. The tables are static and shared by every test, so SetUp and TearDown both
 * clear them. Declarations belong before the first call to state(), because that call fixes the
 * allocator's chunk size from the current table sizes.
 */
#ifndef OSTREL_TESTS_LOADING_LOADING_FIXTURE_H
#define OSTREL_TESTS_LOADING_LOADING_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "loading/IndexMap.h"
#include "loading/InternalExpressionBuilder.h"
#include "model/runtime/ClockAssign.h"
#include "model/states/GlobalState.h"
#include "model/states/NewChunkAllocator.h"
#include "model/tables/ChannelInfo.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/ConstantInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"

// A parsed model declared by hand together with the tables and the index map that model
// flattening would make of it, and compact states to run code on. Declarations go to the
// global frame; the global clock "t(0)" is clock 0.
class LoadingFixture : public ::testing::Test {
public:
    using expression_t = KIVO::expression_t;
    using symbol_t = KIVO::symbol_t;
    using type_t = KIVO::type_t;

    // Every state gets this many processes, each placed at location 0.
    static constexpr int kProcesses = 2;

    void SetUp() override {
        // Clearing here as well as in TearDown keeps a test independent of what another suite left
        // in the static tables. It also makes the reference clock "t(0)" get slot 0, ahead of any
        // declared clock.
        clearTables();
        ClockInfo::addClock("t(0)");
        indices.setIndex(IndexMap::kGlobal, model.getGlobals().frame[0], 0);
        global.index = -1;
    }
    void TearDown() override {
        // Dropping the allocator makes the next test's first state() create a new one, sized by
        // that test's tables.
        allocator = nullptr;
        clearTables();
    }
    static void clearTables() {
        ClockInfo::clear();
        IntegerInfo::clear();
        ConstantInfo::clear();
        ChannelInfo::clear();
        ClockAssign::clearNonZeroReset();
    }

    // Positions carry the line that compiled code quotes.
    KIVO::position_t at() const { return {line, 1, line, 2}; }

    // Both bounds are constant expressions with an empty position.
    static type_t intType(int32_t lo, int32_t hi) {
        return type_t::createInteger(expression_t::createConstant({}, lo),
                                     expression_t::createConstant({}, hi));
    }

    symbol_t declare(type_t type, const std::string& name, expression_t init = {}) {
        return model.addVariable(model.getGlobals(), type, name, init).symbol;
    }
    symbol_t intVar(const std::string& name, int32_t lo, int32_t hi) {
        // The slot is the integer count before adding, so integers take slots 0, 1, 2 in
        // declaration order.
        symbol_t s = declare(intType(lo, hi), name);
        indices.setIndex(IndexMap::kGlobal, s, IntegerInfo::size());
        // The initial value is the value in [lo, hi] closest to zero: [3, 8] gives 3, [-5, -2]
        // gives -2 and [-5, 5] gives 0. state() does not use it and writes 0 instead.
        IntegerInfo::addVariable(name.c_str(), lo, hi, lo > 0 ? lo : (hi < 0 ? hi : 0));
        return s;
    }
    symbol_t boolVar(const std::string& name) {
        symbol_t s = declare(type_t::kindBool, name);
        indices.setIndex(IndexMap::kGlobal, s, IntegerInfo::size());
        IntegerInfo::addVariable(name.c_str(), 0, 1, 0);
        return s;
    }
    // An array of n takes n consecutive integer slots, named a[0], a[1] and so on, starting at the
    // recorded index.
    symbol_t intArray(const std::string& name, int32_t n, int32_t lo, int32_t hi) {
        symbol_t s = declare(type_t::createArray(num(n), intType(lo, hi)), name);
        indices.setIndex(IndexMap::kGlobal, s, IntegerInfo::size());
        for (int32_t i = 0; i < n; ++i) {
            IntegerInfo::addVariable((name + "[" + std::to_string(i) + "]").c_str(), lo, hi, 0);
        }
        return s;
    }
    symbol_t constant(const std::string& name, int32_t value) {
        symbol_t s = declare(type_t::kindInt.setPrefix(true, KIVO::prefixConst), name, num(value));
        // The index map records the slot returned by ConstantInfo::add, not an integer slot.
        indices.setIndex(IndexMap::kGlobal, s, ConstantInfo::add(value));
        return s;
    }
    symbol_t constArray(const std::string& name, std::vector<int32_t> values) {
        std::vector<expression_t> items;
        for (int32_t v : values) items.push_back(num(v));
        expression_t init = expression_t::createNary({}, KIVO::nodeList, items, type_t());
        type_t type = type_t::createArray(num(int32_t(values.size())), type_t::kindInt)
                          .setPrefix(true, KIVO::prefixConst);
        symbol_t s = declare(type, name, init);
        indices.setIndex(IndexMap::kGlobal, s, ConstantInfo::addRange(values.data(), values.size()));
        return s;
    }
    symbol_t clock(const std::string& name) {
        symbol_t s = declare(type_t::kindClock, name);
        indices.setIndex(IndexMap::kGlobal, s, ClockInfo::addClock(name.c_str()));
        return s;
    }
    // The channels take consecutive slots from the current channel count, each added with both
    // flags false.
    symbol_t channelArray(const std::string& name, int32_t n) {
        symbol_t s = declare(type_t::createArray(num(n), type_t::kindChannel), name);
        indices.setIndex(IndexMap::kGlobal, s, ChannelInfo::size());
        for (int32_t i = 0; i < n; ++i) {
            ChannelInfo::add(false, false, (name + "[" + std::to_string(i) + "]").c_str());
        }
        return s;
    }

    // Expressions, typed as the type checker would type them.
    expression_t num(int32_t v) const { return expression_t::createConstant(at(), v); }
    expression_t id(const symbol_t& s) const { return expression_t::createIdentifier(at(), s); }
    expression_t bin(int32_t kind, expression_t a, expression_t b, type_t type = type_t::kindInt) const {
        return expression_t::createBinary(at(), kind, a, b, type);
    }
    // A comparison is typed as a guard as soon as either side is neither int nor bool. So x < 3
    // becomes a guard and i == 2 a bool.
    expression_t cmp(int32_t kind, expression_t a, expression_t b) const {
        bool clocks = !isInt(a) || !isInt(b);
        return bin(kind, a, b, clocks ? type_t::kindGuard : type_t::kindBool);
    }
    expression_t un(int32_t kind, expression_t a, type_t type = type_t::kindInt) const {
        return expression_t::createUnary(at(), kind, a, type);
    }
    expression_t index(expression_t a, expression_t i) const {
        // The result takes the array's element type.
        return bin(KIVO::nodeIndex, a, i, a.getType().getSub());
    }
    expression_t assign(int32_t kind, expression_t a, expression_t b) const {
        return bin(kind, a, b, a.getType());
    }
    expression_t ite(expression_t c, expression_t a, expression_t b) const {
        return expression_t::createTernary(at(), KIVO::nodeInlineIf, c, a, b, a.getType());
    }
    expression_t sync(expression_t channel, int32_t direction) const {
        return expression_t::createSync(at(), channel, direction);
    }
    static bool isInt(const expression_t& e) {
        type_t b = e.getType().getBase();
        return b == type_t::kindInt || b == type_t::kindBool;
    }

    InternalExpressionBuilder& builder() {
        // The builder is created once per test, on first use, with an empty System reference.
        if (!made) made = new InternalExpressionBuilder(global, indices, model, Ref<System>());
        return *made;
    }

    // A compact state over the tables as they are now: every clock >= 0 and unbounded,
    // the values given (the others 0), the locations 0.
    GlobalState* state(std::vector<int32_t> values = {}) {
        // The chunk size comes from the table sizes at the first call, and later calls reuse that
        // allocator.
        if (!allocator) {
            allocator = NewChunkAllocator::create(
                GlobalState::compactBytes(kProcesses, IntegerInfo::size(), ClockInfo::size()));
        }
        GlobalState* s = GlobalState::placeCompact(kProcesses, IntegerInfo::size(), ClockInfo::size(),
                                                   allocator->allocate());
        for (int p = 0; p < kProcesses; ++p) s->setLocation(p, 0);
        for (int v = 0; v < IntegerInfo::size(); ++v) {
            // Values are indexed by integer slot. In a test that declares i first, state({2}) sets
            // i to 2 and every other variable to 0.
            s->getVariables()[v] = v < int(values.size()) ? values[v] : 0;
        }
        UnpackedRegion* z = s->getUnpackedZone();
        // Entry (i, j) bounds clock i minus clock j. Row 0 and the diagonal get <= 0, so every
        // clock is >= 0, and every other entry is left unbounded.
        for (int i = 0; i < ClockInfo::size(); ++i)
            for (int j = 0; j < ClockInfo::size(); ++j)
                z->set(i, j, i == 0 || i == j ? kLessEqualZero : kNoBound);
        return s;
    }

    // This line number goes into every position that at() returns.
    int32_t line = 7;
    KIVO::TimedAutomataSystem model;
    IndexMap indices;
    KIVO::process_t global;
    Ref<InternalExpressionBuilder> made;
    Ref<NewChunkAllocator> allocator;
};

#endif
