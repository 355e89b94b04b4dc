#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ParsedModel.h"
#include "engine/normalisation/ActiveClockReductionFilter.h"
#include "engine/normalisation/LocalNormalisationFilter.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/formulas/ClockExpr.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/states/NewChunkAllocator.h"

// The clocks an element of a clock array can denote, and the clock sets that normalisation
// and the active-clock analysis collect from them: an element with a constant index is that
// one clock, a variable index every clock its range allows.
namespace {

int integerIndex(const std::string& name) {
    for (int v = 0; v < IntegerInfo::size(); ++v)
        if (IntegerInfo::get(v).name == name) return v;
    ADD_FAILURE() << "no variable " << name;
    return 0;
}

std::string clockName(int64_t k) {
    return k >= 0 && k < ClockInfo::size() ? ClockInfo::getName(int(k)) : "#" + std::to_string(k);
}

// The clock atom of the edge's guard (one comparison with a constant).
const ClockExpr& atomOf(const Transition& t) {
    const ClockExpr* atom = dynamic_cast<const ClockExpr*>(t.getClockGuard().get());
    if (atom == nullptr) throw std::logic_error("guard is not one clock atom");
    return *atom;
}

struct Designator {
    const char* text;
    const char* first;  // the clock range's ends, by name
    const char* last;
};

// i in [0, 1], k in [1, 2], n unbounded; P1 = P(2).
const Designator kDesignators[] = {
    {"c[1]", "c[1]", "c[1]"},
    {"c[i]", "c[0]", "c[1]"},
    {"c[k]", "c[1]", "c[2]"},
    {"c[n]", "c[0]", "c[2]"},  // no range narrower than the array
    {"c[i + 1]", "c[1]", "c[2]"},
    {"c[id]", "c[2]", "c[2]"},  // a parameter: constant per process
    {"c[id - k]", "c[0]", "c[1]"},
    {"m[1][2]", "m[1][2]", "m[1][2]"},
    {"m[1][k]", "m[1][1]", "m[1][2]"},
    {"m[i][2]", "m[0][2]", "m[1][2]"},
    {"m[k - 1][i]", "m[0][0]", "m[1][1]"},
    {"m[n][0]", "m[0][0]", "m[1][0]"},
    {"l[id]", "P1.l[2]", "P1.l[2]"},
    {"l[id - k]", "P1.l[0]", "P1.l[1]"},
};

std::string designatorModel() {
    std::string text =
        "clock c[3];\n"
        "clock m[2][3];\n"
        "clock after;\n"
        "int[0,1] i;\n"
        "int[1,2] k;\n"
        "int n;\n"
        "process P(const int id) {\n"
        "  clock l[3];\n"
        "  state S; init S;\n"
        "  trans ";
    bool first = true;
    for (const Designator& d : kDesignators) {
        if (!first) text += ",\n    ";
        first = false;
        text += std::string("S -> S { guard ") + d.text + " <= 1; }";
    }
    return text + ";\n}\nP1 = P(2);\nsystem P1;\n";
}

} // namespace

// Each element's clock interval, against the clocks its code designates over every value of
// i, k and n (n from -1 to 3: every valid index and one beyond on each side). The interval
// must hold each of them (a clock it missed would be taken as never compared) and, here
// where the ranges are exact, nothing more.
TEST(ClockSets, ElementIntervalsAreTheClocksTheCodeDesignates) {
    ParsedModel m(designatorModel());
    Ref<System> system = m.build();
    const int vi = integerIndex("i"), vk = integerIndex("k"), vn = integerIndex("n");
    Ref<NewChunkAllocator> allocator = NewChunkAllocator::create(
        GlobalState::compactBytes(1, IntegerInfo::size(), ClockInfo::size()));
    GlobalState* s = GlobalState::placeCompact(1, IntegerInfo::size(), ClockInfo::size(), allocator->allocate());
    const auto& edges = system->getProcess(0)->getTransitions();
    ASSERT_EQ(edges.size(), std::size(kDesignators));
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const Designator& d = kDesignators[e];
        SCOPED_TRACE(d.text);
        const Expression& clock = *atomOf(*edges[e]).getFirst();
        std::set<int32_t> seen;
        for (int32_t i = 0; i <= 1; ++i)
            for (int32_t k = 1; k <= 2; ++k)
                for (int32_t n = -1; n <= 3; ++n) {
                    for (int v = 0; v < IntegerInfo::size(); ++v) s->getVariables()[v] = 0;
                    s->getVariables()[vi] = i;
                    s->getVariables()[vk] = k;
                    s->getVariables()[vn] = n;
                    int32_t out;
                    try {
                        const_cast<Expression&>(clock).eval(s, &out);
                    } catch (const CannotEvaluateExpression&) {
                        continue;  // an index out of its array designates nothing
                    }
                    seen.insert(out);
                }
        ASSERT_FALSE(seen.empty());
        const Expression::Bounds range = clock.getRange();
        EXPECT_EQ(range, (Expression::Bounds{*seen.begin(), *seen.rbegin()}));
        EXPECT_EQ(clockName(range.first), d.first);
        EXPECT_EQ(clockName(range.second), d.last);
    }
}

namespace {

struct InfoCase {
    const char* guard;
    std::map<std::string, int32_t> maxima;  // the clocks with a maximum, by name
    std::set<std::pair<std::string, std::string>> pairs;  // clock pairs of the differences
};

// v in [-3, 3], i in [0, 1], j in [0, 2]; P1 = P(1).
const InfoCase kInfoCases[] = {
    {"c[0] <= 5", {{"c[0]", 5}}, {}},
    {"c[2] > 4", {{"c[2]", 4}}, {}},
    {"c[0] - c[1] > v", {{"c[0]", 3}, {"c[1]", 3}}, {{"c[0]", "c[1]"}, {"c[1]", "c[0]"}}},
    {"c[0] - x < 2", {{"c[0]", 2}}, {{"c[0]", "x"}}},
    {"c[i] - c[2] > v",
     {{"c[0]", 3}, {"c[1]", 3}, {"c[2]", 3}},
     {{"c[0]", "c[2]"}, {"c[1]", "c[2]"}, {"c[2]", "c[0]"}, {"c[2]", "c[1]"}}},
    // j may be 2: c[2] - c[2] compares nothing, so no pair of a clock with itself.
    {"c[j] - c[2] > v",
     {{"c[0]", 3}, {"c[1]", 3}, {"c[2]", 3}},
     {{"c[0]", "c[2]"}, {"c[1]", "c[2]"}, {"c[2]", "c[0]"}, {"c[2]", "c[1]"}}},
    {"c[id] >= 4", {{"c[1]", 4}}, {}},
    {"l[id] - c[id] <= v", {{"P1.l[1]", 3}, {"c[1]", 3}}, {{"P1.l[1]", "c[1]"}, {"c[1]", "P1.l[1]"}}},
};

std::string infoModel(const char* guard) {
    return std::string(
               "clock c[3];\n"
               "clock x;\n"
               "int[-3,3] v;\n"
               "int[0,1] i;\n"
               "int[0,2] j;\n"
               "process P(const int id) {\n"
               "  clock l[2];\n"
               "  state S, T; init S;\n"
               "  trans S -> T { guard ") +
           guard + "; };\n}\nP1 = P(1);\nsystem P1;\n";
}

} // namespace

// The maximal constants and difference constraints collected from one guard.
TEST(ClockSets, NormalisationCollectsOnlyTheClocksAnElementDenotes) {
    for (const InfoCase& c : kInfoCases) {
        SCOPED_TRACE(c.guard);
        ParsedModel m(infoModel(c.guard));
        Ref<System> system = m.build();
        NormalisationInfo info;
        info.collect(*system);
        std::map<std::string, int32_t> maxima;
        for (std::size_t k = 1; k < info.getMaxima().size(); ++k)
            if (info.getMaxima()[k] != NormalisationInfo::kInactive) maxima[clockName(int64_t(k))] = info.getMaxima()[k];
        EXPECT_EQ(maxima, c.maxima);
        std::set<std::pair<std::string, std::string>> pairs;
        for (const DifferenceConstraints::Pair& p : info.getConstraints().getPairs())
            pairs.insert({clockName(p.i), clockName(p.j)});
        EXPECT_EQ(pairs, c.pairs);
    }
}

// A -(c[0] <= 2, c[1] := 0)-> B -(c[1] >= 1)-> C -(c[i] > 3)-> A. In A only c[0] is read
// before c[1] is reset: c[1] is inactive there (and has no local maximum), but active in B
// and C, where c[i] may read it; c[2] is compared nowhere.
TEST(ClockSets, ActiveClocksFollowElementsAndTheirResets) {
    ParsedModel m(
        "clock c[3];\n"
        "int[0,1] i;\n"
        "process P() {\n"
        "  state A, B, C; init A;\n"
        "  trans A -> B { guard c[0] <= 2; assign c[1] = 0; },\n"
        "        B -> C { guard c[1] >= 1; },\n"
        "        C -> A { guard c[i] > 3; };\n"
        "}\n"
        "P1 = P();\n"
        "system P1;\n");
    Ref<System> system = m.build();
    system->analyse();
    const auto& edges = system->getProcess(0)->getTransitions();
    EXPECT_EQ(edges[0]->getResetClocks(), std::set<int32_t>{2});
    ActiveClockReductionFilter active;
    active.setProperty("system", system.get());
    active.init();
    LocalNormalisationFilter local;
    local.setProperty("system", system.get());
    local.init();
    const bool expected[3][3] = {{true, false, false}, {true, true, false}, {true, true, false}};
    for (int location = 0; location < 3; ++location)
        for (int clock = 1; clock <= 3; ++clock) {
            SCOPED_TRACE("location " + std::to_string(location) + ", " + clockName(clock));
            EXPECT_EQ(active.isActive(0, location, clock), expected[location][clock - 1]);
            EXPECT_EQ(local.localMaximum(0, location, clock) != NormalisationInfo::kInactive,
                      expected[location][clock - 1]);
        }
    // The local maxima: c[0] reads 2 in A and 3 in C (through c[i]); c[1] 1 in B, 3 in C.
    EXPECT_EQ(local.localMaximum(0, 0, 1), 3);
    EXPECT_EQ(local.localMaximum(0, 1, 2), 3);
    EXPECT_EQ(local.localMaximum(0, 2, 2), 3);
}
