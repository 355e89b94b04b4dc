#include "engine/liveness/LivenessChecker.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "LivenessFixture.h"
#include "engine/liveness/LoopDetector.h"
#include "engine/liveness/RestrictedDelayFilter.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "engine/pw/PWListFactory.h"
#include "engine/sinks/ResultSinks.h"
#include "engine/trace/MemoryTraceStore.h"
#include "model/expressions/CommaExpression.h"
#include "model/expressions/Constant.h"
#include "model/states/NewChunkAllocator.h"
#include "model/zones/RawBound.h"

using namespace liveness;
using fixture::edge;
using fixture::process;
using fixture::sync;

namespace {

class LivenessCheckerTest : public EngineTest {
protected:
    void TearDown() override {
        if (start) start->destroy();
        start = nullptr;
        checker = Ref<LivenessChecker>();
        EngineTest::TearDown();
    }

    // Runs E[] phi from the initial state of s; every witness is recorded, the first stops
    // the search.
    const std::vector<Witness>& run(Ref<System> s, Formula phi) {
        system = s;
        store = new MemoryTraceStore();
        root = store->add(nullptr, -1);
        start = s->initialState();
        start->recordIndex = root;
        checker = createLivenessChecker(16384, createPWList(), registry());
        checker->getLoopDetector()->setPassLimit(passLimit);
        sink.checker = checker.get();
        checker->connect(&sink);
        checker->setProperty("system", s.get());
        checker->setProperty("traceStore", store.get());
        checker->setProperty("expression", phi.get());
        checker->init();
        checker->put(start);
        checker->finish();
        return sink.witnesses;
    }

    // The same with the system's own normalisation stage for the model and phi.
    const std::vector<Witness>& runNormalised(Ref<System> s, Formula phi) {
        NormalisationInfo queryInfo;
        queryInfo.collect(*phi);
        NormalisationInfo info;
        info.collect(*s);
        info.collect(*phi);
        FilterConfiguration normalising;
        normalising.chooseNormalisation(info);
        system = s;
        store = new MemoryTraceStore();
        root = store->add(nullptr, -1);
        start = s->initialState();
        start->recordIndex = root;
        checker = createLivenessChecker(16384, createPWList(), &normalising);
        checker->getLoopDetector()->setPassLimit(passLimit);
        sink.checker = checker.get();
        checker->connect(&sink);
        checker->setProperty("system", s.get());
        checker->setProperty("traceStore", store.get());
        checker->setProperty("normalisation_info", &info);
        checker->setProperty("expression_info", &queryInfo);
        checker->setProperty("expression", phi.get());
        checker->init();
        checker->put(start);
        checker->finish();
        return sink.witnesses;
    }

    // Record index of the successor reached from root by the one transition t.
    static int afterRoot() { return 1; }

    Ref<System> system;
    Ref<MemoryTraceStore> store;
    Ref<LivenessChecker> checker;
    RecordingSink sink;
    GlobalState* start = nullptr;
    int root = -1;
    int passLimit = 0;  // the loop detector's, when set
};

// A location without invariant and edges can delay for ever (and is deadlocked too, which
// the deadlock detector reports after it); committed or urgent it can only deadlock.
TEST_F(LivenessCheckerTest, StayingForEverInOneLocation) {
    struct Case {
        const char* name;
        bool committed, urgent;
        size_t witnesses;
    };
    for (const Case& c : {Case{"normal", false, false, 2}, Case{"committed", true, false, 1},
                          Case{"urgent", false, true, 1}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        clocks(1);
        Ref<System> s = finish(fixture::system({process("P", 1, {}, 0, c.committed ? std::set<int>{0} : std::set<int>{},
                                                        c.urgent ? std::set<int>{0} : std::set<int>{})}));
        const auto& w = run(s, truth());
        ASSERT_EQ(w.size(), c.witnesses);
        for (const Witness& x : w) EXPECT_EQ(x, Witness(root, root));
        TearDown();
        sink.witnesses.clear();
    }
}

// x <= 5 with the exit x >= 3: every run leaves (A<> holds); with x >= 7 the location
// deadlocks.
TEST_F(LivenessCheckerTest, InvariantWithExit) {
    for (int guard : {3, 7}) {
        SCOPED_TRACE(guard);
        SetUp();
        clocks(1);
        Ref<Process> p = process("P", 2, {edge(0, 1, sync(0), constant(1), lower(1, guard))});
        p->getControlState(0)->setInvariant(upper(1, 5), "x<=5");
        const auto& w = run(finish(fixture::system({p})), at(0, 0));
        if (guard == 3) {
            EXPECT_TRUE(w.empty());
            EXPECT_TRUE(checker->getPath()->empty());
        } else {
            ASSERT_EQ(w.size(), 1u);
            EXPECT_EQ(w[0], Witness(root, root));
        }
        TearDown();
        sink.witnesses.clear();
    }
}

// A finished state covers a later start with the same zone, which is then not expanded;
// setting "expression" again empties the passed list. Records of the trace store show
// what was expanded: the one successor (into L1, outside phi) takes three words.
TEST_F(LivenessCheckerTest, PassedListPrunesUntilANewQuery) {
    clocks(1);
    Ref<Process> p = process("P", 2, {edge(0, 1, sync(0), constant(1), lower(1, 3))});
    p->getControlState(0)->setInvariant(upper(1, 5), "x<=5");
    EXPECT_TRUE(run(finish(fixture::system({p})), at(0, 0)).empty());
    EXPECT_EQ(store->add(nullptr, -1), root + 4);
    checker->put(start);
    EXPECT_EQ(store->add(nullptr, -1), root + 5);
    Formula again = at(0, 0);
    checker->setProperty("expression", again.get());
    checker->init();
    checker->put(start);
    EXPECT_EQ(store->add(nullptr, -1), root + 9);
    EXPECT_TRUE(sink.witnesses.empty());
}

// x >= 1, x := 0 under x <= 2: the successor has the start's zone again, so the backward
// fixpoint decides, and it is stable.
TEST_F(LivenessCheckerTest, ZenoFreeCycle) {
    clocks(1);
    Ref<Process> p = process("P", 1, {edge(0, 0, sync(0), constant(1), lower(1, 1), resetClock(1))});
    p->getControlState(0)->setInvariant(upper(1, 2), "x<=2");
    const auto& w = run(finish(fixture::system({p})), truth());
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], Witness(root, afterRoot()));
}

// Resetting x2 on a self-loop from the diagonal x1 == x2 <= 5 gives a zone that strictly
// contains the start's: the cycle closes without the fixpoint. Without the reset the zone
// is the start's again and the fixpoint finds it stable.
TEST_F(LivenessCheckerTest, LargerOrEqualSuccessorClosesTheCycle) {
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset);
        SetUp();
        clocks(2);
        Ref<Process> p = process("P", 1, {edge(0, 0, sync(0), constant(1), truth(),
                                               reset ? resetClock(2) : Ref<Expression>())});
        p->getControlState(0)->setInvariant(upper(1, 5), "x1<=5");
        const auto& w = run(finish(fixture::system({p})), truth());
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0], Witness(root, afterRoot()));
        TearDown();
        sink.witnesses.clear();
    }
}

// A self-loop that needs a time unit while a never reset clock is bounded by 3: the path
// zones meet, but no valuation goes around for ever; the exit is always enabled.
TEST_F(LivenessCheckerTest, CycleWhoseFixpointEmpties) {
    clocks(2);
    Ref<Process> p = process("P", 2, {edge(0, 0, sync(0), constant(1), lower(1, 1), resetClock(1)),
                                      edge(0, 1)});
    p->getControlState(0)->setInvariant(upper(2, 3), "x2<=3");
    const auto& w = run(finish(fixture::system({p})), at(0, 0));
    EXPECT_TRUE(w.empty());
    EXPECT_TRUE(checker->getPath()->empty());
}

// The same cycle (x2 bounded by 8, so that the fixpoint takes several passes) with a third
// clock that nothing compares, which the normalisation frees,
// so the fixpoint's zones are unbounded, and a before-update hook (the time test cannot
// tell what a step assigns past it), so only the fixpoint can refute the cycle: it empties within a few passes. Cut off at one pass, it refutes the cycle without knowing, and the
// search that then finds no witness is undecided until the next query. The same over
// unions of zones: with x1 <= 1 or x1 >= 1 as the formula in the location, two disjuncts
// hold, and the fixpoint runs over diagrams.
TEST_F(LivenessCheckerTest, AFixpointCutOffLeavesTheSearchUndecided) {
    for (int run = 0; run < 4; ++run) {
        const int limit = run / 2;
        const bool unions = run % 2 == 1;
        SCOPED_TRACE(limit);
        SCOPED_TRACE(unions ? "unions" : "zones");
        SetUp();
        clocks(3);
        Ref<Process> p = process("P", 2, {edge(0, 0, sync(0), constant(1), lower(1, 1), resetClock(1)),
                                          edge(0, 1)});
        p->getControlState(0)->setInvariant(upper(2, 8), "x2<=8");
        Ref<System> s = finish(fixture::system({p}));
        s->addBeforeUpdate(Ref<Expression>(new Constant(0)));
        passLimit = limit;
        const Formula inside = unions ? both(at(0, 0), either(upper(1, 1), lower(1, 1))) : at(0, 0);
        const auto& w = runNormalised(s, inside);
        EXPECT_TRUE(w.empty());
        EXPECT_EQ(checker->undecided(), limit == 1);
        Formula again = at(0, 0);
        checker->setProperty("expression", again.get());
        EXPECT_FALSE(checker->undecided());
        TearDown();
    }
}

// An after-update hook that resets no clock (as the step counter of shortest traces)
// leaves the time test on: it refutes the same cycle before any fixpoint, so a fixpoint
// cut off at one pass cannot leave the search undecided.
TEST_F(LivenessCheckerTest, AHookThatResetsNoClockKeepsTheTimeTest) {
    clocks(3);
    Ref<Process> p = process("P", 2, {edge(0, 0, sync(0), constant(1), lower(1, 1), resetClock(1)),
                                      edge(0, 1)});
    p->getControlState(0)->setInvariant(upper(2, 8), "x2<=8");
    Ref<System> s = finish(fixture::system({p}));
    s->addAfterUpdate(Ref<Expression>(new Constant(0)));
    passLimit = 1;
    const auto& w = runNormalised(s, at(0, 0));
    EXPECT_TRUE(w.empty());
    EXPECT_FALSE(checker->undecided());
}

// The time test refutes a cycle whatever the shape of the formula's set and the model's
// width: a loop x1 >= v + 1, x1 := v (v = 1, or beyond what a float holds exactly) under
// invariants x2 <= 8 and x1 <= v + 2, beside a clock that the normalisation frees, so that only the time
// test can refute it before a fixpoint cut off at one pass gives up. A set that covers the
// location, a true union (the union branch must cut the successor's zone by the closing
// step before the test: only there x1 >= 1 holds), more than 64 clocks, and a round
// through an urgent step.
TEST_F(LivenessCheckerTest, TheTimeTestRefutesEveryShapeOfStay) {
    auto assign = [](int x, int value) { return Ref<Expression>(new ClockAssign(constant(x), value)); };
    struct Case {
        const char* name;
        int clocks;
        int value;  // the reset and the guard's constant minus one
        bool urgent;
        std::function<Formula()> phi;
    };
    const int kBig = 20000000;
    const Case cases[] = {
        {"convex", 3, 1, false, [] { return either(at(0, 0), at(0, 1)); }},
        {"covering union", 3, 1, false,
         [] { return both(either(at(0, 0), at(0, 1)), either(upper(1, 1), lower(1, 1))); }},
        {"true union", 3, 1, false, [] { return either(at(0, 0), both(at(0, 1), either(upper(2, 6), upper(1, 1, true)))); }},
        {"reset beyond 2^24", 3, kBig, false,
         [] { return either(at(0, 0), both(at(0, 1), either(upper(2, 6), upper(1, 1, true)))); }},
        {"70 clocks", 70, 1, false, [] { return either(at(0, 0), at(0, 1)); }},
        {"70 clocks, true union", 70, 1, false,
         [] { return either(at(0, 0), both(at(0, 1), either(upper(2, 6), upper(1, 1, true)))); }},
        // x2 <= 6 or 2 < x1 < 3 on the loop's zone: a union no single zone of it holds.
        {"gapped union", 4, 1, false,
         [] { return either(at(0, 0), both(at(0, 1), either(upper(2, 6), both(lower(1, 2, true), upper(1, 3, true))))); }},
        {"through an urgent step", 3, 1, true, [] { return either(at(0, 0), either(at(0, 1), at(0, 2))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clocks(c.clocks);
        // 0 -> 1 sets x1 to the value; 1 loops through 2 (urgent) or by itself.
        std::vector<Ref<Transition>> edges{edge(0, 1, sync(0), constant(1), truth(), assign(1, c.value))};
        if (c.urgent) {
            edges.push_back(edge(1, 2, sync(0), constant(1), lower(1, c.value + 1), Ref<Expression>()));
            edges.push_back(edge(2, 1, sync(0), constant(1), truth(), assign(1, c.value)));
        } else {
            edges.push_back(edge(1, 1, sync(0), constant(1), lower(1, c.value + 1), assign(1, c.value)));
        }
        edges.push_back(edge(1, 3));
        Ref<Process> p = process("P", 4, edges, 0, {}, c.urgent ? std::set<int>{2} : std::set<int>{});
        p->getControlState(0)->setInvariant(upper(2, 8), "x2<=8");
        // Rounds of one to two units: consecutive zones of the loop overlap, so the cycle
        // closing at the top is tried too, where only the closing step shows x1 >= 1.
        p->getControlState(1)->setInvariant(both(upper(2, 8), upper(1, c.value + 2)), "x2<=8&&x1<=v+2");
        passLimit = 1;
        const auto& w = runNormalised(finish(fixture::system({p})), c.phi());
        EXPECT_TRUE(w.empty());
        EXPECT_FALSE(checker->undecided());
        TearDown();
        sink.witnesses.clear();
    }
}

// One location without invariant or edges: every part is deadlocked, but a run stays in
// x <= 5 only until delay takes it out, so only the formulas that delay cannot leave have
// a witness (E[] x <= 5 fails, so A<> x > 5 holds).
TEST_F(LivenessCheckerTest, DeadlockFromWhichDelayLeavesTheFormula) {
    struct Case {
        const char* name;
        std::function<Formula()> phi;
        bool witness;
    };
    const Case cases[] = {
        {"x <= 5", [] { return upper(1, 5); }, false},
        {"x < 5", [] { return upper(1, 5, true); }, false},
        {"x >= 2", [] { return lower(1, 2); }, false},  // the start is outside
        {"x >= 0", [] { return lower(1, 0); }, true},
        {"true", [] { return truth(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clocks(1);
        const auto& w = run(finish(fixture::system({process("P", 1, {})})), c.phi());
        EXPECT_EQ(!w.empty(), c.witness);
        for (const Witness& x : w) EXPECT_EQ(x, Witness(root, root));
        TearDown();
        sink.witnesses.clear();
    }
}

// Cycles that close at a path state below the top: the successor's zone only meets that
// state's zone, so the backward fixpoint runs over every path state in between.
TEST_F(LivenessCheckerTest, CyclesThroughSeveralPathEntries) {
    auto assignClock = [](int x, int value) { return Ref<Expression>(new ClockAssign(constant(x), value)); };
    // L0 and L1 (both x1 <= 2) alternate, each edge after x1 >= 1: L0 -> L1 resets x1, L1 -> L0
    // resets x2. The first successor of L1 with the start's discrete part has x2 - x1 in [1, 2]
    // against x1 == x2 at the start, so the cycle closes at the second L1 state.
    {
        SetUp();
        clocks(2);
        Ref<Process> p = process("P", 2, {edge(0, 1, sync(0), constant(1), lower(1, 1), resetClock(1)),
                                          edge(1, 0, sync(0), constant(1), lower(1, 1), resetClock(2))});
        p->getControlState(0)->setInvariant(upper(1, 2), "x1<=2");
        p->getControlState(1)->setInvariant(upper(1, 2), "x1<=2");
        const auto& w = run(finish(fixture::system({p})), truth());
        ASSERT_EQ(w.size(), 1u);
        // The loop runs L1 -> L0 -> L1: two steps from the path state to the successor.
        EXPECT_EQ(store->createTrace(w[0].first, w[0].second)->length(), 2);
        EXPECT_NE(w[0].first, root);
        TearDown();
        sink.witnesses.clear();
    }
    // One location whose self-loop needs x1 >= 2. Under x2 <= 6 every successor lies inside
    // every earlier path state, and each round of the cycle takes time that x2 bounds, so no
    // cycle closes, whether x1 is reset to 1 or to 0 (x1 >= 2 when the location is left).
    // Under x1 <= 3 instead the loop goes round for ever (the exact zones of x2 would grow
    // without end, so that search extrapolates).
    struct Loop {
        int value, boundedClock;
        bool extrapolate, witness;
    };
    for (const Loop& c : {Loop{1, 2, false, false}, Loop{0, 2, false, false}, Loop{1, 1, true, true}}) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.boundedClock));
        SetUp();
        clocks(2);
        Ref<Process> p = process("P", 2, {edge(0, 0, sync(0), constant(1), lower(1, 2), assignClock(1, c.value)),
                                          edge(0, 1)});
        p->getControlState(0)->setInvariant(upper(c.boundedClock, c.boundedClock == 2 ? 6 : 3), "bound");
        Ref<System> s = finish(fixture::system({p}));
        const auto& w = c.extrapolate ? runNormalised(s, at(0, 0)) : run(s, at(0, 0));
        EXPECT_EQ(!w.empty(), c.witness);
        TearDown();
        sink.witnesses.clear();
    }
}

// Cycles whose successor lies inside the path state where they close, so the backward
// fixpoint decides, under the system's normalisation. The search must close each cycle at
// the first state it can (y > 0 only keeps y in the zones): a cycle that
// is refuted there closes one round later at an equal state, with another witness. Given
// are the steps from the start to the witness's path state and on to its successor.
TEST_F(LivenessCheckerTest, CyclesTheFixpointKeeps) {
    auto assign = [](int x, int value) { return Ref<Expression>(new ClockAssign(constant(x), value)); };
    auto pair = [](Ref<Expression> a, Ref<Expression> b) { return Ref<Expression>(new CommaExpression(a, b)); };
    struct Case {
        const char* name;
        int clockCount;
        std::function<Ref<Process>()> build;
        std::function<Formula()> phi;
        int toEntry, round;
    };
    const Case cases[] = {
        // L0 -> L1 resets x; L1 loops after x >= 1 resetting x; y > 0 leads out. Each round
        // takes a time unit, but no clock that the rounds leave alone is bounded, so x <= 1
        // holds for ever.
        {"no clock bounded", 2,
         [&] {
             return process("P", 3, {edge(0, 1, sync(0), constant(1), truth(), resetClock(1)),
                                     edge(1, 1, sync(0), constant(1), lower(1, 1), resetClock(1)),
                                     edge(1, 2, sync(0), constant(1), lower(2, 0, true))});
         },
         [] { return upper(1, 1); }, 1, 1},
        // The same with z <= 2 at L1, z set to 1 by the loop: z is bounded but assigned.
        {"bounded clock set to 1", 3,
         [&] {
             Ref<Process> p =
                 process("P", 3, {edge(0, 1, sync(0), constant(1), truth(), pair(resetClock(1), assign(3, 1))),
                                  edge(1, 1, sync(0), constant(1), lower(1, 1), pair(resetClock(1), assign(3, 1))),
                                  edge(1, 2, sync(0), constant(1), lower(2, 0, true))});
             p->getControlState(1)->setInvariant(upper(3, 2), "z<=2");
             return p;
         },
         [] { return upper(1, 1); }, 1, 1},
        // L1 -> L2 after x >= 1 resets x and L2 -> L1 sets it to 1, all under y <= 3: rounds
        // take no time, so y bounds nothing and x <= 1 holds for ever.
        {"progress clock also set to 1", 2,
         [&] {
             Ref<Process> p = process("P", 3, {edge(0, 1, sync(0), constant(1), truth(), resetClock(1)),
                                               edge(1, 2, sync(0), constant(1), lower(1, 1), resetClock(1)),
                                               edge(2, 1, sync(0), constant(1), truth(), assign(1, 1))});
             for (int l = 0; l < 3; ++l) p->getControlState(l)->setInvariant(upper(2, 3), "y<=3");
             return p;
         },
         [] { return upper(1, 1); }, 1, 2},
        // L0 and L1 alternate, x set to 1 on both ways, back after x >= 2; y >= 3 is a second
        // way out of L0. The cycle list's zones must be cut to the path states' zones: uncut,
        // the first successor closes a cycle at once.
        {"cut to the path zones", 2,
         [&] {
             return process("P", 2, {edge(1, 0, sync(0), constant(1), lower(1, 2), assign(1, 1)),
                                     edge(0, 1, sync(0), constant(1), lower(2, 3)),
                                     edge(0, 1, sync(0), constant(1), lower(1, 0), assign(1, 1))});
         },
         [] { return upper(1, 3); }, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clocks(c.clockCount);
        const auto& w = runNormalised(finish(fixture::system({c.build()})), c.phi());
        // The last witness of the expanded state's successors is the one reported.
        ASSERT_FALSE(w.empty());
        const Witness& last = w.back();
        const int toEntry = last.first == root ? 0 : store->createTrace(root, last.first)->length();
        EXPECT_EQ(toEntry, c.toEntry);
        EXPECT_EQ(store->createTrace(last.first, last.second)->length(), c.round);
        TearDown();
        sink.witnesses.clear();
    }
}

// The formula x <= 1 or y >= 3 (in L2, L3; L0, L1, L4 whole) leaves a gap on delay lines
// y - x < 2. L0 -> L1 sets x := 0 at 1 <= y <= 3, L1 -> L2 and L2 -> L3 keep the clocks,
// L3 -> L4 needs x > 2 and resets both, L4 -> L2 sets x := 0 at 1 <= y <= 3; every
// location leaves for L5, outside the formula, and bounds both clocks by 4. L2 is entered
// first at y >= 3 on lines y - x in [1, 3], later at x = 0 on the same lines, below the gap:
// from there x > 2 needs y > 4, so no round follows the first. The unrestricted past
// takes valuations of the second L2 state below the gap up to the first L3 state; only the
// first L2 state's own valuations, which wait inside the formula before they leave, may
// close the cycle. With x >= 2 at L3 -> L4 the line y - x = 2 goes round for ever.
TEST_F(LivenessCheckerTest, ClosingStepAcrossAGapOfTheFormula) {
    auto pair = [](Ref<Expression> a, Ref<Expression> b) { return Ref<Expression>(new CommaExpression(a, b)); };
    struct Case {
        const char* name;
        bool strictExit, witness;
    };
    for (const Case& c : {Case{"no round", true, false}, Case{"rounds on one line", false, true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        clocks(2);
        const Formula window = both(lower(2, 1), upper(2, 3));
        std::vector<Ref<Transition>> edges{
            edge(0, 1, sync(0), constant(1), window, resetClock(1)),
            edge(1, 2, sync(0), constant(1), lower(2, 3)),
            edge(2, 3),
            edge(3, 4, sync(0), constant(1), lower(1, 2, c.strictExit), pair(resetClock(1), resetClock(2))),
            edge(4, 2, sync(0), constant(1), window, resetClock(1))};
        for (int l = 0; l < 5; ++l) edges.push_back(edge(l, 5));
        Ref<Process> p = process("P", 6, edges);
        for (int l = 0; l < 6; ++l) p->getControlState(l)->setInvariant(both(upper(1, 4), upper(2, 4)), "x,y<=4");
        Formula gap = either(upper(1, 1), lower(2, 3));
        Formula phi = either(either(at(0, 0), at(0, 1)), either(at(0, 4), both(either(at(0, 2), at(0, 3)), gap)));
        const auto& w = run(finish(fixture::system({p})), phi);
        EXPECT_EQ(!w.empty(), c.witness);
        EXPECT_FALSE(checker->undecided());
        TearDown();
        sink.witnesses.clear();
    }
    // L2 urgent and whole in the formula, entered from L1 anywhere: a valuation of L2 below
    // the gap cannot wait there, and an unrestricted past in L3 would take it across the
    // gap. The restricted past refutes the cycle: no witness, and nothing undecided.
    SetUp();
    clocks(2);
    std::vector<Ref<Transition>> edges{edge(0, 1, sync(0), constant(1), both(lower(2, 1), upper(2, 3)), resetClock(1)),
                                       edge(1, 2), edge(2, 3),
                                       edge(3, 4, sync(0), constant(1), lower(1, 2, true), pair(resetClock(1), resetClock(2))),
                                       edge(4, 2, sync(0), constant(1), both(lower(2, 1), upper(2, 3)), resetClock(1))};
    for (int l = 0; l < 5; ++l) edges.push_back(edge(l, 5));
    Ref<Process> p = process("P", 6, edges, 0, {}, {2});
    for (int l = 0; l < 6; ++l) p->getControlState(l)->setInvariant(both(upper(1, 4), upper(2, 4)), "x,y<=4");
    Formula phi = either(either(at(0, 0), at(0, 1)),
                         either(either(at(0, 2), at(0, 4)), both(at(0, 3), either(upper(1, 1), lower(2, 3)))));
    EXPECT_TRUE(run(finish(fixture::system({p})), phi).empty());
    EXPECT_FALSE(checker->undecided());
}

TEST_F(LivenessCheckerTest, StartOutsideTheFormulaGivesNothing) {
    clocks(1);
    const auto& w = run(finish(fixture::system({process("P", 2, {})})), at(0, 1));
    EXPECT_TRUE(w.empty());
}

// Both successors of an urgent start stay for ever; the witnesses of the second still
// arrive after the first one stopped the search, and the driver's sink keeps the last.
// A further put is ignored.
TEST_F(LivenessCheckerTest, RemainingSuccessorsStillReachTheDetectors) {
    clocks(1);
    Ref<System> s = finish(fixture::system({process("P", 3, {edge(0, 1), edge(0, 2)}, 0, {}, {0})}));
    const auto& w = run(s, truth());
    // Records: root (one word), then parent, transition and terminator per successor.
    const int r1 = afterRoot(), r2 = r1 + 3;
    std::vector<Witness> expected{{r1, r1}, {r1, r1}, {r2, r2}, {r2, r2}};
    EXPECT_EQ(w, expected);

    // A new query on the same checker, watched by the driver's sink.
    TraceStopSink last(checker.get());
    checker->setProperty("expression", truth().get());
    checker->init();
    checker->put(start);
    ASSERT_TRUE(last.isFound());
    EXPECT_EQ(last.getWitness(), Witness(r2 + 6, r2 + 6));
    EXPECT_FALSE(checker->getPath()->empty());
    checker->put(start);
    EXPECT_EQ(last.getWitness(), Witness(r2 + 6, r2 + 6));
    EXPECT_EQ(store->add(nullptr, -1), r2 + 9);  // the ignored put recorded nothing
}

// The verdicts of the small models stay the same with the system's normalisation, under
// every reduction mode and passed-list representation.
TEST_F(LivenessCheckerTest, VerdictsUnderNormalisationAndOptions) {
    struct Case {
        const char* name;
        std::function<Ref<System>()> model;
        std::function<Formula()> phi;
        bool witness;
    };
    auto exitModel = [](int guard) {
        Ref<Process> p = process("P", 2, {edge(0, 1, sync(0), constant(1), lower(1, guard))});
        p->getControlState(0)->setInvariant(upper(1, 5), "x<=5");
        return fixture::system({p});
    };
    const std::vector<Case> cases = {
        {"exit at 3", [&] { return exitModel(3); }, [] { return at(0, 0); }, false},
        {"exit at 7", [&] { return exitModel(7); }, [] { return at(0, 0); }, true},
        {"zeno-free cycle",
         [] {
             Ref<Process> p = process("P", 1, {edge(0, 0, sync(0), constant(1), lower(1, 1), resetClock(1))});
             p->getControlState(0)->setInvariant(upper(1, 2), "x<=2");
             return fixture::system({p});
         },
         [] { return truth(); }, true},
        {"cycle that empties",
         [] {
             Ref<Process> p = process("P", 2, {edge(0, 0, sync(0), constant(1), lower(1, 1), resetClock(1)),
                                               edge(0, 1)});
             p->getControlState(0)->setInvariant(upper(2, 3), "x2<=3");
             return fixture::system({p});
         },
         [] { return at(0, 0); }, false},
        {"no invariant, no edge", [] { return fixture::system({process("P", 1, {})}); },
         [] { return truth(); }, true},
    };
    for (int representation : {0, 1, 3})
        for (int reduction : {0, 1, 2})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + " representation " + std::to_string(representation) +
                             " reduction " + std::to_string(reduction));
                SetUp();
                clocks(2);
                ReductionMode::set(reduction);
                setPWListOptions({representation, 1, 0, 1, reduction, 65536, 16384, 0, 0});
                const auto& w = runNormalised(finish(c.model()), c.phi());
                EXPECT_EQ(!w.empty(), c.witness);
                TearDown();
                sink.witnesses.clear();
            }
    setPWListOptions({1, 0, 0, 1, 1, 65536, 16384, 0, 0});
}

// Cycles whose rounds assign the clock x1 only constants, under x2 <= 6, with x3 free (so
// the fixpoint's zones are unbounded and it is cut off after one pass). When x1 is at least
// the largest constant plus one as some location is left, each round takes a time unit
// that x2 cannot cover for ever: the cycle is refuted before the fixpoint, which would give
// up. Otherwise rounds may take no (or ever less) time, or x2 is set in the round, and a
// run goes round for ever. Every location but the last has an exit to the last, outside the
// formula, and x2 <= 6.
TEST_F(LivenessCheckerTest, RoundsThatSetAClockToConstants) {
    auto assign = [](int x, int value) { return Ref<Expression>(new ClockAssign(constant(x), value)); };
    struct Case {
        const char* name;
        int locations;
        // (source, target, guard x1 >= g (-1: none, strict when g > 100: x1 > g - 100), set x (0: none), to value)
        std::vector<std::array<int, 5>> steps;
        bool witness;
        int toEntry, round;
    };
    const Case cases[] = {
        {"x1 := 1 after x1 >= 2", 1, {{0, 0, 2, 1, 1}}, false, 0, 0},
        {"x1 := 1 and x1 := 0 in two steps", 2, {{0, 1, 2, 1, 1}, {1, 0, 2, 1, 0}}, false, 0, 0},
        {"x1 >= 2 before x1 := 1", 2, {{0, 1, 2, 0, 0}, {1, 0, -1, 1, 1}}, false, 0, 0},
        // x1 = x2 = 2 at the start goes round in no time.
        {"x1 := 1 and x1 := 2", 2, {{0, 1, 2, 1, 1}, {1, 0, -1, 1, 2}}, true, 0, 2},
        // The second round repeats the first one's zone.
        {"x1 > 1 then x1 := 1", 1, {{0, 0, 101, 1, 1}}, true, 1, 1},
        // From x1 = x2 = 2 at the start: x2 := 0, x1 := 1, one unit, x1 := 1, back at
        // x1 = x2 = 1 on the start's diagonal. Only a refutation that missed the x2 := 0
        // down the path would close the cycle a round later.
        {"x2 set further along the round", 3, {{0, 1, -1, 2, 0}, {1, 2, 2, 1, 1}, {2, 0, 2, 1, 1}}, true, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clocks(3);
        std::vector<Ref<Transition>> edges;
        for (const auto& t : c.steps) {
            Formula guard = t[2] < 0 ? truth() : t[2] > 100 ? lower(1, t[2] - 100, true) : lower(1, t[2]);
            edges.push_back(edge(t[0], t[1], sync(0), constant(1), guard, t[3] ? assign(t[3], t[4]) : Ref<Expression>()));
        }
        Formula phi = at(0, 0);
        for (int l = 0; l < c.locations; ++l) {
            edges.push_back(edge(l, c.locations));
            if (l > 0) phi = either(phi, at(0, l));
        }
        Ref<Process> p = process("P", c.locations + 1, edges);
        for (int l = 0; l < c.locations; ++l) p->getControlState(l)->setInvariant(upper(2, 6), "x2<=6");
        passLimit = 1;
        const auto& w = runNormalised(finish(fixture::system({p})), phi);
        EXPECT_EQ(!w.empty(), c.witness);
        EXPECT_FALSE(checker->undecided());
        if (!w.empty()) {
            // The steps from the start to the path state where the cycle closes, and round.
            const Witness& last = w.back();
            EXPECT_EQ(last.first == root ? 0 : store->createTrace(root, last.first)->length(), c.toEntry);
            EXPECT_EQ(store->createTrace(last.first, last.second)->length(), c.round);
        }
        TearDown();
        sink.witnesses.clear();
    }
}

// D_i -> A_i -> D_i+1 and D_i -> B_i -> D_i+1 for i < k, then D_k -> END; every location
// but END committed (or urgent). D_i lies on 2^i paths, and the reductions leave out of the
// store what moves into these locations; still every state is finished once, so E[] not END
// generates each of the 4k + 1 edges once (three trace words each after the root's one),
// whatever the reduction and representation. Searching every path gave 2^k successors.
TEST_F(LivenessCheckerTest, EachStateOfABranchingChainIsFinishedOnce) {
    constexpr int k = 12;
    const int end = 3 * k + 1;
    const std::vector<Ref<Transition>> edges = diamondChain(k);
    std::set<int> marked;
    for (int l = 0; l < end; ++l) marked.insert(l);
    for (bool committed : {true, false})
        for (int representation : {0, 1, 3})
            for (int reduction : {0, 1, 2}) {
                SCOPED_TRACE(std::string(committed ? "committed" : "urgent") + " representation " +
                             std::to_string(representation) + " reduction " + std::to_string(reduction));
                SetUp();
                clocks(1);
                ReductionMode::set(reduction);
                setPWListOptions({representation, 1, 0, 1, reduction, 65536, 16384, 0, 0});
                Ref<Process> p = committed ? process("P", end + 1, edges, 0, marked)
                                           : process("P", end + 1, edges, 0, {}, marked);
                Formula phi = at(0, end)->negate();
                EXPECT_TRUE(run(finish(fixture::system({p})), phi).empty());
                EXPECT_EQ(store->add(nullptr, -1), root + 1 + 3 * (4 * k + 1));
                TearDown();
                sink.witnesses.clear();
            }
    setPWListOptions({1, 0, 0, 1, 1, 65536, 16384, 0, 0});
}

// Collects what the restricted delay puts out.
class ZoneLog : public Sink<Successor> {
public:
    explicit ZoneLog(Allocator* allocator) : allocator(allocator) {}
    bool put(Successor* s) override {
        const UnpackedRegion* z = s->first->getUnpackedZone();
        zones.push_back({z->get(0, 1), z->get(1, 0)});
        allocator->deallocate(s->first);
        return true;
    }
    // (raw bound of -x, raw bound of x) per state, in output order.
    std::vector<std::pair<int32_t, int32_t>> zones;
    Allocator* allocator;
};

// Puts the initial state, with its zone changed by prepare, through a restricted delay for
// phi into out.
template <class Prepare>
void delayInside(const Ref<System>& s, const Ref<Allocator>& allocator, const Formula& phi,
                 Sink<Successor>* out, Prepare prepare) {
    Ref<RestrictedDelayFilter> delay(new RestrictedDelayFilter());
    delay->setProperty("system", s.get());
    delay->setProperty("allocator", allocator.get());
    delay->setProperty("expression", phi.get());
    delay->connect(out);
    GlobalState* initial = s->initialState();
    GlobalState* start = initial->copyInto(allocator->allocate());
    initial->destroy();
    prepare(start->getUnpackedZone());
    const Transition* none[] = {nullptr};
    Successor item{start, none};
    delay->put(&item);
}

void delayInside(const Ref<System>& s, const Ref<Allocator>& allocator, const Formula& phi,
                 Sink<Successor>* out) {
    delayInside(s, allocator, phi, out, [](UnpackedRegion*) {});
}

// Whether the closed zone holds the valuation (v[0] == 0 for the reference clock).
bool holds(const UnpackedRegion* z, const double* v) {
    const int d = z->getDimension();
    for (int a = 0; a < d; ++a)
        for (int b = 0; b < d; ++b) {
            const int32_t raw = z->get(a, b);
            if (a == b || raw == kNoBound) continue;
            const double diff = v[a] - v[b], c = rawConstant(raw);
            if (!(diff < c || (diff == c && !rawIsStrict(raw)))) return false;
        }
    return true;
}

class Collect : public PureSink<Successor> {
public:
    bool put(Successor* s) override {
        zones.push_back(s->first->getUnpackedZone()->copy());
        return true;
    }
    ~Collect() override {
        for (UnpackedRegion* z : zones) Region::free(z);
    }
    std::vector<UnpackedRegion*> zones;
};

// Disjuncts over two clocks that touch, overlap or leave a gap where a delay line crosses
// a corner: from x = 0, y in [0, 4] (x just reset) under the invariant y <= 4, the states
// put out hold exactly the valuations w whose delay line from its start stays in the
// formula, checked by sampling each line in sixteenths (every boundary lies on an eighth).
TEST_F(LivenessCheckerTest, RestrictedDelayAcrossTouchingCorners) {
    clocks(2);
    Ref<Process> p = process("P", 1, {});
    p->getControlState(0)->setInvariant(upper(2, 4), "y<=4");
    Ref<System> s = finish(fixture::system({p}));
    Ref<Allocator> allocator(NewChunkAllocator::create(s->stateSize()));
    struct Case {
        const char* name;
        Formula phi;
        std::function<bool(double, double)> inside;
    };
    const Case cases[] = {
        {"open left, closed entered", either(upper(1, 1, true), lower(2, 3)),
         [](double x, double y) { return x < 1 || y >= 3; }},
        {"closed left, open entered", either(upper(1, 1), lower(2, 3, true)),
         [](double x, double y) { return x <= 1 || y > 3; }},
        {"gap of one point", either(upper(1, 1, true), lower(2, 3, true)),
         [](double x, double y) { return x < 1 || y > 3; }},
        {"overlapping", either(upper(1, 1), lower(2, 3)), [](double x, double y) { return x <= 1 || y >= 3; }},
        {"three, closed left at x = 2", either(either(upper(1, 1, true), both(lower(2, 3), upper(1, 2))), lower(1, 2, true)),
         [](double x, double y) { return x < 1 || (y >= 3 && x <= 2) || x > 2; }},
        {"a difference", either(upper(1, 1, true), bound(1, 2, -1)),
         [](double x, double y) { return x < 1 || x - y <= -1; }},
        // Sets that are convex on the delayed zone: one disjunct covers it, one holds the
        // other, one misses it, both miss it.
        {"one covers the delayed zone", either(lower(1, 3, true), upper(2, 4)),
         [](double x, double y) { return x > 3 || y <= 4; }},
        {"one holds the other", either(both(upper(1, 1), lower(2, 1)), upper(1, 2)),
         [](double x, double y) { return (x <= 1 && y >= 1) || x <= 2; }},
        {"one misses the delayed zone", either(upper(1, 1, true), lower(1, 5)),
         [](double x, double) { return x < 1 || x >= 5; }},
        {"both miss the delayed zone", either(lower(1, 5), lower(2, 5, true)),
         [](double x, double y) { return x >= 5 || y > 5; }},
        {"the start lies in one closed under delay", either(both(lower(1, 1), upper(2, 3)), lower(2, 2)),
         [](double x, double y) { return (x >= 1 && y <= 3) || y >= 2; }},
        {"the start meets both, inside a difference", either(both(upper(1, 1), lower(2, 2)), bound(1, 2, -2)),
         [](double x, double y) { return (x <= 1 && y >= 2) || x - y <= -2; }},
        {"the larger one touches the start's end", either(upper(1, 0), both(upper(1, 2, true), lower(2, 1))),
         [](double x, double y) { return x <= 0 || (x < 2 && y >= 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collect out;
        delayInside(s, allocator, c.phi, &out, [](UnpackedRegion* z) {
            z->freeClock(2);
            z->tightenRaw(2, 0, rawBound(4, false));
            z->close();
        });
        for (int i = 0; i <= 48; ++i)
            for (int j = 0; j <= 48; ++j) {
                const double x = i / 8.0, y = j / 8.0, start = y - x;
                bool reached = start >= 0 && y <= 4;
                for (int t = 0; reached && t <= 2 * i; ++t) reached = c.inside(t / 16.0, start + t / 16.0);
                bool put = false;
                const double v[3] = {0, x, y};
                for (const UnpackedRegion* z : out.zones) put = put || holds(z, v);
                EXPECT_EQ(put, reached) << "x = " << x << ", y = " << y;
            }
    }
}

// A chain of overlapping disjuncts x in [k, k + 2] can be entered in many orders; each part
// of a disjunct that delay reaches is put out once, and together they are what delay
// reaches from x = 0 inside the formula, [0, n + 1].
TEST_F(LivenessCheckerTest, RestrictedDelayReachesOverlappingDisjunctsOnce) {
    clocks(1);
    Ref<System> s = finish(fixture::system({process("P", 1, {})}));
    Ref<Allocator> allocator(NewChunkAllocator::create(s->stateSize()));
    const int n = 10;
    Formula phi = both(lower(1, 0), upper(1, 2));
    for (int k = 1; k < n; ++k) phi = either(phi, both(lower(1, k), upper(1, k + 2)));
    ZoneLog log(allocator.get());
    delayInside(s, allocator, phi, &log);
    EXPECT_LE(log.zones.size(), std::size_t(2 * n));
    // Every quarter point up to n + 1 lies in a zone put out, and none beyond.
    for (int q = 0; q <= 4 * (n + 3); ++q) {
        const double x = q / 4.0;
        const auto holds = [](int32_t raw, double v) {
            return raw == kNoBound || v < rawConstant(raw) || (v == rawConstant(raw) && !rawIsStrict(raw));
        };
        bool inside = false;
        for (const auto& [lowerRaw, upperRaw] : log.zones) inside = inside || (holds(lowerRaw, -x) && holds(upperRaw, x));
        EXPECT_EQ(inside, x <= n + 1) << "x = " << x;
    }
}

}  // namespace

namespace {

// Two chains reach one disjunct: x <= 3 and y <= 1, then x in [1, 5], reaches it only on
// the line y = x; y >= x and x <= 1 reaches it on every line of the start x = 0, y in
// [0, 4]. The part the second chain reaches is larger than the first and must come out
// too: together the states put out are all of x <= 5 and 0 <= y - x <= 4.
TEST_F(LivenessCheckerTest, RestrictedDelayKeepsALargerPartReachedLater) {
    clocks(2);
    Ref<System> s = finish(fixture::system({process("P", 1, {})}));
    Ref<Allocator> allocator(NewChunkAllocator::create(s->stateSize()));
    const Formula phi = either(either(both(upper(1, 3), upper(2, 1)), both(bound(1, 2, 0), upper(1, 1))),
                               both(lower(1, 1), upper(1, 5)));
    Collect out;
    delayInside(s, allocator, phi, &out, [](UnpackedRegion* z) {
        z->freeClock(2);
        z->tightenRaw(2, 0, rawBound(4, false));
        z->close();
    });
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 20; ++j) {
            const int x = i, y = j;  // in halves
            bool inside = false;
            for (const UnpackedRegion* z : out.zones) {
                const int v[3] = {0, x, y};
                bool all = true;
                for (int a = 0; a < 3 && all; ++a)
                    for (int b = 0; b < 3 && all; ++b) {
                        const int32_t raw = z->get(a, b);
                        if (a == b || raw == kNoBound) continue;
                        const int d = v[a] - v[b], c = 2 * rawConstant(raw);
                        all = d < c || (d == c && !rawIsStrict(raw));
                    }
                inside = inside || all;
            }
            EXPECT_EQ(inside, x <= 10 && y >= x && y - x <= 8) << "x = " << x / 2.0 << ", y = " << y / 2.0;
        }
}

// The hidden clock of elapsed time leaves every successor free, with the bounds it implied
// between the other clocks kept (x1 <= #tau <= x2 gives x1 <= x2 although the zone was
// not closed), and does nothing in a model without it.
TEST_F(LivenessCheckerTest, ElapsedTimeIsFreedKeepingWhatItImplied) {
    clocks(3);
    Ref<ElapsedTimeFilter> filter(new ElapsedTimeFilter());
    Collect out;
    filter->connect(&out);
    for (int tau : {-1, 3}) {
        ClockInfo::setTauIndex(tau);
        fixture::State s({0});
        UnpackedRegion* z = s.zone();
        z->tightenRaw(1, 3, rawBound(0, false));
        z->tightenRaw(3, 2, rawBound(0, false));
        z->tightenRaw(3, 0, rawBound(5, false));
        z->tightenRaw(0, 3, rawBound(-1, false));
        Successor successor{s.state, nullptr};
        filter->put(&successor);
    }
    ASSERT_EQ(out.zones.size(), 2u);
    const UnpackedRegion* kept = out.zones[0];
    const UnpackedRegion* freed = out.zones[1];
    EXPECT_EQ(kept->get(3, 0), rawBound(5, false));
    EXPECT_EQ(kept->get(0, 3), rawBound(-1, false));
    for (int j : {0, 1, 2}) EXPECT_EQ(freed->get(3, j), kNoBound) << j;
    EXPECT_EQ(freed->get(0, 3), rawBound(0, false));
    EXPECT_EQ(freed->get(1, 2), rawBound(0, false));
    EXPECT_EQ(freed->get(1, 3), freed->get(1, 0));
}

}  // namespace
