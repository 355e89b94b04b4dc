// The stages between transition selection and the passed/waiting list: successor, delay,
// waiting-state conversion and the query stage.

#include "engine/stages/NewSuccessorFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reachability/QueryFilter.h"
#include "engine/stages/DelayFilter.h"
#include "engine/stages/NewSuccessorToWaitingStateFilter.h"
#include "engine/stages/ReductionMode.h"
#include "model/formulas/ClockExpr.h"
#include "model/formulas/OrExpr.h"
#include "model/zones/RawBound.h"
#include "tests/engine/reachability/ExploreSupport.h"
#include "tests/model/runtime/ModelFixture.h"
#include "tests/model/states/CountingAllocator.h"

using namespace fixture;

namespace {

// Keeps copies of what it receives (zone bounds and locations) and frees the states.
template <class T>
class Keeper : public Sink<T> {
public:
    // Takes the state from either item type through the overloads below, records process 0's
    // location and the zone entries (1, 0) (upper bound of x) and (0, 1) (negated lower bound),
    // then frees the state if an allocator is set and returns the configured answer.
    bool put(T* item) override {
        GlobalState* s = state(item);
        locations.push_back(s->location(0));
        upper.push_back(s->getUnpackedZone()->get(1, 0));
        lower.push_back(s->getUnpackedZone()->get(0, 1));
        if (allocator != nullptr) allocator->deallocate(s);
        return answer;
    }
    static GlobalState* state(Successor* s) { return s->first; }
    static GlobalState* state(GlobalState* s) { return s; }
    // Null means the keeper only copies and leaves freeing to the stage under test.
    Allocator* allocator = nullptr;
    bool answer = true;
    std::vector<int> locations;
    std::vector<int32_t> upper, lower;
};

// x_clock - t(0) <= c, that is clock <= c.
Ref<AbstractTCTLExpression> upperBound(int clock, int c) {
    return new ClockExpr(constant(clock), constant(0), constant(c), false);
}
// t(0) - x_clock <= -c, that is clock >= c; lowerBound(1, 2) is x >= 2.
Ref<AbstractTCTLExpression> lowerBound(int clock, int c) {
    return new ClockExpr(constant(0), constant(clock), constant(-c), false);
}

class StageTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ClockInfo::addClock("t(0)");
        ClockInfo::addClock("x");
        IntegerInfo::addVariable("v", 0, 10, 0);
        // v is variable 0 and the hidden "#depth" is variable 1.
        IntegerInfo::addHiddenVariable("#depth", 0);
    }
    // A compact copy of a heap state with x in [lo, hi] (hi < 0: unbounded).
    GlobalState* compact(const std::vector<int>& locations, int lo, int hi) {
        State heap(locations);
        UnpackedRegion* z = heap.zone();
        // The lower bound goes in as -lo on entry (0, 1); lo = 2 stores rawBound(-2, false).
        z->tightenRaw(0, 1, rawBound(-lo, false));
        if (hi >= 0) z->tightenRaw(1, 0, rawBound(hi, false));
        // Closes the zone into canonical form before it is packed.
        z->close();
        // Needs the allocator from useSystem(), so useSystem() must run first.
        return heap->copyInto(allocator->allocate());
    }
    void useSystem(Ref<System> s) {
        system = s;
        // analyse() runs before stateSize() is read, and the counting allocator is sized to that
        // state.
        system->analyse();
        allocator = new CountingAllocator(std::size_t(system->stateSize()));
    }
    Ref<System> system;
    Ref<CountingAllocator> allocator;
};

TEST_F(StageTest, SuccessorRunsGuardsMovesAndUpdatesInOrder) {
    std::string log;
    Ref<System> s = fixture::system(
        {process("P", 2, {edge(0, 1, sync(0), constant(1), lowerBound(1, 2), new Logger(&log, 'a'))}),
         process("Q", 2, {edge(0, 1, sync(0), constant(1), alwaysTrue(), new Logger(&log, 'b'))})});
    s->addBeforeUpdate(new Logger(&log, 'B'));
    s->addAfterUpdate(new Logger(&log, 'A'));
    useSystem(s);
    NewSuccessorFilter filter;
    filter.setProperty("system", system.get());
    // The cast makes the property hold the base Allocator pointer.
    filter.setProperty("allocator", static_cast<Allocator*>(allocator.get()));
    Keeper<Successor> keeper;
    // The keeper frees outputs, so the live count can return to zero.
    keeper.allocator = allocator.get();
    filter.connect(&keeper);

    const Transition* both[] = {s->getProcess(0)->getTransitions()[0].get(),
                                s->getProcess(1)->getTransitions()[0].get(), nullptr};
    // x in [0, 1]: the first guard (x >= 2) empties the zone, so nothing moves or runs.
    Successor dead(compact({0, 0}, 0, 1), both);
    // The guard is checked before any update, so an empty zone logs nothing and emits nothing.
    EXPECT_FALSE(filter.put(&dead));
    EXPECT_EQ(log, "");
    EXPECT_TRUE(keeper.locations.empty());
    // x in [0, 5]: cut to [2, 5], both move, updates in the order before, edges, after.
    Successor live(compact({0, 0}, 0, 5), both);
    EXPECT_TRUE(filter.put(&live));
    // Updates run as the system's before-update, P's edge, Q's edge, then the after-update.
    EXPECT_EQ(log, "BabA");
    ASSERT_EQ(keeper.locations.size(), 1u);
    EXPECT_EQ(keeper.locations[0], 1);
    // rawBound(-2) on (0, 1) shows the guard raised the lower bound of x to 2.
    EXPECT_EQ(keeper.lower[0], rawBound(-2, false));
    // Zero live blocks: the filter freed the dead input and the keeper freed the output.
    EXPECT_EQ(allocator->live, 0);
}

TEST_F(StageTest, SuccessorDropsStatesWhoseUpdateCannotBeEvaluated) {
    Ref<System> s = fixture::system(
        {process("P", 2, {edge(0, 1, sync(0), constant(1), alwaysTrue(), new Probe(0, 0, 0, true))})});
    useSystem(s);
    NewSuccessorFilter filter;
    filter.setProperty("system", system.get());
    filter.setProperty("allocator", static_cast<Allocator*>(allocator.get()));
    Keeper<Successor> keeper;
    filter.connect(&keeper);
    const Transition* one[] = {s->getProcess(0)->getTransitions()[0].get(), nullptr};
    Successor item(compact({0}, 0, -1), one);
    // The failed update drops the successor, and its block is still returned to the allocator.
    EXPECT_FALSE(filter.put(&item));
    EXPECT_TRUE(keeper.locations.empty());
    EXPECT_EQ(allocator->live, 0);
}

TEST_F(StageTest, DelayFollowsTheDelayRuleAndAlwaysAppliesInvariants) {
    // P in L0 (plain, invariant x <= 4), L1 (committed, invariant x <= 4) or L2 (plain,
    // invariant x <= 1).
    Ref<Process> p = process("P", 3, {}, 0, {1});
    p->getControlState(0)->setInvariant(upperBound(1, 4), "x <= 4");
    p->getControlState(1)->setInvariant(upperBound(1, 4), "x <= 4");
    p->getControlState(2)->setInvariant(upperBound(1, 1), "x <= 1");
    useSystem(fixture::system({p}));
    DelayFilter delay;
    delay.setProperty("system", system.get());
    delay.setProperty("allocator", static_cast<Allocator*>(allocator.get()));
    Keeper<Successor> keeper;
    keeper.allocator = allocator.get();
    delay.connect(&keeper);
    const Transition* none[] = {nullptr};

    // Plain L0 with x = 0 may delay up to its invariant, so x's upper bound becomes 4.
    Successor plain(compact({0}, 0, 0), none);
    EXPECT_TRUE(delay.put(&plain));
    // Committed L1 may not delay, so x stays at 0.
    Successor committed(compact({1}, 0, 0), none);
    EXPECT_TRUE(delay.put(&committed));
    // x in [2, 3] meets x <= 1 nowhere, so the state is dropped and put() returns false.
    Successor violated(compact({2}, 2, 3), none);
    EXPECT_FALSE(delay.put(&violated));
    // Only two states arrive; the violated one never reaches the keeper.
    EXPECT_EQ(keeper.upper, (std::vector<int32_t>{rawBound(4, false), rawBound(0, false)}));
    EXPECT_EQ(allocator->live, 0);
}

TEST_F(StageTest, WaitingStateHashIgnoresHiddenValuesAndZones) {
    useSystem(fixture::system({process("P", 2, {edge(0, 1)})}));
    NewSuccessorToWaitingStateFilter conversion;
    conversion.setProperty("system", system.get());
    struct Capture : Sink<WaitingState> {
        bool put(WaitingState* w) override {
            items.push_back(*w);
            return true;
        }
        std::vector<WaitingState> items;
    } capture;
    conversion.connect(&capture);
    const Transition* none[] = {nullptr};
    GlobalState* a = compact({1}, 0, 1);
    GlobalState* b = compact({1}, 2, 7);
    // a and b differ only in the zone and the hidden variable, and c differs in the visible v.
    b->getVariables()[1] = 42;  // "#depth"
    GlobalState* c = compact({1}, 0, 1);
    c->getVariables()[0] = 3;
    // Each of the three modes converts all three states, giving nine items.
    for (int mode = 0; mode < 3; ++mode) {
        ReductionMode::set(mode);
        for (GlobalState* s : {a, b, c}) {
            Successor item(s, none);
            conversion.put(&item);
        }
    }
    // Puts the process-wide mode back to 1 so later tests see it.
    ReductionMode::set(1);
    ASSERT_EQ(capture.items.size(), 9u);
    // Items 0 and 1 are a and b under mode 0: same hash despite different zones and #depth.
    EXPECT_EQ(capture.items[0].hash, capture.items[1].hash);
    EXPECT_NE(capture.items[0].hash, capture.items[2].hash);
    // The initial state (no transitions) is kept under every mode.
    for (const WaitingState& w : capture.items) EXPECT_TRUE(w.store);
    // The conversion does not free the states, so the test does.
    for (GlobalState* s : {a, b, c}) allocator->deallocate(s);
}

// The keep rule by mode: 0 keeps every state; 1 leaves out a transient state only while
// some process, moved or not, is committed; 2 leaves out every transient state. A state
// reached by no edge (the initial state) is never transient.
TEST_F(StageTest, TheKeepRuleLooksAtEveryProcessForACommittedOne) {
    // P's location 1 is committed; Q's location 0 is covering (self-loop), 1 is not.
    Ref<Transition> loop = edge(0, 0), away = edge(0, 1);
    useSystem(fixture::system({process("P", 2, {}, 0, {1}), process("Q", 2, {loop, away})}));
    // A self-loop makes Q's location 0 covering; location 1 has no such edge.
    ASSERT_TRUE(system->getProcess(1)->isCovering(0));
    ASSERT_FALSE(system->getProcess(1)->isCovering(1));
    const Transition* none[] = {nullptr};
    const Transition* viaLoop[] = {loop.get(), nullptr};
    const Transition* viaAway[] = {away.get(), nullptr};
    struct Case {
        const char* what;
        int p, q;
        const Transition* const* steps;
        bool kept[3];
    };
    const Case cases[] = {
        {"Q moved into a transient location while P is committed", 1, 1, viaAway, {true, false, false}},
        {"Q moved into a transient location, nobody committed", 0, 1, viaAway, {true, true, false}},
        {"Q moved into a covering location while P is committed", 1, 0, viaLoop, {true, true, true}},
        {"no edge while P is committed", 1, 1, none, {true, true, true}},
    };
    for (const Case& c : cases) {
        // Builds a heap state with P at c.p and Q at c.q, then asks the keep rule under every
        // mode.
        State state({c.p, c.q});
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_EQ(ReductionMode::keeps(mode, *system, c.steps, state), c.kept[mode])
                << c.what << ", reduction " << mode;
    }
}

TEST_F(StageTest, QueryCallsTheOutputOncePerSatisfiedDisjunct) {
    useSystem(fixture::system({process("P", 2, {})}));
    QueryFilter query;
    query.setProperty("allocator", static_cast<Allocator*>(allocator.get()));
    // x <= 1 or x >= 4 or v == 1 (false) or x >= 3.
    Ref<AbstractTCTLExpression> f(new OrExpr(
        new OrExpr(new OrExpr(upperBound(1, 1), lowerBound(1, 4)),
                   new TCTLExpressionAdaptor(new Probe(0, 0, 1))),
        lowerBound(1, 3)));
    query.setProperty("expression", f.get());
    // The nested ORs are flattened into four disjuncts.
    ASSERT_EQ(query.getDisjuncts().size(), 4u);
    Keeper<GlobalState> keeper;  // copies only: the query frees the state
    query.connect(&keeper);
    // Input x in [0, 5]: x <= 1 yields [0, 1], x >= 4 yields [4, 5], v == 1 fails with v = 0, and
    // x >= 3 yields [3, 5], giving three outputs.
    EXPECT_TRUE(query.put(compact({0}, 0, 5)));
    EXPECT_EQ(keeper.upper, (std::vector<int32_t>{rawBound(1, false), rawBound(5, false), rawBound(5, false)}));
    EXPECT_EQ(keeper.lower, (std::vector<int32_t>{rawBound(0, false), rawBound(-4, false), rawBound(-3, false)}));
    // The query freed its input and every copy it passed on.
    EXPECT_EQ(allocator->live, 0);
}

}  // namespace
