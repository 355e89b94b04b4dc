/*
 * Tests clock formulas (ClockExpr atoms, AndExpr, OrExpr and the integer adaptor) against a
 * brute-force oracle. Small helpers build formulas from Constant expressions. holds() judges a
 * formula at each point of a half-unit grid over two clocks. checkConstrain() compares those
 * answers point by point with the zones that constrain() leaves in a StateList. Random formulas
 * and their negations are run on a bounded and an unbounded start state. Further tests fix
 * negation, the comparison constructor, evaluation, pruning of disjunctions, DNF, printing, clock
 * collection, visiting order and the non-zero reset flag of ClockAssign.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/expressions/Constant.h"
#include "model/expressions/Dereference.h"
#include "model/expressions/Product.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/ClockExpr.h"
#include "model/formulas/OrExpr.h"
#include "model/formulas/TCTLExpressionAdaptor.h"
#include "model/formulas/TCTLVisitor.h"
#include "model/runtime/ClockAssign.h"
#include "model/runtime/IntegerGuard.h"
#include "tests/model/expressions/FakeState.h"
#include "tests/model/states/StateFixture.h"

namespace {

using E = Ref<Expression>;
using F = Ref<AbstractTCTLExpression>;

// Every index, bound and value here is a Constant, so evalOne can read it without a real state.
E c(int32_t v) { return E(new Constant(v)); }

// x_first - x_second <= bound (< when strict).
F atom(int first, int second, int bound, bool strict) {
    return F(new ClockExpr(c(first), c(second), c(bound), strict));
}
// Variable i == v.
F intEq(int v) { return F(new TCTLExpressionAdaptor(E(new IntegerGuard(E(new Dereference(c(0))), 4, c(v))))); }
F conj(F a, F b) { return F(new AndExpr(a, b)); }
F disj(F a, F b) { return F(new OrExpr(a, b)); }

// Evaluates against a FakeState of three zero variables, so it only suits expressions whose value
// does not depend on the state.
int32_t evalOne(const E& e) {
    FakeState s({0, 0, 0});
    int32_t v;
    e->eval(&s, &v);
    return v;
}

// Clock valuations with half-unit steps, doubled: point[k] is 2 * x_k, point[0] = 0.
using Point = std::vector<int>;

// Whether the point satisfies every bound of the (closed or not) zone.
bool contains(const UnpackedRegion* z, const Point& p) {
    int d = z->getDimension();
    for (int i = 0; i < d; ++i) {
        for (int j = 0; j < d; ++j) {
            int32_t raw = z->get(i, j);
            // An unbounded entry imposes nothing on the point.
            if (raw == kNoBound) continue;
            int diff = p[i] - p[j];
            // Bounds are doubled like the coordinates. For example, raw constant 3 means x_i - x_j
            // <= 3, so p[i] - p[j] must be <= 6: x = 3 (p = 6) passes, x = 3.5 (p = 7) fails, and
            // a strict bound also rejects 6.
            int twice = 2 * rawConstant(raw);
            if (rawIsStrict(raw) ? !(diff < twice) : !(diff <= twice)) return false;
        }
    }
    return true;
}

// The oracle: the formula's truth at a point, from its parts.
bool holds(AbstractTCTLExpression* f, const Point& p, int32_t value) {
    // Clock atoms are judged directly on the doubled coordinates. The adaptor ignores the point
    // and reads only variable 0, set to value. And and Or recurse on their sides.
    switch (f->getType()) {
        case AbstractTCTLExpression::kClock: {
            auto* a = static_cast<ClockExpr*>(f);
            int diff = p[evalOne(a->getFirst())] - p[evalOne(a->getSecond())];
            int twice = 2 * evalOne(a->getBound());
            return a->isStrict() ? diff < twice : diff <= twice;
        }
        case AbstractTCTLExpression::kAdaptor: {
            FakeState s({value, 0, 0});
            return static_cast<TCTLExpressionAdaptor*>(f)->evaluate(&s);
        }
        case AbstractTCTLExpression::kAnd: {
            auto* a = static_cast<AndExpr*>(f);
            return holds(a->getLeft().get(), p, value) && holds(a->getRight().get(), p, value);
        }
        case AbstractTCTLExpression::kOr: {
            auto* o = static_cast<OrExpr*>(f);
            return holds(o->getLeft().get(), p, value) || holds(o->getRight().get(), p, value);
        }
    }
    // Only a type outside the switch gets here, and it fails the test instead of giving an answer.
    ADD_FAILURE() << "unknown formula type";
    return false;
}

class ClockFormulaTest : public StateFixture {
protected:
    // Every point with coordinates 0, 0.5, ..., 6.
    std::vector<Point> points() const {
        // 13 x 13 = 169 points with clock 0 fixed at 0, so zones are only compared on the square
        // from 0 to 6.
        std::vector<Point> all;
        for (int x = 0; x <= 12; ++x)
            for (int y = 0; y <= 12; ++y) all.push_back({0, x, y});
        return all;
    }

    // Constrains a copy of start by f and checks that exactly the points of start where f
    // holds are covered by the result.
    void checkConstrain(const F& f, GlobalState* start, const std::string& what) {
        // constrain gets a copy, so start stays intact for the expected values below and for later
        // calls.
        AbstractTCTLExpression::StateList list{start->copyInto(allocator->allocate())};
        f->constrain(list, allocator.get());
        // The oracle's integer side uses the same variable 0 that the copied states carry.
        int32_t value = start->getVariables()[0];
        for (const Point& p : points()) {
            // A point is expected when it lies in the start zone and the formula holds there. It
            // is covered when any resulting zone contains it. The two must agree everywhere: parts
            // may overlap, but none may reach outside the formula or miss part of it.
            bool expected = contains(start->getUnpackedZone(), p) && holds(f.get(), p, value);
            bool covered = false;
            for (GlobalState* s : list) covered = covered || contains(s->getUnpackedZone(), p);
            ASSERT_EQ(covered, expected) << what << " at x=" << p[1] / 2.0 << " y=" << p[2] / 2.0;
        }
        // Each returned state must be non-empty, and each is deallocated after the check.
        for (GlobalState* s : list) {
            EXPECT_FALSE(s->getZone()->isEmpty()) << what;
            allocator->deallocate(s);
        }
    }

    F randomFormula(std::mt19937& rng, int depth) {
        // At depth 0 only leaves (cases 0 to 2) are drawn. Otherwise atoms get 2/6, integer
        // equalities 1/6, conjunctions 2/6 and disjunctions 1/6.
        std::uniform_int_distribution<int> pick(0, depth > 0 ? 5 : 2);
        switch (pick(rng)) {
            case 0:
            case 1: {
                int i = std::uniform_int_distribution<int>(0, 2)(rng);
                // Adding 1 or 2 modulo 3 keeps j different from i, so no atom compares a clock
                // with itself. For example, i = 2 with step 2 gives j = 1.
                int j = (i + std::uniform_int_distribution<int>(1, 2)(rng)) % 3;
                // Bounds from -4 to 5 lie inside the grid's differences of -6 to 6, so most atoms
                // cut the grid rather than covering or missing all of it.
                int b = std::uniform_int_distribution<int>(-4, 5)(rng);
                return atom(i, j, b, rng() & 1);
            }
            case 2: return intEq(std::uniform_int_distribution<int>(0, 2)(rng));
            case 3:
            case 4: return conj(randomFormula(rng, depth - 1), randomFormula(rng, depth - 1));
            default: return disj(randomFormula(rng, depth - 1), randomFormula(rng, depth - 1));
        }
    }
};

TEST_F(ClockFormulaTest, ConstrainKeepsExactlyThePointsWhereTheFormulaHolds) {
    // A fixed seed draws the same 300 formulas on every run.
    std::mt19937 rng(20261215);
    // box has variable 0 = 1, x1 <= 5 and x2 >= 1 (raw x0 - x2 <= -1).
    GlobalState* box = state({0, 0}, {1, 0});
    bound(box, 1, 0, 5);
    bound(box, 0, 2, -1);
    // open has no added clock bounds and variable 0 = 2, so intEq(2) holds on it and intEq(1) on
    // box.
    GlobalState* open = state({0, 0}, {2, 0});
    for (int k = 0; k < 300; ++k) {
        F f = randomFormula(rng, 3);
        std::ostringstream name;
        name << "formula " << k << " " << f;
        checkConstrain(f, box, name.str());
        checkConstrain(f, open, name.str());
        // The negation is the exact complement.
        F n = f->negate();
        // ASSERT_NE on two bools means exactly one of f and n holds. Both values 1 and 2 are
        // tried, so negated integer atoms are exercised true and false.
        for (const Point& p : points()) {
            for (int32_t v : {1, 2}) {
                ASSERT_NE(holds(f.get(), p, v), holds(n.get(), p, v)) << name.str();
            }
        }
        checkConstrain(n, box, "negated " + name.str());
        checkConstrain(n, open, "negated " + name.str());
    }
}

// Disjunctions of clock atoms: the parts left by constrain cover the formula exactly, and no
// part contains another.
TEST_F(ClockFormulaTest, DisjunctionPartsAreIncomparable) {
    std::mt19937 rng(7);
    // Builds only disjunctions of atoms. Each node stops early with chance 1/3, so shapes range
    // from a single atom to depth 3.
    std::function<F(int)> tree = [&](int depth) -> F {
        if (depth == 0 || (rng() % 3) == 0) {
            int i = std::uniform_int_distribution<int>(0, 2)(rng);
            int j = (i + std::uniform_int_distribution<int>(1, 2)(rng)) % 3;
            return atom(i, j, std::uniform_int_distribution<int>(-3, 5)(rng), rng() & 1);
        }
        return disj(tree(depth - 1), tree(depth - 1));
    };
    // Both clocks are capped at 6, matching the grid's square.
    GlobalState* start = state({0, 0}, {});
    bound(start, 1, 0, 6);
    bound(start, 2, 0, 6);
    for (int k = 0; k < 200; ++k) {
        F f = tree(3);
        checkConstrain(f, start, "disjunction " + std::to_string(k));
        // A fresh copy is constrained again because checkConstrain has already deallocated its own
        // parts.
        AbstractTCTLExpression::StateList list{start->copyInto(allocator->allocate())};
        f->constrain(list, allocator.get());
        for (GlobalState* a : list) {
            for (GlobalState* b : list) {
                if (a != b) {
                    // Each pair of distinct parts must be related as Zone::Different.
                    EXPECT_EQ(a->relation(*b), Zone::Different) << "disjunction " << k;
                }
            }
        }
        for (GlobalState* s : list) allocator->deallocate(s);
    }
}

TEST_F(ClockFormulaTest, NegationOfAnAtom) {
    // x1 - x2 <= 3 negates to x2 - x1 < -3: the clocks swap, the bound is negated and strictness
    // flips.
    F f = atom(1, 2, 3, false);
    F n = f->negate();
    auto* a = static_cast<ClockExpr*>(n.get());
    EXPECT_EQ(evalOne(a->getFirst()), 2);
    EXPECT_EQ(evalOne(a->getSecond()), 1);
    EXPECT_EQ(evalOne(a->getBound()), -3);
    EXPECT_TRUE(a->isStrict());
    // The negated bound is kept as a Product expression. Negating twice gives back x1 - x2 <= 3.
    EXPECT_NE(dynamic_cast<Product*>(a->getBound().get()), nullptr);
    F nn = n->negate();
    auto* twice = static_cast<ClockExpr*>(nn.get());
    EXPECT_EQ(evalOne(twice->getFirst()), 1);
    EXPECT_EQ(evalOne(twice->getBound()), 3);
    EXPECT_FALSE(twice->isStrict());
    // Negation turns And into Or and Or into And, while atoms and adaptors keep their type.
    EXPECT_EQ(f->negate()->getType(), AbstractTCTLExpression::kClock);
    EXPECT_EQ(conj(f, f)->negate()->getType(), AbstractTCTLExpression::kOr);
    EXPECT_EQ(disj(f, f)->negate()->getType(), AbstractTCTLExpression::kAnd);
    EXPECT_EQ(intEq(1)->negate()->getType(), AbstractTCTLExpression::kAdaptor);
}

TEST_F(ClockFormulaTest, ComparisonConstructor) {
    struct Row {
        int op;
        int first, second, bound;
        bool strict;
    } rows[] = {{1, 1, 2, 3, false}, {2, 1, 2, 3, true}, {0, 2, 1, -3, false}, {3, 2, 1, -3, true}};
    for (const Row& row : rows) {
        ClockExpr e(c(1), row.op, c(2), 3);
        EXPECT_EQ(evalOne(e.getFirst()), row.first) << row.op;
        EXPECT_EQ(evalOne(e.getSecond()), row.second) << row.op;
        EXPECT_EQ(evalOne(e.getBound()), row.bound) << row.op;
        EXPECT_EQ(e.isStrict(), row.strict) << row.op;
    }
    try {
        // Op 4 is not one of the four handled codes and must throw Bug.
        ClockExpr e(c(1), 4, c(2), 3);
        ADD_FAILURE();
    } catch (const Bug& b) {
        EXPECT_STREQ(b.what(), "Unsupported operation for clock expression");
    }
}

TEST_F(ClockFormulaTest, EvaluateAtoms) {
    GlobalState* high = state({0, 0}, {});
    bound(high, 0, 1, -5);  // x >= 5
    // x1 < 5 cannot hold once the zone forces x1 >= 5.
    EXPECT_FALSE(atom(1, 0, 5, true)->evaluate(high));
    GlobalState* low = state({0, 0}, {});
    bound(low, 1, 0, 2);
    EXPECT_TRUE(atom(1, 0, 5, true)->evaluate(low));
    // evaluate must not narrow a zone that already satisfies the atom: the bound on x1 stays 2
    // rather than becoming < 5.
    EXPECT_EQ(low->getUnpackedZone()->get(1, 0), rawBound(2, false));
    EXPECT_FALSE(low->getUnpackedZone()->isTouched());

    // A strict lower bound counts as non-strict on a bare zone.
    GlobalState* s = state({0, 0}, {});
    // x0 - x1 < -5, that is x1 > 5.
    ClockExpr lower(c(0), c(1), c(-5), true);
    EXPECT_TRUE(lower.constrainRegion(s, s->getZone()));
    EXPECT_EQ(s->getUnpackedZone()->get(0, 1), rawBound(-5, false));
    EXPECT_FALSE(s->getUnpackedZone()->isTouched());
    ClockExpr upper(c(1), c(0), c(4), true);
    // x1 < 4 conflicts with the x1 >= 5 just stored, so constrainRegion reports false.
    EXPECT_FALSE(upper.constrainRegion(s, s->getZone()));

    // Clock indices outside the table cannot be evaluated.
    GlobalState* t = state({0, 0}, {});
    EXPECT_THROW(atom(3, 0, 1, false)->evaluate(t), CannotEvaluateExpression);
    EXPECT_THROW(atom(0, -1, 1, false)->evaluate(t), CannotEvaluateExpression);
}

TEST_F(ClockFormulaTest, OrWithAnIntegerSideEvaluates) {
    // Both operand orders must give the same results.
    for (bool integerLeft : {true, false}) {
        F x3 = atom(1, 0, 3, true);
        F f = integerLeft ? disj(intEq(2), x3) : disj(x3, intEq(2));
        GlobalState* yes = state({0, 0}, {2, 0});
        EXPECT_TRUE(f->evaluate(yes));
        EXPECT_EQ(yes->getUnpackedZone()->get(1, 0), kNoBound);  // zone untouched
        GlobalState* no = state({0, 0}, {1, 0});
        EXPECT_TRUE(f->evaluate(no));
        // With variable 0 = 1 the integer side fails, so the clock side is applied and x1 < 3 is
        // written into the zone.
        EXPECT_EQ(no->getUnpackedZone()->get(1, 0), rawBound(3, true));
        GlobalState* neither = state({0, 0}, {1, 0});
        bound(neither, 0, 1, -4);
        // x1 >= 4 rules out x1 < 3, and the integer side fails as well.
        EXPECT_FALSE(f->evaluate(neither));
    }
    GlobalState* s = state({0, 0}, {1, 0});
    EXPECT_TRUE(disj(intEq(3), intEq(1))->evaluate(s));
    EXPECT_FALSE(disj(intEq(3), intEq(2))->evaluate(s));
    try {
        // Here both sides involve a clock atom, and evaluate throws Bug instead of returning an
        // answer.
        disj(atom(1, 0, 3, false), conj(intEq(1), atom(2, 0, 1, false)))->evaluate(s);
        ADD_FAILURE();
    } catch (const Bug& b) {
        EXPECT_STREQ(b.what(), "Calling OrExpr::evaluate() is unsafe");
    }
}

TEST_F(ClockFormulaTest, OrConstrainDropsContainedParts) {
    GlobalState* s = state({0, 0}, {});
    bound(s, 1, 0, 10);
    for (bool smallFirst : {true, false}) {
        F small = atom(1, 0, 3, false), large = atom(1, 0, 5, false);
        F f = smallFirst ? disj(small, large) : disj(large, small);
        AbstractTCTLExpression::StateList list{s->copyInto(allocator->allocate())};
        f->constrain(list, allocator.get());
        // x1 <= 3 lies inside x1 <= 5, so in either order only the larger part is left.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front()->getUnpackedZone()->get(1, 0), rawBound(5, false));
        allocator->deallocate(list.front());
    }
    // Two input states: parts of one are never compared with parts of the other.
    GlobalState* a = s->copyInto(allocator->allocate());
    GlobalState* b = s->copyInto(allocator->allocate());
    a->recordIndex = 1;
    b->recordIndex = 2;
    AbstractTCTLExpression::StateList list{a, b};
    disj(atom(1, 0, 3, false), atom(2, 0, 3, false))->constrain(list, allocator.get());
    // Each of the two inputs splits into x1 <= 3 and x2 <= 3, giving 2 x 2 = 4 states. This holds
    // even though the inputs are identical copies.
    ASSERT_EQ(list.size(), 4u);
    for (GlobalState* t : list) allocator->deallocate(t);
    // A side that holds nowhere leaves the other's parts.
    GlobalState* high = s->copyInto(allocator->allocate());
    bound(high, 0, 1, -4);
    AbstractTCTLExpression::StateList one{high};
    // With x1 >= 4 neither x1 <= 3 nor x1 <= 1 can hold, so no part remains.
    disj(atom(1, 0, 3, false), atom(1, 0, 1, false))->constrain(one, allocator.get());
    EXPECT_TRUE(one.empty());
}

TEST_F(ClockFormulaTest, DisjunctiveNormalForm) {
    F a = atom(1, 0, 1, false), b = atom(1, 0, 2, false), cc = atom(2, 0, 1, false),
      d = intEq(1);
    AbstractTCTLExpression::DNF dnf;
    // (a or b) and (cc or d) distributes into four clauses, with the left choice outermost: a/cc,
    // a/d, b/cc, b/d. Each clause holds the original subformulas, checked by pointer.
    conj(disj(a, b), disj(cc, d))->toDNF(dnf);
    std::vector<std::vector<AbstractTCTLExpression*>> expected = {
        {a.get(), cc.get()}, {a.get(), d.get()}, {b.get(), cc.get()}, {b.get(), d.get()}};
    ASSERT_EQ(dnf.size(), expected.size());
    for (std::size_t k = 0; k < dnf.size(); ++k) {
        ASSERT_EQ(dnf[k].size(), 2u);
        EXPECT_EQ(dnf[k][0].get(), expected[k][0]);
        EXPECT_EQ(dnf[k][1].get(), expected[k][1]);
    }
    AbstractTCTLExpression::DNF single;
    // A lone atom becomes one clause holding just itself.
    a->toDNF(single);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0][0].get(), a.get());
}

TEST_F(ClockFormulaTest, PrintShowsOnlyTheConnectives) {
    std::ostringstream out;
    // Only connectives are printed; atoms and adaptors add nothing, and a null Ref prints (NULL).
    out << conj(atom(1, 0, 1, false), disj(intEq(1), F())) << " " << F();
    EXPECT_EQ(out.str(), "( and ( or (NULL))) (NULL)");
}

TEST_F(ClockFormulaTest, CollectClocks) {
    std::set<int32_t> clocks;
    atom(1, 2, 3, false)->collectClocks(clocks);
    EXPECT_EQ(clocks, (std::set<int32_t>{1, 2}));
    clocks.clear();
    // The integer side adds no clocks, and the atom adds both 2 and 0.
    conj(intEq(1), atom(2, 0, 3, false))->collectClocks(clocks);
    EXPECT_EQ(clocks, (std::set<int32_t>{0, 2}));
    clocks.clear();
    intEq(2)->collectClocks(clocks);
    EXPECT_TRUE(clocks.empty());
}

TEST_F(ClockFormulaTest, VisitOrder) {
    struct Log : TCTLVisitor {
        void visitClockExpr(ClockExpr*) override { text += "c "; }
        void visitAndExpr(AndExpr*) override { text += "and "; }
        void visitOrExpr(OrExpr*) override { text += "or "; }
        void visitTCTLExpressionAdaptor(TCTLExpressionAdaptor*) override { text += "i "; }
        std::string text;
    } log;
    conj(disj(atom(1, 0, 1, false), intEq(1)), atom(2, 0, 1, false))->accept(&log);
    // Children are visited left to right before their connective.
    EXPECT_EQ(log.text, "c i or c and ");
}

// A value expression of a given range.
class RangeProbe : public Expression {
public:
    // eval yields lo but getRange reports [lo, hi], so ClockAssign's flag can be driven by the
    // range alone.
    RangeProbe(int32_t lo, int32_t hi) : lo(lo), hi(hi) {}
    void accept(ExpressionVisitor*) override {}
    void eval(PublicState*, int32_t* out) override { *out = lo; }
    bool isSimple() const override { return true; }
    Bounds getRange() const override { return {lo, hi}; }
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}
    int32_t lo, hi;
};

// The flag marks a reset that may set a clock to 1 or more: the upper end of the value's
// range decides, exactly at 1.
TEST_F(ClockFormulaTest, TheNonZeroResetThresholdIsOne) {
    struct Row {
        int32_t lo, hi;
        bool flag;
    };
    for (const Row& row : std::vector<Row>{{0, 0, false}, {1, 1, true}, {-1, -1, false}, {-5, 0, false},
                                           {-5, 1, true}, {0, 2, true}}) {
        // The flag is static and stays raised, so it is cleared before each row and after the loop
        // to keep it from reaching other tests.
        ClockAssign::clearNonZeroReset();
        E ranged(new ClockAssign(c(1), E(new RangeProbe(row.lo, row.hi))));
        EXPECT_EQ(ClockAssign::hasNonZeroReset(), row.flag) << "[" << row.lo << "," << row.hi << "]";
        // The constructor taking a plain value is only checked when the range is a single value.
        if (row.lo != row.hi) continue;
        ClockAssign::clearNonZeroReset();
        E constant(new ClockAssign(c(1), row.lo));
        EXPECT_EQ(ClockAssign::hasNonZeroReset(), row.flag) << row.lo;
    }
    ClockAssign::clearNonZeroReset();
}

TEST_F(ClockFormulaTest, ClockAssignResetsAndRaisesTheFlag) {
    ClockAssign::clearNonZeroReset();
    E zero(new ClockAssign(c(1), 0));
    EXPECT_FALSE(ClockAssign::hasNonZeroReset());
    E negative(new ClockAssign(c(1), E(new Constant(-3))));
    EXPECT_FALSE(ClockAssign::hasNonZeroReset());
    E two(new ClockAssign(c(2), 2));
    EXPECT_TRUE(ClockAssign::hasNonZeroReset());
    // A later zero reset does not lower a flag already raised.
    E(new ClockAssign(c(1), 0));
    EXPECT_TRUE(ClockAssign::hasNonZeroReset());
    ClockAssign::clearNonZeroReset();
    E ranged(new ClockAssign(c(1), E(new Dereference(c(0)))));  // i in [0, 5]
    EXPECT_TRUE(ClockAssign::hasNonZeroReset());
    ClockAssign::clearNonZeroReset();

    GlobalState* s = state({0, 0}, {});
    int32_t out = -7;
    // eval resets clock 2 to 2 in the zone (x2 <= 2 and x2 >= 2) and leaves out unchanged.
    two->eval(s, &out);
    EXPECT_EQ(out, -7);
    EXPECT_EQ(s->getUnpackedZone()->get(2, 0), rawBound(2, false));
    EXPECT_EQ(s->getUnpackedZone()->get(0, 2), rawBound(-2, false));
    // The assignment reports range [0, 0], size 1 and is not simple.
    EXPECT_EQ(two->getRange(), Expression::Bounds(0, 0));
    EXPECT_EQ(two->getSize(), 1);
    EXPECT_FALSE(two->isSimple());
}

}  // namespace
