#include "engine/deadlock/FormulaTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/deadlock/DiagramZones.h"
#include "model/states/NewChunkAllocator.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"
#include "tests/engine/liveness/LivenessFixture.h"

using namespace liveness;

namespace {

using Value = FormulaTree::Value;

class FormulaTreeTest : public EngineTest {
protected:
    static bool holds(const cdd& diagram, double x, double y) { return diagramHolds(diagram, x, y); }

    // not (B0 or ... or Bk-1) over boxes lo <= x < hi, lo + shift <= y < hi + shift (each
    // side strict or not as given).
    struct Box {
        int xlo, xhi, ylo, yhi;
        bool strictLow, strictHigh;
        bool holds(double x, double y) const {
            auto above = [&](double v, int c) { return strictLow ? v > c : v >= c; };
            auto below = [&](double v, int c) { return strictHigh ? v < c : v <= c; };
            return above(x, xlo) && below(x, xhi) && above(y, ylo) && below(y, yhi);
        }
        Formula formula() const {
            return both(both(lower(1, xlo, strictLow), upper(1, xhi, strictHigh)),
                        both(lower(2, ylo, strictLow), upper(2, yhi, strictHigh)));
        }
    };
    static Formula negatedUnion(const std::vector<Box>& boxes) {
        Formula u;
        for (const Box& b : boxes) u = u ? either(u, b.formula()) : b.formula();
        return u->negate();
    }
};

// What the integer atoms leave of a formula on location 0 of a one-process model: false,
// true, or open, and when open whether it is one conjunction of clock atoms. A true
// operand drops out of a conjunction, a false one out of a disjunction, so the tree sees a
// convex set where the normal form has several disjuncts.
TEST_F(FormulaTreeTest, DecidesIntegerAtomsAndFindsConvexResidues) {
    clocks(2);
    Ref<System> s = finish(fixture::system({fixture::process("P", 2, {})}));
    fixture::State st({0});
    const Formula here = at(0, 0), elsewhere = at(0, 1), x = upper(1, 3), y = lower(2, 1);
    struct Case {
        const char* name;
        Formula formula;
        Value value;
        bool convex;
        std::size_t atoms;
        std::uint64_t normalForm;
    };
    const Case cases[] = {
        {"one clock atom", x, Value::kOpen, true, 1, 1},
        {"here and x", both(here, x), Value::kOpen, true, 1, 1},
        {"elsewhere and x", both(elsewhere, x), Value::kFalse, false, 0, 1},
        {"here or x", either(here, x), Value::kTrue, false, 0, 2},
        {"elsewhere or x", either(elsewhere, x), Value::kOpen, true, 1, 2},
        {"x or y", either(x, y), Value::kOpen, false, 0, 2},
        {"x and (here or y)", both(x, either(here, y)), Value::kOpen, true, 1, 2},
        {"(elsewhere or x) and (y or elsewhere)", both(either(elsewhere, x), either(y, elsewhere)), Value::kOpen,
         true, 2, 4},
        {"here and not here", both(here, here->negate()), Value::kFalse, false, 0, 1},
        {"x and (y or (here and elsewhere))", both(x, either(y, both(here, elsewhere))), Value::kOpen, true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormulaTree tree;
        tree.build(c.formula.get(), nullptr);
        EXPECT_EQ(tree.normalFormSize(), c.normalForm);
        FormulaTree::Decision decision;
        EXPECT_EQ(tree.decide(st, decision), c.value);
        EXPECT_EQ(decision.convex, c.convex);
        EXPECT_EQ(decision.atoms.size(), c.atoms);
    }
    // Sizes saturate above the largest normal form the stages keep.
    std::vector<Box> boxes;
    for (int i = 0; i < 20; ++i) boxes.push_back({i, i + 1, i + 1, i + 2, false, true});
    FormulaTree big;
    big.build(negatedUnion(boxes).get(), nullptr);
    EXPECT_EQ(big.normalFormSize(), FormulaTree::kLargestNormalForm + 1);
    FormulaTree empty;
    empty.build(nullptr, nullptr);
    FormulaTree::Decision decision;
    EXPECT_EQ(empty.decide(st, decision), Value::kFalse);
}

// The set of a negated union within a zone, against the boxes at every point of a grid of
// quarters (every bound lies on an integer, so the grid sees each side of it and the bound
// itself): boxes along the diagonal that touch at corners, that overlap, that share a side,
// with strict and non-strict bounds, inside a zone that cuts some of them.
TEST_F(FormulaTreeTest, TheSetOfANegatedUnionMatchesPointSampling) {
    clocks(2);
    Ref<System> s = finish(fixture::system({fixture::process("P", 1, {})}));
    Ref<Allocator> allocator(NewChunkAllocator::create(s->stateSize()));
    struct Case {
        const char* name;
        std::vector<Box> boxes;
    };
    std::vector<Box> staircase, strictStaircase;
    for (int i = 0; i < 6; ++i) {
        staircase.push_back({i, i + 1, i + 1, i + 2, false, true});
        strictStaircase.push_back({i, i + 1, i, i + 1, true, false});
    }
    const Case cases[] = {
        {"boxes touching at corners, half open", staircase},
        {"boxes on the diagonal, open below, closed above", strictStaircase},
        {"overlapping boxes", {{0, 3, 0, 3, false, false}, {2, 5, 1, 4, true, true}, {1, 2, 2, 6, false, true}}},
        {"boxes sharing a side", {{0, 2, 0, 2, false, true}, {2, 4, 0, 2, false, true}, {0, 4, 2, 3, true, false}}},
        {"a box inside another", {{0, 6, 0, 6, true, true}, {2, 3, 2, 3, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Formula f = negatedUnion(c.boxes);
        FormulaTree tree;
        tree.build(f.get(), nullptr);
        fixture::State st({0});
        // The zone x - y <= 1, x <= 5.
        st.zone()->tighten(1, 2, 1, false);
        st.zone()->tighten(1, 0, 5, false);
        st.zone()->close();
        FormulaTree::Decision decision;
        ASSERT_EQ(tree.decide(st, decision), Value::kOpen);
        ASSERT_FALSE(decision.convex);
        const cdd set = tree.setIn(st, decision, *allocator);
        for (int i = 0; i <= 32; ++i)
            for (int j = 0; j <= 32; ++j) {
                const double x = i / 4.0, y = j / 4.0;
                bool expected = x - y <= 1 && x <= 5;
                for (const Box& b : c.boxes) expected = expected && !b.holds(x, y);
                EXPECT_EQ(holds(set, x, y), expected) << "x = " << x << ", y = " << y;
            }
    }
}

}  // namespace
