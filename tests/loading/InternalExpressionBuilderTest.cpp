#include "loading/InternalExpressionBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "LoadingFixture.h"
#include "loading/ExpressionInterpreter.h"
#include "loading/GuardSplit.h"
#include "loading/SharedConstants.h"
#include "engine/deadlock/CDDDeadlockExpr.h"
#include "model/formulas/AndExpr.h"
#include "model/base/Bug.h"
#include "model/formulas/ClockExpr.h"
#include "model/expressions/Constant.h"
#include "model/formulas/OrExpr.h"
#include "model/zones/Region.h"
#include "model/base/RuntimeError.h"
#include "model/formulas/TCTLExpressionAdaptor.h"

namespace {

using namespace KIVO;
using I = ExpressionInterpreter;

class InternalExpressionBuilderTest : public LoadingFixture {
public:
    void SetUp() override {
        LoadingFixture::SetUp();
        i = intVar("i", 0, 10);
        j = intVar("j", -5, 5);
        x = clock("x");
        y = clock("y");
    }

    int32_t value(const Ref<Expression>& e) {
        int32_t out;
        e->eval(state(), &out);
        return out;
    }
    template <class T>
    T* as(const Ref<AbstractTCTLExpression>& f) {
        T* t = dynamic_cast<T*>(f.get());
        EXPECT_NE(t, nullptr);
        return t;
    }
    // first - second < bound (strict) or <= bound, with the clocks and the bound evaluated.
    std::string atom(const Ref<AbstractTCTLExpression>& f) {
        ClockExpr* c = as<ClockExpr>(f);
        if (c == nullptr) return "(not an atom)";
        return std::to_string(value(c->getFirst())) + " - " + std::to_string(value(c->getSecond())) +
               (c->isStrict() ? " < " : " <= ") + std::to_string(value(c->getBound()));
    }

    symbol_t i, j, x, y;
};

TEST_F(InternalExpressionBuilderTest, LiteralsAndIntegerExpressions) {
    EXPECT_EQ(builder().buildExpression(num(0)).get(), sharedFalse.get());
    EXPECT_EQ(builder().buildExpression(num(1)).get(), sharedTrue.get());
    Ref<Expression> seven = builder().buildExpression(num(7));
    ASSERT_NE(dynamic_cast<Constant*>(seven.get()), nullptr);
    EXPECT_EQ(value(seven), 7);

    Ref<Expression> sum = builder().buildExpression(bin(opAdd, id(i), num(1)));
    ASSERT_NE(dynamic_cast<I*>(sum.get()), nullptr);
    EXPECT_EQ(sum->getRange(), (Expression::Bounds{1, 11}));

    // Updates: integer-valued ones by value, the others (clock resets) by effect.
    Ref<Expression> held = builder().buildUpdate(assign(opAssign, id(i), num(4)));
    auto* update = dynamic_cast<I*>(held.get());
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->getCode().back(), I::LOAD);
    Ref<Expression> heldReset = builder().buildUpdate(assign(opAssign, id(x), num(0)));
    auto* reset = dynamic_cast<I*>(heldReset.get());
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->getCode(), (std::vector<int32_t>{I::CALL, 0}));
}

TEST_F(InternalExpressionBuilderTest, FormulasOfClockAndIntegerConditions) {
    // An integer condition is an adaptor.
    Ref<AbstractTCTLExpression> condition = builder().buildFormula(cmp(opEqual, id(i), num(2)));
    auto* adaptor = as<TCTLExpressionAdaptor>(condition);
    ASSERT_NE(adaptor, nullptr);
    EXPECT_NE(dynamic_cast<I*>(adaptor->getExpression().get()), nullptr);

    EXPECT_EQ(atom(builder().buildFormula(cmp(opLess, id(x), num(3)))), "1 - 0 < 3");
    EXPECT_EQ(atom(builder().buildFormula(cmp(opLessEqual, id(x), id(y)))), "1 - 2 <= 0");
    Ref<AbstractTCTLExpression> lower = builder().buildFormula(cmp(opGreaterEqual, id(x), num(5)));
    EXPECT_EQ(atom(lower), "0 - 1 <= -5");
    EXPECT_EQ(as<ClockExpr>(lower)->getFirst().get(), sharedFalse.get());
    EXPECT_EQ(atom(builder().buildFormula(cmp(opGreater, id(x), num(5)))), "0 - 1 < -5");
    EXPECT_EQ(atom(builder().buildFormula(cmp(opLess, num(3), id(x)))), "0 - 1 < -3");
    expression_t shifted = bin(opAdd, id(x), id(i), type_t::kindGuard);
    EXPECT_EQ(atom(builder().buildFormula(cmp(opLessEqual, shifted, bin(opAdd, id(y), num(4), type_t::kindGuard)))),
              "1 - 2 <= 4");  // i is 0 in the state: x - y <= 4 - i
    EXPECT_EQ(atom(builder().buildFormula(un(opNot, cmp(opLess, id(x), num(3)), type_t::kindGuard))),
              "0 - 1 <= -3");

    Ref<AbstractTCTLExpression> equal = builder().buildFormula(cmp(opEqual, id(x), num(2)));
    AndExpr* both = as<AndExpr>(equal);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(atom(both->getLeft()), "1 - 0 <= 2");
    EXPECT_EQ(atom(both->getRight()), "0 - 1 <= -2");
    Ref<AbstractTCTLExpression> unequal = builder().buildFormula(cmp(opNotEqual, id(x), num(5)));
    OrExpr* either = as<OrExpr>(unequal);
    ASSERT_NE(either, nullptr);
    EXPECT_EQ(atom(either->getLeft()), "1 - 0 < 5");
    EXPECT_EQ(atom(either->getRight()), "0 - 1 < -5");

    Ref<AbstractTCTLExpression> disjunction = builder().buildFormula(
        bin(opOr, cmp(opLess, id(x), num(3)), cmp(opEqual, id(i), num(2)), type_t::kindGuard));
    OrExpr* mixed = as<OrExpr>(disjunction);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(atom(mixed->getLeft()), "1 - 0 < 3");
    EXPECT_NE(dynamic_cast<TCTLExpressionAdaptor*>(mixed->getRight().get()), nullptr);

    // The deadlock atom and its negation.
    Ref<AbstractTCTLExpression> deadlock = builder().buildFormula(expression_t::createDeadlock(at()));
    EXPECT_NE(dynamic_cast<CDDDeadlockExpr*>(deadlock.get()), nullptr);
    Ref<AbstractTCTLExpression> live = builder().buildFormula(
        un(opNot, expression_t::createDeadlock(at()), type_t::kindConstraint));
    EXPECT_EQ(live->getType(), deadlock->negate()->getType());

    try {
        builder().buildFormula(bin(opAdd, id(x), num(1), type_t::kindGuard));
        ADD_FAILURE();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Operation 0 not supported.");
    }
    try {
        builder().makeClockExpr(bin(opAdd, id(x), num(1), type_t::kindGuard));
        ADD_FAILURE();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Cannot normalise constraint of this kind");
    }
}

// The raw bound of an atom is formed at run time and saturates, so a bound that it cannot
// hold (its magnitude above 2^30 - 2, itself or negated) is refused when the formula is
// built: written, computed, or read from a variable whose range reaches beyond.
TEST_F(InternalExpressionBuilderTest, ClockBoundsARawBoundCannotHoldAreRefused) {
    const int32_t big = (1 << 30) - 2;
    symbol_t wide = intVar("wide", 0, big + 1);
    symbol_t fits = intVar("fits", -big, big);
    const int32_t kinds[] = {opLess, opLessEqual, opEqual, opNotEqual, opGreaterEqual, opGreater};
    struct Bound {
        const char* what;
        expression_t c;
        bool refused;
    };
    const std::vector<Bound> bounds = {
        {"largest", num(big), false},
        {"largest + 1", num(big + 1), true},
        {"-largest", num(-big), false},
        {"-largest - 1", num(-big - 1), true},
        {"largest - 1 + 2", bin(opAdd, num(big - 1), num(2)), true},
        {"wide", id(wide), true},
        {"fits", id(fits), false},
    };
    for (int32_t kind : kinds) {
        for (const Bound& b : bounds) {
            expression_t e = cmp(kind, id(x), b.c);
            if (b.refused) {
                EXPECT_THROW(builder().buildFormula(e), RuntimeError) << kind << " " << b.what;
            } else {
                EXPECT_NO_THROW(builder().buildFormula(e)) << kind << " " << b.what;
            }
        }
    }
    // A difference whose constant moves past the limit: x - 1 <= largest is x <= largest + 1.
    EXPECT_THROW(builder().buildFormula(cmp(opLessEqual, bin(opSubtract, id(x), num(1), type_t::kindGuard), num(big))),
                 RuntimeError);
    // At the limit the atom and its negation stay finite bounds.
    GlobalState* s = state();
    Ref<AbstractTCTLExpression> atMost = builder().buildFormula(cmp(opLessEqual, id(x), num(big)));
    ASSERT_TRUE(atMost->evaluate(s));
    EXPECT_EQ(s->getUnpackedZone()->get(1, 0), rawBound(big, false));
    EXPECT_NE(s->getUnpackedZone()->get(1, 0), kNoBound);
    GlobalState* t = state();
    ASSERT_TRUE(atMost->negate()->evaluate(t));
    EXPECT_EQ(t->getUnpackedZone()->get(0, 1), rawBound(-big, true));
    EXPECT_EQ(t->getUnpackedZone()->get(1, 0), kNoBound);
}

// Clock comparisons as formulas, evaluated on box zones, against a search for a point of
// the box (on a quarter grid, fine enough for unit-spaced integer constraints over two clocks)
// where the comparison holds.
TEST_F(InternalExpressionBuilderTest, ClockFormulasAgreeWithPointSampling) {
    std::mt19937 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    struct Term {
        int clock;  // 0 none, 1 x, 2 y
        int32_t k;
    };
    auto make = [&](Term t) {
        expression_t k = num(t.k);
        if (t.clock == 0) return k;
        expression_t c = id(t.clock == 1 ? x : y);
        return t.k == 0 ? c : bin(opAdd, c, k, type_t::kindGuard);
    };
    const int32_t kinds[] = {opLess, opLessEqual, opEqual, opGreaterEqual, opGreater};
    int satisfied = 0;
    for (int round = 0; round < 400; ++round) {
        Term l{pick(3), pick(5) - 1}, r{pick(3), pick(5) - 1};
        if (l.clock == r.clock) r.clock = 0;
        if (l.clock == 0 && r.clock == 0) l.clock = 1;
        int32_t kind = kinds[pick(5)];
        expression_t e = cmp(kind, make(l), make(r));
        int32_t box[4] = {pick(5), 0, pick(5), 0};  // lower x, upper x, lower y, upper y
        box[1] = box[0] + pick(3);
        box[3] = box[2] + pick(3);

        bool expected = false;
        for (int qx = 4 * box[0]; qx <= 4 * box[1]; ++qx) {
            for (int qy = 4 * box[2]; qy <= 4 * box[3]; ++qy) {
                auto at = [&](Term t) { return (t.clock == 1 ? qx : t.clock == 2 ? qy : 0) + 4 * t.k; };
                int64_t a = at(l), b = at(r);
                bool holds = kind == opLess ? a < b : kind == opLessEqual ? a <= b : kind == opEqual ? a == b
                             : kind == opGreaterEqual ? a >= b : a > b;
                expected = expected || holds;
            }
        }
        GlobalState* s = state();
        Region* z = s->getZone();
        z->tighten(0, 1, -box[0], false);
        z->tighten(1, 0, box[1], false);
        z->tighten(0, 2, -box[2], false);
        z->tighten(2, 0, box[3], false);
        z->close();
        bool got = builder().buildFormula(e)->evaluate(s) && !s->getZone()->isEmpty();
        if (got) s->getZone()->close();
        got = got && !s->getZone()->isEmpty();
        ASSERT_EQ(got, expected) << e.toString() << " on x in [" << box[0] << ", " << box[1] << "], y in ["
                                 << box[2] << ", " << box[3] << "]";
        satisfied += expected;
    }
    EXPECT_GT(satisfied, 50);
    EXPECT_LT(satisfied, 350);
}

TEST_F(InternalExpressionBuilderTest, GuardsSplitIntoIntegerAndClockParts) {
    expression_t clockPart, integerPart;
    expression_t xLess = cmp(opLess, id(x), num(3));
    expression_t iIs = cmp(opEqual, id(i), num(2));
    expression_t jPositive = cmp(opGreater, id(j), num(0));
    expression_t yAtMost = cmp(opLessEqual, id(y), num(4));

    splitGuard(bin(opAnd, xLess, iIs, type_t::kindGuard), integerPart, clockPart);
    EXPECT_EQ(integerPart, iIs);
    EXPECT_EQ(clockPart, xLess);

    expression_t nested = bin(opAnd, bin(opAnd, iIs, xLess, type_t::kindGuard),
                              bin(opAnd, jPositive, yAtMost, type_t::kindGuard), type_t::kindGuard);
    splitGuard(nested, integerPart, clockPart);
    EXPECT_EQ(integerPart.toString(), "i == 2 && j > 0");
    EXPECT_EQ(clockPart.toString(), "x < 3 && y <= 4");
    EXPECT_EQ(integerPart.getKind(), opAnd);
    EXPECT_EQ(integerPart.getType(), type_t::kindUnknown);

    // An integer conjunction stays whole; a disjunction is not split.
    expression_t integers = bin(opAnd, iIs, jPositive, type_t::kindBool);
    splitGuard(integers, integerPart, clockPart);
    EXPECT_EQ(integerPart, integers);
    EXPECT_TRUE(clockPart.empty());
    expression_t mixed = bin(opOr, xLess, iIs, type_t::kindGuard);
    splitGuard(mixed, integerPart, clockPart);
    EXPECT_TRUE(integerPart.empty());
    EXPECT_EQ(clockPart, mixed);

    // Empty parts become the literal 1: the integer guard sharedTrue, the clock guard an
    // adaptor over it. The parts run on the state: i == 2 fails, x < 3 holds.
    splitGuard(xLess, integerPart, clockPart);
    EXPECT_TRUE(integerPart.empty());
    Ref<Expression> integerGuard = builder().buildExpression(integerPart.empty() ? num(1) : integerPart);
    EXPECT_EQ(integerGuard.get(), sharedTrue.get());
    splitGuard(iIs, integerPart, clockPart);
    Ref<AbstractTCTLExpression> clockGuard = builder().buildFormula(clockPart.empty() ? num(1) : clockPart);
    auto* always = as<TCTLExpressionAdaptor>(clockGuard);
    ASSERT_NE(always, nullptr);
    EXPECT_EQ(always->getExpression().get(), sharedTrue.get());

    splitGuard(bin(opAnd, xLess, iIs, type_t::kindGuard), integerPart, clockPart);
    GlobalState* s = state({2});
    EXPECT_EQ(value(builder().buildExpression(integerPart)), 0);  // value() runs on a fresh state, i = 0
    int32_t out;
    builder().buildExpression(integerPart)->eval(s, &out);
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(builder().buildFormula(clockPart)->evaluate(s));
}

// The normalisation splits zones at every value a difference bound can take; a bound over
// variables of small domains gets its values, found by evaluating the compiled bound over
// every combination of them, so that j * 1024 over int[0,1] splits at 0 and 1024, not at
// every integer of [0, 1024]. Whatever reads more than variables at fixed places, or fails
// on one combination, or has too many, keeps its range (no values). The oracle evaluates
// each row's formula over the domains by hand.
TEST_F(InternalExpressionBuilderTest, DifferenceBoundsOverSmallDomainsCarryTheirValues) {
    symbol_t b = boolVar("b");
    symbol_t wide = intVar("wide", 0, 100000);
    symbol_t a = intArray("a", 3, 0, 4);
    symbol_t n = constant("N", 1024);
    using Values = std::vector<int32_t>;
    // Values over i in [0, 10], j in [-5, 5], b in [0, 1].
    auto over = [](std::function<int32_t(int32_t, int32_t, int32_t)> f) {
        std::set<int32_t> seen;
        for (int32_t vi = 0; vi <= 10; ++vi)
            for (int32_t vj = -5; vj <= 5; ++vj)
                for (int32_t vb = 0; vb <= 1; ++vb) seen.insert(f(vi, vj, vb));
        return Values(seen.begin(), seen.end());
    };
    struct Row {
        const char* what;
        expression_t bound;
        Values values;
    };
    const std::vector<Row> rows = {
        {"j * N", bin(opMultiply, id(j), id(n)), over([](int32_t, int32_t vj, int32_t) { return vj * 1024; })},
        {"i + 16 * j", bin(opAdd, id(i), bin(opMultiply, num(16), id(j))),
         over([](int32_t vi, int32_t vj, int32_t) { return vi + 16 * vj; })},
        {"b ? 100 : i", ite(id(b), num(100), id(i)), over([](int32_t vi, int32_t, int32_t vb) { return vb ? 100 : vi; })},
        {"min(i, 3) * -7", bin(opMultiply, bin(opMinimum, id(i), num(3)), num(-7)),
         over([](int32_t vi, int32_t, int32_t) { return std::min(vi, 3) * -7; })},
        {"i * i", bin(opMultiply, id(i), id(i)), over([](int32_t vi, int32_t, int32_t) { return vi * vi; })},
        // Read at a computed place: the range.
        {"a[i % 3]", index(id(a), bin(opModulo, id(i), num(3))), {}},
        // Fails where j is 0: the range.
        {"100 / j", bin(opDivide, num(100), id(j)), {}},
        // 100001 combinations: the range.
        {"wide * 2", bin(opMultiply, id(wide), num(2)), {}},
        {"i * 2 + wide", bin(opAdd, bin(opMultiply, id(i), num(2)), id(wide)), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // x - y <= c, x - y == c (c and its negation), x - y > c (the negation alone).
        const expression_t difference = bin(opSubtract, id(x), id(y), type_t::kindGuard);
        Ref<AbstractTCTLExpression> formulas[3] = {
            builder().buildFormula(cmp(opLessEqual, difference, row.bound)),
            builder().buildFormula(cmp(opEqual, difference, row.bound)),
            builder().buildFormula(cmp(opGreater, difference, row.bound)),
        };
        ClockExpr* atMost = as<ClockExpr>(formulas[0]);
        ASSERT_NE(atMost, nullptr);
        EXPECT_EQ(atMost->getBoundValues(), row.values);
        Values negated;
        for (auto v = row.values.rbegin(); v != row.values.rend(); ++v) negated.push_back(-*v);
        AndExpr* equal = as<AndExpr>(formulas[1]);
        ASSERT_NE(equal, nullptr);
        ClockExpr* left = as<ClockExpr>(equal->getLeft());
        ClockExpr* right = as<ClockExpr>(equal->getRight());
        ASSERT_TRUE(left != nullptr && right != nullptr);
        EXPECT_EQ(left->getBoundValues(), row.values);
        EXPECT_EQ(right->getBoundValues(), negated);
        ClockExpr* above = as<ClockExpr>(formulas[2]);
        ASSERT_NE(above, nullptr);
        EXPECT_EQ(above->getBoundValues(), negated);
        // Negating the formula negates the values with the bound.
        Ref<AbstractTCTLExpression> negation = atMost->negate();
        ClockExpr* flipped = as<ClockExpr>(negation);
        ASSERT_NE(flipped, nullptr);
        EXPECT_EQ(flipped->getBoundValues(), negated);
    }
}

}  // namespace
