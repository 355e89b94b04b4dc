// The stage registry and the result sinks.

#include "engine/registry/FilterConfiguration.h"

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

#include "engine/normalisation/LocalNormalisationFilter.h"
#include "engine/normalisation/NormalisationFilter.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "engine/sinks/ResultSinks.h"
#include "engine/sinks/StopSink.h"
#include "engine/stages/DelayFilter.h"
#include "engine/stages/JobProgressFilter.h"
#include "engine/stages/NewProgress.h"
#include "model/formulas/ClockExpr.h"
#include "model/states/NewChunkAllocator.h"
#include "tests/model/runtime/ModelFixture.h"

using namespace fixture;

namespace {

template <class T>
bool makes(const FilterConfiguration& registry, const char* key) {
    // The Ref owns the created stage and releases it on return; an unknown key gives a null
    // pointer, so the cast check yields false.
    Ref<Connectable> stage(registry.create(key));
    return dynamic_cast<T*>(stage.get()) != nullptr;
}

// An alias points a key at another key's factory, a later alias on the same key replaces the
// earlier one, and set() installs a factory of its own.
TEST(FilterConfigurationTest, AliasesAndReplacements) {
    FilterConfiguration registry;
    EXPECT_TRUE(makes<NormalisationFilter>(registry, "normalisation-filter"));
    // From here on "normalisation-filter" builds whatever "local-normalisation-filter" builds.
    registry.alias("normalisation-filter", "local-normalisation-filter");
    EXPECT_TRUE(makes<LocalNormalisationFilter>(registry, "normalisation-filter"));
    // Re-aliasing to the difference key brings back a plain NormalisationFilter, so the second
    // alias overrides the first.
    registry.alias("normalisation-filter", "difference-normalisation-filter");
    EXPECT_TRUE(makes<NormalisationFilter>(registry, "normalisation-filter"));

    // Static, so the capture-free lambda can count its calls without capturing anything.
    static int calls = 0;
    registry.set("progress-filter", []() -> Connectable* {
        ++calls;
        return new DelayFilter();
    });
    // Two creations and two calls: the registry runs the factory on every create() and keeps no
    // built stage.
    EXPECT_TRUE(makes<DelayFilter>(registry, "progress-filter"));
    EXPECT_TRUE(makes<DelayFilter>(registry, "progress-filter"));
    EXPECT_EQ(calls, 2);
    // An unknown key yields nullptr from create(), while aliasing to an unknown target throws Bug.
    EXPECT_EQ(registry.create("no-such-stage"), nullptr);
    EXPECT_THROW(registry.alias("x", "no-such-stage"), Bug);
    // createAs<T> throws Bug when the built stage is not a T; a delay filter is not a NewProgress.
    EXPECT_THROW(registry.createAs<NewProgress>("delay-filter"), Bug);
    // Each creation is a new stage.
    Ref<Connectable> a(registry.create("delay-filter")), b(registry.create("delay-filter"));
    EXPECT_NE(a.get(), b.get());
}

// Registers clocks t(0), x and y, which get indices 0, 1 and 2 in that order.
class NormalisationChoiceTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        for (const char* name : {"t(0)", "x", "y"}) ClockInfo::addClock(name);
    }
    // Collects one clock atom over clocks i and j with bound 2. With j = 0 (t(0)) it is the bound
    // x <= 2; with j = 2 it is the difference x - y <= 2.
    static NormalisationInfo collected(int i, int j) {
        NormalisationInfo info;
        Ref<AbstractTCTLExpression> atom(new ClockExpr(constant(i), constant(j), constant(2), false));
        info.collect(*atom);
        return info;
    }
};

// x - y <= 2 is a difference constraint, x <= 2 is none; the choice is made afresh each time.
TEST_F(NormalisationChoiceTest, DifferenceConstraintsChooseTheDifferenceNormalisation) {
    const NormalisationInfo bound = collected(1, 0), difference = collected(1, 2);
    FilterConfiguration registry;
    // No difference constraint was collected, so the local normalisation is chosen.
    registry.chooseNormalisation(bound);
    EXPECT_TRUE(makes<LocalNormalisationFilter>(registry, "normalisation-filter"));
    registry.chooseNormalisation(difference);
    EXPECT_TRUE(makes<NormalisationFilter>(registry, "normalisation-filter"));
    // Choosing again after the difference case goes back to local, so no earlier choice sticks.
    registry.chooseNormalisation(bound);
    EXPECT_TRUE(makes<LocalNormalisationFilter>(registry, "normalisation-filter"));
}

// A pipeline that records the keys it is given.
class Watched : public AbstractFilter<GlobalState, GlobalState> {
public:
    using Connectable::setProperty;
    // Records every property name, plus the value whenever it holds an int, so the tests can see
    // which keys a sink sends upstream and the costs it reports.
    void setProperty(const char* name, const PropertyValue& value) override {
        keys.push_back(name);
        if (const int* c = value.get<int>()) costs.push_back(*c);
    }
    // Passes each state straight on to the attached sink.
    bool put(GlobalState* s) override { return output->put(s); }
    Sink<GlobalState>* sink() const { return output; }
    std::vector<std::string> keys;
    std::vector<int> costs;
};

// Cost is the first integer variable, "cost", or 0 when the state has no valuation. The const_cast
// is needed because getVariables() is called on a non-const state.
int costOf(const GlobalState* s) { return s->getValuation() ? const_cast<GlobalState*>(s)->getVariables()[0] : 0; }

class SinkTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ClockInfo::addClock("t(0)");
        // One clock and one variable "cost" with range 0..100 and initial value 0.
        IntegerInfo::addVariable("cost", 0, 100, 0);
    }
};

TEST_F(SinkTest, MinCostSinkKeepsTheFirstStateOfLeastCost) {
    Ref<Watched> pipeline(new Watched());
    Ref<MinCostSink> sink(new MinCostSink(pipeline, &costOf));
    // Building the sink attaches it as the pipeline's output.
    EXPECT_EQ(pipeline->sink(), sink.get());
    // Drops whatever was recorded while the sink was being built, so only reports caused by the
    // puts below remain.
    pipeline->keys.clear();
    pipeline->costs.clear();
    int serial = 0;
    // Costs 7, 5, 6, 5 with record indices 0..3: 7 is the first and is reported, 5 improves on it,
    // 6 does not, and the second 5 only ties, so exactly two reports are made.
    for (int cost : {7, 5, 6, 5}) {
        State s({0});
        s->getVariables()[0] = cost;
        s->recordIndex = serial++;
        EXPECT_TRUE(pipeline->put(s));
    }
    EXPECT_EQ(pipeline->keys, (std::vector<std::string>{"minCost", "minCost"}));
    EXPECT_EQ(pipeline->costs, (std::vector<int>{7, 5}));
    ASSERT_NE(sink->getState(), nullptr);
    // Record 1 is the first state of cost 5; the later tie does not replace it.
    EXPECT_EQ(sink->getState()->recordIndex, 1);
    EXPECT_EQ(sink->getBestCost(), 5);
}

TEST_F(SinkTest, StopSinkStopsAndKeepsTheLastState) {
    Ref<Watched> pipeline(new Watched());
    // No cost function is given, so the best cost stays at kNoCostBound.
    Ref<StopSink> sink(new StopSink(pipeline, nullptr));
    EXPECT_EQ(sink->getState(), nullptr);
    for (int record : {3, 4}) {
        State s({0});
        s->recordIndex = record;
        pipeline->put(s);
    }
    EXPECT_EQ(sink->getBestCost(), kNoCostBound);
    // One "minCost" is sent when the sink is built, then one "stop" for each state put.
    EXPECT_EQ(pipeline->keys, (std::vector<std::string>{"minCost", "stop", "stop"}));
    ASSERT_NE(sink->getState(), nullptr);
    // The sink keeps the last state it received, record 4.
    EXPECT_EQ(sink->getState()->recordIndex, 4);
}

TEST_F(SinkTest, TraceStopSinkTakesTheWitness) {
    class Checker : public AbstractFilter<GlobalState, Witness> {
    public:
        using Connectable::setProperty;
        void setProperty(const char* name, const PropertyValue&) override { keys.push_back(name); }
        bool put(GlobalState*) override {
            // Every input becomes the witness {2, 9}; the local w only lives during the output
            // call.
            Witness w{2, 9};
            return output->put(&w);
        }
        std::vector<std::string> keys;
    };
    Ref<Checker> checker(new Checker());
    Ref<TraceStopSink> sink(new TraceStopSink(checker.get()));
    EXPECT_FALSE(sink->isFound());
    // A null input is harmless because Checker ignores its argument.
    checker->put(nullptr);
    EXPECT_TRUE(sink->isFound());
    EXPECT_EQ(sink->getWitness(), (Witness{2, 9}));
    // Taking the witness sends exactly one "stop" upstream.
    EXPECT_EQ(checker->keys, (std::vector<std::string>{"stop"}));
}

TEST_F(SinkTest, SimulatorEndsPassOrCollectStates) {
    ClockInfo::addClock("x");
    // Blocks are sized by compactBytes for this model's compact state.
    Ref<NewChunkAllocator> allocator = NewChunkAllocator::create(GlobalState::compactBytes(1, 1, 2));
    Ref<EvaluateClockGuardFilter> guard(new EvaluateClockGuardFilter(allocator));
    std::vector<CollectSuccessorSink::Entry> entries;
    CollectSuccessorSink collect(&entries);
    guard->connect(&collect);
    State heap({0});
    // A null-terminated transition list with no entries.
    const Transition* none[] = {nullptr};
    Successor item(heap->copyInto(allocator->allocate()), none);
    EXPECT_TRUE(guard->put(&item));
    ASSERT_EQ(entries.size(), 1u);
    // The collector keeps the very state pointer it was given, together with an empty transition
    // list.
    EXPECT_EQ(entries[0].state, item.first);
    EXPECT_TRUE(entries[0].transitions.empty());
    // x >= 3 on an edge, with x in [0, 0]: the state goes back.
    Ref<Transition> t = edge(0, 1, sync(0), constant(1),
                             new ClockExpr(constant(0), constant(1), constant(-3), false));
    const Transition* one[] = {t.get(), nullptr};
    State zero({0});
    // After close(), this bound keeps x at 0, as the comment above states.
    zero.zone()->tightenRaw(1, 0, 1);
    zero.zone()->close();
    Successor blocked(zero->copyInto(allocator->allocate()), one);
    // The guard x >= 3 cannot hold, so put() returns false and nothing is collected.
    EXPECT_FALSE(guard->put(&blocked));
    EXPECT_EQ(entries.size(), 1u);
    // Collected states are left to the caller, so the test returns the block itself.
    allocator->deallocate(entries[0].state);
    DummySink dummy;
    // DummySink accepts any successor and returns true.
    EXPECT_TRUE(dummy.put(&item));
}

}  // namespace

namespace {

// End of chain that accepts everything, so the stages under test only count.
class PassOn : public Sink<Successor> {
public:
    bool put(Successor*) override { return true; }
};

TEST(ProgressTest, TheFirstReportComesAfterAThousandStates) {
    NewProgress progress;
    PassOn end;
    progress.connect(&end);
    // Null contents are fine here: the progress stage only counts the item.
    Successor item(nullptr, nullptr);
    ::testing::internal::CaptureStderr();
    // The first 1000 states print nothing at all.
    for (int i = 0; i < 1000; ++i) progress.put(&item);
    const std::string quiet = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(quiet, "");
    // Sleeps 2 ms so that some time has passed before the next state triggers a report.
    usleep(2000);
    ::testing::internal::CaptureStderr();
    progress.put(&item);
    const std::string line = ::testing::internal::GetCapturedStderr();
    // rfind(..., 0) == 0 tests that the line starts with the prefix.
    EXPECT_EQ(line.rfind("Throughput: ", 0), 0u) << line;
    EXPECT_NE(line.find(" states/sec, Load: 0 states"), std::string::npos) << line;
    // The line ends in a carriage return, so the next report overwrites it on a terminal.
    EXPECT_EQ(line.back(), '\r');
    EXPECT_EQ(progress.getTotal(), 1001);
}

struct FakeJob {
    void setExploredStates(int n) { explored = n; }
    void setStoredStates(int n) { stored = n; }
    // -1 marks a count that was never reported.
    int explored = -1, stored = -1;
};

TEST(ProgressTest, JobProgressCountsSuccessorsPerRun) {
    JobProgressFilter<FakeJob> progress;
    FakeJob job;
    // The job the filter reports to is handed over as a property.
    progress.setProperty("job", &job);
    PassOn end;
    progress.connect(&end);
    progress.init();
    Successor item(nullptr, nullptr);
    progress.put(&item);
    progress.put(&item);
    EXPECT_EQ(job.explored, 2);
    // Stored is reported as 0 for these successors, which carry no state.
    EXPECT_EQ(job.stored, 0);
    // init() restarts the count, so the next put reports 1 and not 3.
    progress.init();
    progress.put(&item);
    EXPECT_EQ(job.explored, 1);
}

}  // namespace
