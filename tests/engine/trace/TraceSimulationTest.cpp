/*
 * Tests that TraceSimulation replays a trace step by step over a real system. It delays the start
 * state and each successor within the location invariants, and it ends with a null state when no
 * valid state remains. TraceSimulationTest uses one clocked process and checks zone bounds after
 * each step. ReplayMovesTest builds a three-process network with binary and broadcast channels and
 * a committed location. It replays every short edge list as a one-step trace and compares the
 * outcome with isMove, an independent rule for which lists are real moves. Each replay needs a
 * Trace, the System, an Allocator sized by stateSize() and a start state, which the simulation
 * copies and does not modify.
 */
#include "engine/trace/TraceSimulation.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/trace/MemoryTraceStore.h"
#include "engine/trace/NullTrace.h"
#include "engine/trace/OneStepTrace.h"
#include "model/states/NewChunkAllocator.h"
#include "model/tables/ChannelInfo.h"
#include "model/zones/RawBound.h"
#include "tests/engine/liveness/LivenessFixture.h"

using namespace liveness;
using fixture::edge;
using fixture::process;
using fixture::sync;

namespace {

// L0 (x <= 5) --x >= 3, x := 0--> L1 (x <= 2) --x >= 1--> L2; and L0 --x >= 7--> L2.
class TraceSimulationTest : public EngineTest {
protected:
    // Clock index 1 is x. Each edge has the constant guard 1 plus one clock constraint, so only
    // the clock part decides whether it is enabled.
    void SetUp() override {
        EngineTest::SetUp();
        clocks(1);
        toL1 = edge(0, 1, sync(0), constant(1), lower(1, 3), resetClock(1));
        toL2 = edge(1, 2, sync(0), constant(1), lower(1, 1));
        never = edge(0, 2, sync(0), constant(1), lower(1, 7));
        Ref<Process> p = process("P", 3, {toL1, toL2, never});
        p->getControlState(0)->setInvariant(upper(1, 5), "x<=5");
        p->getControlState(1)->setInvariant(upper(1, 2), "x<=2");
        system = finish(fixture::system({p}));
        allocator = NewChunkAllocator::create(system->stateSize());
        // start is owned by the fixture and destroyed in TearDown. The simulations only copy it.
        start = system->initialState();
    }
    void TearDown() override {
        start->destroy();
        EngineTest::TearDown();
    }
    // These read the zone as a difference matrix: entry (1,0) bounds x − 0 from above, and entry
    // (0,1) bounds 0 − x, so it holds the negated lower bound of x.
    static int32_t upperBound(const GlobalState* s) { return s->getUnpackedZone()->get(1, 0); }
    static int32_t lowerBound(const GlobalState* s) { return s->getUnpackedZone()->get(0, 1); }

    Ref<Transition> toL1, toL2, never;
    Ref<System> system;
    Ref<Allocator> allocator;
    GlobalState* start = nullptr;
};

TEST_F(TraceSimulationTest, ReplaysEveryStepWithDelay) {
    Ref<MemoryTraceStore> store(new MemoryTraceStore());
    int root = store->add(nullptr, -1);
    const Transition* first[] = {toL1.get(), nullptr};
    const Transition* second[] = {toL2.get(), nullptr};
    int a = store->add(first, root);
    int b = store->add(second, a);
    // The trace ends at b, so its steps are {toL1} and then {toL2}, in root-to-leaf order.
    Ref<TraceSimulation> replay(new TraceSimulation(store->createTrace(b), system, allocator, start));

    ASSERT_FALSE(replay->atEnd());
    EXPECT_EQ(replay->getState()->location(0), 0);
    // Before any step is taken, the start (x = 0) has already been delayed and cut by L0's
    // invariant, which leaves x <= 5.
    EXPECT_EQ(upperBound(replay->getState()), rawBound(5, false));
    EXPECT_EQ(replay->step()[0], toL1.get());
    EXPECT_EQ(replay->getState()->location(0), 1);
    // toL1 needs x >= 3 and resets x. The result is delayed again and cut by L1's invariant x <=
    // 2.
    EXPECT_EQ(upperBound(replay->getState()), rawBound(2, false));
    // Since the reset, the lower bound of x stays 0.
    EXPECT_EQ(lowerBound(replay->getState()), kLessEqualZero);
    ASSERT_FALSE(replay->atEnd());
    EXPECT_EQ(replay->step()[0], toL2.get());
    ASSERT_TRUE(replay->atEnd());
    ASSERT_NE(replay->getState(), nullptr);
    EXPECT_EQ(replay->getState()->location(0), 2);
    // L2 has no invariant, so after the delay x has no upper bound.
    EXPECT_EQ(upperBound(replay->getState()), kNoBound);
    // Entry (0,1) holding −1 means x >= 1: toL2's guard raised the lower bound, and delay does not
    // lower it.
    EXPECT_EQ(lowerBound(replay->getState()), rawBound(-1, false));
    // The start state is only copied.
    EXPECT_EQ(start->location(0), 0);
    // The start zone is still the single point x = 0.
    EXPECT_EQ(upperBound(start), kLessEqualZero);
}

TEST_F(TraceSimulationTest, EmptyTraceHoldsTheDelayedStart) {
    Ref<TraceSimulation> replay(new TraceSimulation(Ref<Trace>(new NullTrace()), system, allocator, start));
    EXPECT_TRUE(replay->atEnd());
    ASSERT_NE(replay->getState(), nullptr);
    // With no steps there is nothing to replay, but the held state is still the delayed start,
    // bounded by x <= 5.
    EXPECT_EQ(upperBound(replay->getState()), rawBound(5, false));
}

TEST_F(TraceSimulationTest, StartOutsideItsInvariantEndsAtOnce) {
    // x = 7 lies outside L0's invariant x <= 5. The delayed start is empty, so the replay ends at
    // once with no state and no step to offer.
    start->getUnpackedZone()->setClock(1, 7);
    const Transition* step[] = {toL1.get(), nullptr};
    Ref<TraceSimulation> replay(new TraceSimulation(Ref<Trace>(new OneStepTrace(step)), system, allocator, start));
    EXPECT_TRUE(replay->atEnd());
    EXPECT_EQ(replay->getState(), nullptr);
}

TEST_F(TraceSimulationTest, RejectedStepEndsTheReplay) {
    // never needs x >= 7, but L0's invariant keeps x <= 5, so its successor is empty.
    const Transition* step[] = {never.get(), nullptr};
    Ref<TraceSimulation> replay(new TraceSimulation(Ref<Trace>(new OneStepTrace(step)), system, allocator, start));
    ASSERT_FALSE(replay->atEnd());
    // step() still returns the list it tried. Only afterwards does the replay report the end and
    // drop its state.
    EXPECT_EQ(replay->step()[0], never.get());
    EXPECT_TRUE(replay->atEnd());
    EXPECT_EQ(replay->getState(), nullptr);
}

// Which lists of edges a replay step takes, against a reading of the network's moves that
// does not enumerate anything: every listed edge leaves its process's current location with
// a true guard, no process moves twice, and the list is one internal edge, a sender with one
// receiver on a binary channel, or a sender followed, in process order, by one receiver of
// every other process that can receive on a broadcast channel; while a process is in a
// committed location some mover must be.
struct EdgeSpec {
    // process is an index; from and to are location numbers. A sync of 0 marks an internal edge;
    // isMove reads a positive sync as sending on that channel and a negative one as receiving.
    // guard becomes a constant true or false guard.
    int process, from, to, sync;
    bool guard;
};

class ReplayMovesTest : public fixture::ModelTest {
protected:
    // These are the sync codes used in the specs table, in their positive (sending) form.
    static constexpr int kBinary = 1, kBroadcast = 2;
    // P1's L1 is committed.
    static bool committed(int process, int location) { return process == 1 && location == 1; }

    void SetUp() override {
        ModelTest::SetUp();
        ClockInfo::addClock("t(0)");
        ChannelInfo::add(false, false, "c");
        ChannelInfo::add(false, true, "b");
        // A spec's index is also its index in transitions. Specs 3 and 8 have false guards, so
        // they can never be part of a move.
        specs = {
            {0, 0, 1, 0, true},           {0, 0, 1, kBinary, true},     {0, 0, 1, kBroadcast, true},
            {0, 1, 0, 0, false},          {1, 0, 1, -kBinary, true},    {1, 0, 1, -kBroadcast, true},
            {1, 1, 0, -kBroadcast, true}, {1, 1, 0, 0, true},           {2, 0, 1, -kBroadcast, false},
            {2, 1, 0, -kBroadcast, true}, {2, 0, 1, kBroadcast, true},  {2, 1, 1, -kBroadcast, true},
        };
        std::vector<std::vector<Ref<Transition>>> edges(3);
        for (const EdgeSpec& e : specs) {
            Ref<Transition> t = fixture::edge(e.from, e.to, fixture::sync(e.sync), fixture::constant(e.guard ? 1 : 0));
            edges[e.process].push_back(t);
            transitions.push_back(t);
        }
        std::vector<Ref<Process>> processes;
        for (int p = 0; p < 3; ++p) {
            std::string name = "P" + std::to_string(p);
            // Only P1 gets a committed location, L1, which matches committed().
            processes.push_back(fixture::process(name.c_str(), 2, edges[p], 0, p == 1 ? std::set<int>{1} : std::set<int>{}));
        }
        system = fixture::system(processes);
        system->analyse();
        allocator = NewChunkAllocator::create(system->stateSize());
    }

    // The rule applies to the location vector at and to a list of spec indices. For example, at
    // {0,0,0} the list {2,5} is a move: P0 sends on the broadcast channel, P1 receives, and P2's
    // only receive from location 0 (spec 8) has a false guard. At {0,1,0} the list {2} alone is
    // rejected, because P1 can receive via spec 6 and must be included.
    bool isMove(const std::vector<int>& at, const std::vector<int>& list) const {
        std::vector<bool> moved(3, false);
        bool stateCommitted = false, moverCommitted = false;
        for (int p = 0; p < 3; ++p) stateCommitted = stateCommitted || committed(p, at[p]);
        for (int i : list) {
            const EdgeSpec& e = specs[i];
            // A listed edge must leave its process's current location with a true guard. A second
            // edge of the same process in the list rejects it, so repeated indices never pass.
            if (at[e.process] != e.from || !e.guard || moved[e.process]) return false;
            moved[e.process] = true;
            moverCommitted = moverCommitted || committed(e.process, at[e.process]);
        }
        // While any process is committed, at least one mover must itself be committed.
        if (stateCommitted && !moverCommitted) return false;
        const EdgeSpec& first = specs[list[0]];
        // An internal edge is a move only when it stands alone.
        if (first.sync == 0) return list.size() == 1;
        // A receiver can never lead the list.
        if (first.sync < 0) return false;
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (specs[list[i]].sync != -first.sync) return false;
            // From the second element on, receivers must come in increasing process order.
            if (i > 1 && specs[list[i]].process < specs[list[i - 1]].process) return false;
        }
        // Binary means exactly one receiver, so a lone sender is rejected.
        if (first.sync == kBinary) return list.size() == 2;
        // For a broadcast, every other process whose current location has an enabled receive must
        // take part, and no other process may.
        for (int p = 0; p < 3; ++p) {
            if (p == first.process) continue;
            bool canReceive = false;
            for (const EdgeSpec& e : specs)
                canReceive = canReceive || (e.process == p && e.from == at[p] && e.sync == -first.sync && e.guard);
            if (canReceive != moved[p]) return false;
        }
        return true;
    }

    std::vector<EdgeSpec> specs;
    std::vector<Ref<Transition>> transitions;
    Ref<System> system;
    Ref<Allocator> allocator;
};

TEST_F(ReplayMovesTest, TakesExactlyTheMovesOfTheNetwork) {
    const int n = static_cast<int>(specs.size());
    // Every list of one to three edges (repeats included) from every location vector.
    std::vector<std::vector<int>> lists;
    // With 12 specs this yields 12 + 144 + 1728 = 1884 lists per location vector.
    for (int a = 0; a < n; ++a) {
        lists.push_back({a});
        for (int b = 0; b < n; ++b) {
            lists.push_back({a, b});
            for (int c = 0; c < n; ++c) lists.push_back({a, b, c});
        }
    }
    int taken = 0;
    // The three low bits give each process location 0 or 1, so there are 8 vectors.
    for (int bits = 0; bits < 8; ++bits) {
        const std::vector<int> at{bits & 1, (bits >> 1) & 1, (bits >> 2) & 1};
        fixture::State start(at);
        for (const std::vector<int>& list : lists) {
            std::vector<const Transition*> step;
            for (int i : list) step.push_back(transitions[i].get());
            step.push_back(nullptr);
            Ref<TraceSimulation> replay(
                new TraceSimulation(Ref<Trace>(new OneStepTrace(step.data())), system, allocator, start));
            replay->step();
            const bool move = isMove(at, list);
            std::string text;
            for (int i : list) text += std::to_string(i) + ' ';
            // The simulation must keep a state exactly when the rule accepts the list.
            ASSERT_EQ(replay->getState() != nullptr, move)
                << "edges " << text << "from " << at[0] << at[1] << at[2];
            if (!move) continue;
            ++taken;
            std::vector<int> expected = at;
            // Each mover ends up in its edge's target location; every other process stays where it
            // was.
            for (int i : list) expected[specs[i].process] = specs[i].to;
            for (int p = 0; p < 3; ++p) EXPECT_EQ(replay->getState()->location(p), expected[p]) << text;
        }
    }
    // Moves of every kind were among the lists.
    EXPECT_GT(taken, 10);
}

TEST_F(ReplayMovesTest, AStepWithoutTransitionsOnlyLetsTimePass) {
    // P1 is in its committed L1. An empty step still leaves a state, and P1 stays in L1.
    fixture::State start({0, 1, 0});
    const Transition* none[] = {nullptr};
    Ref<TraceSimulation> replay(new TraceSimulation(Ref<Trace>(new OneStepTrace(none)), system, allocator, start));
    replay->step();
    ASSERT_NE(replay->getState(), nullptr);
    EXPECT_EQ(replay->getState()->location(1), 1);
}

}  // namespace
