#include "engine/liveness/LeadsToChecker.h"

#include <gtest/gtest.h>

#include "LivenessFixture.h"
#include "engine/liveness/LivenessChecker.h"
#include "engine/pw/PWListFactory.h"
#include "engine/reachability/ReachabilityFilter.h"
#include "engine/sinks/ResultSinks.h"
#include "engine/trace/MemoryTraceStore.h"

using namespace liveness;
using fixture::edge;
using fixture::process;
using fixture::sync;

namespace {

class LeadsToCheckerTest : public EngineTest {
protected:
    void TearDown() override {
        if (start) start->destroy();
        start = nullptr;
        checker = Ref<LeadsToChecker>();
        reachability = Ref<ReachabilityFilter>();
        EngineTest::TearDown();
    }

    // Runs p --> q from the initial state; the witness, if any, is in sink.
    void run(Ref<System> s, Formula p, Formula q) {
        store = new MemoryTraceStore();
        root = store->add(nullptr, -1);
        start = s->initialState();
        start->recordIndex = root;
        reachability = ReachabilityFilter::create(s, &createPWList, store, registry());
        checker = createLeadsToChecker(16384, reachability.get(), createPWList(), registry());
        sink.reset(new TraceStopSink(checker.get()));
        checker->setProperty("system", s.get());
        checker->setProperty("traceStore", store.get());
        Formula both = either(p, q);
        checker->setProperty("expression", both.get());
        checker->init();
        checker->put(start);
        checker->finish();
    }

    // L0 (x <= 5) --x >= guard--> L1, which has no invariant and no edges.
    Ref<System> exitModel(int guard) {
        Ref<Process> p = process("P", 2, {edge(0, 1, sync(0), constant(1), lower(1, guard))});
        p->getControlState(0)->setInvariant(upper(1, 5), "x<=5");
        return finish(fixture::system({p}));
    }

    Ref<MemoryTraceStore> store;
    Ref<ReachabilityFilter> reachability;
    Ref<LeadsToChecker> checker;
    std::unique_ptr<TraceStopSink> sink;
    GlobalState* start = nullptr;
    int root = -1;
};

TEST_F(LeadsToCheckerTest, HoldsWhenEveryRunReachesQ) {
    clocks(1);
    run(exitModel(3), at(0, 0), at(0, 1));
    EXPECT_FALSE(sink->isFound());
}

// The p state deadlocks outside q: the witness is that state.
TEST_F(LeadsToCheckerTest, FailsWithTheDeadlockOfAPState) {
    clocks(1);
    run(exitModel(7), at(0, 0), at(0, 1));
    ASSERT_TRUE(sink->isFound());
    EXPECT_EQ(sink->getWitness(), Witness(root, root));
    EXPECT_TRUE(checker->getLivenessChecker()->isStopped());
}

// p never holds: the liveness checker is never asked, so even a model that stays in not q
// for ever has no counterexample.
TEST_F(LeadsToCheckerTest, PNeverHolds) {
    clocks(1);
    run(exitModel(7), at(0, 1), at(0, 0));
    EXPECT_FALSE(sink->isFound());
}

// p and q together in a location that nothing leaves: the search for not q is empty.
TEST_F(LeadsToCheckerTest, PAndQTogether) {
    clocks(1);
    run(finish(fixture::system({process("P", 1, {})})), truth(), truth());
    EXPECT_FALSE(sink->isFound());
}

// From the urgent L1 (p) a run may go on to L2 and stay there for ever without q: the
// witness lies below the state that the reachability search handed over, and its trace
// runs through both searches.
TEST_F(LeadsToCheckerTest, WitnessBelowAReachedState) {
    clocks(1);
    Ref<System> s = finish(fixture::system({process("P", 4, {edge(0, 1), edge(1, 2), edge(1, 3)}, 0, {}, {0, 1})}));
    run(s, at(0, 1), at(0, 3));
    ASSERT_TRUE(sink->isFound());
    // Root, then L1 (3 words), then L2 from L1.
    EXPECT_EQ(sink->getWitness(), Witness(root + 4, root + 4));
    EXPECT_EQ(store->createTrace(sink->getWitness().first)->length(), 2);
}

// A chain of k committed diamonds (D_i -> A_i | B_i -> D_i+1, then END): A0 --> END and
// (A0 or B0) --> END explore the same reachable states, and the second search, from B0,
// meets D1 finished by the first: it adds only that one successor (three trace words),
// also under the reductions, which leave D1 out of the store.
TEST_F(LeadsToCheckerTest, LaterSearchesStopAtTransientStatesFinishedBefore) {
    constexpr int k = 8;
    const int end = 3 * k + 1;
    const std::vector<Ref<Transition>> edges = diamondChain(k);
    std::set<int> committed;
    for (int l = 0; l < end; ++l) committed.insert(l);
    for (int reduction : {0, 1, 2}) {
        SCOPED_TRACE(reduction);
        int words[2];
        for (int both : {0, 1}) {
            SetUp();
            clocks(1);
            ReductionMode::set(reduction);
            Formula p = both ? either(at(0, 1), at(0, 2)) : at(0, 1);
            run(finish(fixture::system({process("P", end + 1, edges, 0, committed)})), p, at(0, end));
            EXPECT_FALSE(sink->isFound());
            words[both] = store->add(nullptr, -1) - root;
            TearDown();
        }
        EXPECT_EQ(words[1], words[0] + 3);
    }
}

}  // namespace
