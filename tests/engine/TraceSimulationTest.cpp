/*
 * Tests the replay of stored traces over a one-clock model with three locations: the replay copies
 * the start state, shows it delayed within its location's invariant, and each step() takes the
 * next transition and shows the delayed successor. The fixture builds the model, its allocator and
 * the start state in SetUp and destroys the start state in TearDown. The tests read the current
 * location and the bounds of x after each step, and check where the replay ends and that a
 * rejected start or step leaves no state.
 */
#include "engine/TraceSimulation.h"

#include <gtest/gtest.h>

#include "LivenessFixture.h"
#include "engine/MemoryTraceStore.h"
#include "engine/NullTrace.h"
#include "engine/OneStepTrace.h"
#include "model/NewChunkAllocator.h"
#include "model/RawBound.h"

using namespace liveness;
using fixture::edge;
using fixture::process;
using fixture::sync;

namespace {

// L0 (x <= 5) --x >= 3, x := 0--> L1 (x <= 2) --x >= 1--> L2; and L0 --x >= 7--> L2.
class TraceSimulationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        clocks(1);
        // never's guard x >= 7 lies beyond L0's invariant x <= 5, so it cannot be taken from the
        // start, while toL1 (x >= 3) can.
        toL1 = edge(0, 1, sync(0), constant(1), lower(1, 3), resetClock(1));
        toL2 = edge(1, 2, sync(0), constant(1), lower(1, 1));
        never = edge(0, 2, sync(0), constant(1), lower(1, 7));
        Ref<Process> p = process("P", 3, {toL1, toL2, never});
        p->getControlState(0)->setInvariant(upper(1, 5), "x<=5");
        p->getControlState(1)->setInvariant(upper(1, 2), "x<=2");
        system = finish(fixture::system({p}));
        allocator = NewChunkAllocator::create(system->stateSize());
        start = system->initialState();
    }
    void TearDown() override {
        start->destroy();
        EngineTest::TearDown();
    }
    // Entry (1, 0) bounds x - 0 from above and entry (0, 1) bounds 0 - x, so a lower bound x >= 1
    // reads as rawBound(-1, false).
    static int32_t upperBound(const GlobalState* s) { return s->getUnpackedZone()->get(1, 0); }
    static int32_t lowerBound(const GlobalState* s) { return s->getUnpackedZone()->get(0, 1); }

    Ref<Transition> toL1, toL2, never;
    Ref<System> system;
    Ref<Allocator> allocator;
    GlobalState* start = nullptr;
};

TEST_F(TraceSimulationTest, ReplaysEveryStepWithDelay) {
    Ref<MemoryTraceStore> store(new MemoryTraceStore());
    // Each add links a null-terminated array of transitions to its parent; the trace built from
    // leaf b runs root, a, b, so the replay takes toL1, then toL2.
    int root = store->add(nullptr, -1);
    const Transition* first[] = {toL1.get(), nullptr};
    const Transition* second[] = {toL2.get(), nullptr};
    int a = store->add(first, root);
    int b = store->add(second, a);
    Ref<TraceSimulation> replay(new TraceSimulation(store->createTrace(b), system, allocator, start));

    ASSERT_FALSE(replay->atEnd());
    EXPECT_EQ(replay->getState()->location(0), 0);
    EXPECT_EQ(upperBound(replay->getState()), rawBound(5, false));
    EXPECT_EQ(replay->step()[0], toL1.get());
    EXPECT_EQ(replay->getState()->location(0), 1);
    EXPECT_EQ(upperBound(replay->getState()), rawBound(2, false));
    // The reset of x gives a lower bound of exactly 0, and the delay then stops at L1's invariant
    // x <= 2.
    EXPECT_EQ(lowerBound(replay->getState()), kLessEqualZero);
    ASSERT_FALSE(replay->atEnd());
    EXPECT_EQ(replay->step()[0], toL2.get());
    ASSERT_TRUE(replay->atEnd());
    ASSERT_NE(replay->getState(), nullptr);
    EXPECT_EQ(replay->getState()->location(0), 2);
    // L2 has no invariant, so the delay removes the upper bound, while toL2's guard keeps x >= 1.
    EXPECT_EQ(upperBound(replay->getState()), kNoBound);
    EXPECT_EQ(lowerBound(replay->getState()), rawBound(-1, false));
    // The start state is only copied.
    EXPECT_EQ(start->location(0), 0);
    EXPECT_EQ(upperBound(start), kLessEqualZero);
}

TEST_F(TraceSimulationTest, EmptyTraceHoldsTheDelayedStart) {
    Ref<TraceSimulation> replay(new TraceSimulation(Ref<Trace>(new NullTrace()), system, allocator, start));
    EXPECT_TRUE(replay->atEnd());
    ASSERT_NE(replay->getState(), nullptr);
    EXPECT_EQ(upperBound(replay->getState()), rawBound(5, false));
}

TEST_F(TraceSimulationTest, StartOutsideItsInvariantEndsAtOnce) {
    // x = 7 breaks L0's invariant x <= 5, so the start has no valuation left and the replay ends
    // before taking any step.
    start->getUnpackedZone()->setClock(1, 7);
    const Transition* step[] = {toL1.get(), nullptr};
    Ref<TraceSimulation> replay(new TraceSimulation(Ref<Trace>(new OneStepTrace(step)), system, allocator, start));
    EXPECT_TRUE(replay->atEnd());
    EXPECT_EQ(replay->getState(), nullptr);
}

TEST_F(TraceSimulationTest, RejectedStepEndsTheReplay) {
    // step() still returns the rejected transition, then the replay ends with no state.
    const Transition* step[] = {never.get(), nullptr};
    Ref<TraceSimulation> replay(new TraceSimulation(Ref<Trace>(new OneStepTrace(step)), system, allocator, start));
    ASSERT_FALSE(replay->atEnd());
    EXPECT_EQ(replay->step()[0], never.get());
    EXPECT_TRUE(replay->atEnd());
    EXPECT_EQ(replay->getState(), nullptr);
}

}  // namespace
