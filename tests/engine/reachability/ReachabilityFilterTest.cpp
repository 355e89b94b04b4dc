// End-to-end reachability on hand-built and random models, under every search order,
// store representation and reduction mode, against an explicit-state oracle.

#include "engine/reachability/ReachabilityFilter.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "engine/registry/FilterConfiguration.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "engine/stages/ReductionMode.h"
#include "engine/trace/MemoryTraceStore.h"
#include "engine/sinks/StopSink.h"
#include "engine/pw/PWListFactory.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/ClockExpr.h"
#include "model/expressions/Constant.h"
#include "model/tables/ClockInfo.h"
#include "model/states/GlobalState.h"
#include "model/tables/IntegerInfo.h"
#include "model/states/NewChunkAllocator.h"
#include "model/runtime/Process.h"
#include "model/formulas/OrExpr.h"
#include "model/formulas/TCTLExpressionAdaptor.h"
#include "tests/engine/reachability/ExploreSupport.h"

using namespace explore;

namespace {

std::vector<Config> allConfigs() {
    std::vector<Config> out;
    for (int order = 0; order < 2; ++order)
        for (int rep = 0; rep < 4; ++rep)
            for (int red = 0; red < 3; ++red) out.push_back({order, rep, red});
    return out;
}

// Fischer's protocol with n processes and delay k (non-strict: wait until x >= k + 1).
ModelSpec fischer(int n, int k) {
    ModelSpec m;
    m.clocks = n;
    m.initialValues = {0};
    for (int p = 0; p < n; ++p) {
        ProcessSpec ps;
        ps.locations = 4;  // 0 idle, 1 request, 2 wait, 3 critical
        ps.invariants = {{}, {{p + 1, 0, k}}, {}, {}};
        const int id = p + 1;
        EdgeSpec e01;
        e01.from = 0, e01.to = 1, e01.guard = {{0, 0, 0}}, e01.resets = {p + 1};
        EdgeSpec e12;
        e12.from = 1, e12.to = 2, e12.sets = {{0, id}}, e12.resets = {p + 1};
        EdgeSpec e23;
        e23.from = 2, e23.to = 3, e23.guard = {{0, 0, id}}, e23.clockGuard = {{0, p + 1, -(k + 1)}};
        EdgeSpec e20;
        e20.from = 2, e20.to = 0, e20.guard = {{0, 1, id}};
        EdgeSpec e30;
        e30.from = 3, e30.to = 0, e30.sets = {{0, 0}};
        ps.edges = {e01, e12, e23, e20, e30};
        m.processes.push_back(ps);
    }
    return m;
}

// P0 resets x entering an urgent location, so x >= 1 cannot hold on leaving it; P1 starts
// committed and must move before anyone else; P2 and P3 meet on an urgent channel.
ModelSpec committedUrgent() {
    ModelSpec m;
    m.clocks = 2;
    m.initialValues = {0, 0};
    m.channels = {{true, false}};
    ProcessSpec p0;
    p0.locations = 5;
    p0.urgent = {1};
    p0.edges = {{0, 1, 0, false, {}, {}, {}, {1}},
                {1, 2, 0, false, {}, {{0, 1, -1}}, {}, {}},  // x >= 1: unreachable
                {1, 3, 0, false, {}, {{1, 0, 0}}, {}, {}},   // x <= 0
                {0, 4, 0, false, {{0, 0, 0}}, {}, {}, {}}};  // needs v0 == 0 before P1 moves
    ProcessSpec p1;
    p1.locations = 2;
    p1.committed = {0};
    p1.edges = {{0, 1, 0, false, {}, {}, {{0, 1}}, {}}};
    ProcessSpec p2;  // sends on the urgent channel once v1 == 0
    p2.locations = 3;
    p2.edges = {{0, 1, 1, true, {{1, 0, 0}}, {}, {}, {}}, {0, 2, 0, false, {}, {{0, 2, -1}}, {}, {}}};
    ProcessSpec p3;
    p3.locations = 2;
    p3.edges = {{0, 1, 1, false, {}, {}, {}, {2}}};
    m.processes = {p0, p1, p2, p3};
    return m;
}

// One sender, two receiving processes with two receiving edges each; the receivers' guards
// decide which combinations exist.
ModelSpec broadcastModel() {
    ModelSpec m;
    m.initialValues = {0, 1};
    m.channels = {{false, true}, {false, false}};
    ProcessSpec s;
    s.locations = 3;
    s.edges = {{0, 1, 1, true, {}, {}, {}, {}}, {1, 2, 1, true, {}, {}, {}, {}}};
    ProcessSpec r1;
    r1.locations = 3;
    r1.edges = {{0, 1, 1, false, {{1, 0, 1}}, {}, {{0, 1}}, {}}, {0, 2, 1, false, {{1, 1, 1}}, {}, {}, {}},
                {1, 1, 1, false, {}, {}, {}, {}}};
    ProcessSpec r2;
    r2.locations = 3;
    r2.edges = {{0, 1, 1, false, {{0, 0, 1}}, {}, {}, {}}, {0, 2, 1, false, {}, {}, {{0, 2}}, {}},
                {2, 0, 1, false, {}, {}, {}, {}}};
    m.processes = {s, r1, r2};
    return m;
}

// x1 runs alone for 2 to 3 units, then x2 is reset: from then on x1 - x2 lies in [2, 3].
ModelSpec differenceModel() {
    ModelSpec m;
    m.clocks = 2;
    ProcessSpec p;
    p.locations = 4;
    p.invariants = {{{1, 0, 3}, {2, 0, 3}}, {{2, 0, 3}, {1, 0, 6}}, {{2, 0, 3}, {1, 0, 6}},
                    {{2, 0, 3}, {1, 0, 6}}};
    p.edges = {{0, 1, 0, false, {}, {{0, 1, -2}}, {}, {2}},
               {1, 2, 0, false, {}, {{2, 1, -2}}, {}, {}},  // x1 - x2 >= 2: reachable
               {1, 3, 0, false, {}, {{1, 2, 1}}, {}, {}}};  // x1 - x2 <= 1: unreachable
    m.processes = {p};
    return m;
}

class Reachability : public ::testing::TestWithParam<Config> {
protected:
    void SetUp() override { clearTables(); }
    void TearDown() override {
        clearTables();
        ReductionMode::set(1);
    }

    // Checks the checker against the oracle (or the known answer) for every location of
    // every process and a few values of the variables.
    void agreeWithOracle(const ModelSpec& desc, const std::string& name) {
        Ref<System> system = build(desc);
        std::vector<Target> targets;
        for (std::size_t p = 0; p < desc.processes.size(); ++p)
            for (int l = 0; l < desc.processes[p].locations; ++l) targets.push_back({int(p), l, -1, 0});
        for (std::size_t v = 0; v < desc.initialValues.size(); ++v)
            for (int value = 0; value < 3; ++value) targets.push_back({-1, 0, int(v), value});
        for (const Target& t : targets) {
            const bool expected = oracleReachable(desc, t);
            const bool found = checkerReachable(system.get(), desc, targetFormula(t), GetParam());
            const std::string where = name + " " + describe(GetParam()) + " target P" +
                                      std::to_string(t.proc) + ".L" + std::to_string(t.loc) +
                                      " v" + std::to_string(t.var) + "=" + std::to_string(t.value);
            if (GetParam().representation == 2) {
                EXPECT_TRUE(!found || expected) << where << ": bit-state found an unreachable state";
            } else if (GetParam().representation == 3) {
                EXPECT_TRUE(found || !expected) << where << ": convex hull missed a reachable state";
            } else {
                EXPECT_EQ(found, expected) << where;
            }
        }
    }

    bool exact() const { return GetParam().representation < 2; }
};

TEST_P(Reachability, FischerKeepsMutualExclusion) {
    ModelSpec desc = fischer(3, 1);
    Ref<System> system = build(desc);
    // E<> two processes critical: the negation of the A[] property, which holds.
    auto critical = [](int p) { return targetFormula({p, 3, -1, 0}); };
    Ref<AbstractTCTLExpression> two[] = {
        new AndExpr(critical(0), critical(1)), new AndExpr(critical(0), critical(2)),
        new AndExpr(critical(1), critical(2))};
    Ref<AbstractTCTLExpression> violation(new OrExpr(new OrExpr(two[0], two[1]), two[2]));
    if (GetParam().representation != 3) {
        EXPECT_FALSE(checkerReachable(system.get(), desc, violation, GetParam()));
    }
    if (GetParam().representation != 2) {
        EXPECT_TRUE(checkerReachable(system.get(), desc, critical(2), GetParam()));
    }
    agreeWithOracle(fischer(2, 1), "fischer2");
}

TEST_P(Reachability, CommittedAndUrgentLocations) {
    ModelSpec desc = committedUrgent();
    if (exact()) {
        Ref<System> system = build(desc);
        EXPECT_FALSE(checkerReachable(system.get(), desc, targetFormula({0, 2, -1, 0}), GetParam()));
        EXPECT_TRUE(checkerReachable(system.get(), desc, targetFormula({0, 3, -1, 0}), GetParam()));
        EXPECT_FALSE(checkerReachable(system.get(), desc, targetFormula({0, 4, -1, 0}), GetParam()));
        // The urgent channel is enabled from the start, so P2 cannot wait for x2 >= 1.
        EXPECT_FALSE(checkerReachable(system.get(), desc, targetFormula({2, 2, -1, 0}), GetParam()));
    }
    agreeWithOracle(desc, "committed-urgent");
}

TEST_P(Reachability, BroadcastCombinations) { agreeWithOracle(broadcastModel(), "broadcast"); }

TEST_P(Reachability, DifferenceConstraints) {
    ModelSpec desc = differenceModel();
    if (exact()) {
        Ref<System> system = build(desc);
        EXPECT_TRUE(checkerReachable(system.get(), desc, targetFormula({0, 2, -1, 0}), GetParam()));
        EXPECT_FALSE(checkerReachable(system.get(), desc, targetFormula({0, 3, -1, 0}), GetParam()));
        // A query with a difference constraint of its own: x1 - x2 <= 2 holds somewhere in L1,
        // x1 - x2 <= 1 nowhere.
        Ref<AbstractTCTLExpression> inL1 = targetFormula({0, 1, -1, 0});
        Ref<Expression> one(new Constant(1)), two(new Constant(2));
        Ref<AbstractTCTLExpression> le2(new AndExpr(inL1, new ClockExpr(one, two, two, false)));
        Ref<AbstractTCTLExpression> le1(new AndExpr(inL1, new ClockExpr(one, two, one, false)));
        EXPECT_TRUE(checkerReachable(system.get(), desc, le2, GetParam()));
        EXPECT_FALSE(checkerReachable(system.get(), desc, le1, GetParam()));
    }
    agreeWithOracle(desc, "difference");
}

TEST_P(Reachability, RandomModelsAgreeWithTheOracle) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 40; ++i) {
        ModelSpec desc = randomModel(rng);
        agreeWithOracle(desc, "random#" + std::to_string(i));
        if (HasFailure()) break;
    }
}

// A second query answered from the passed list of the first gives the verdict of a fresh
// search.
TEST_P(Reachability, ReuseGivesTheVerdictOfAFreshRun) {
    if (GetParam().representation == 2) GTEST_SKIP() << "bit-state hashing cannot enumerate";
    std::mt19937 rng(777);
    for (int i = 0; i < 15; ++i) {
        ModelSpec desc = randomModel(rng);
        Ref<System> system = build(desc);
        const Config c = GetParam();
        ReductionMode::set(c.reduction);
        setPWListOptions({c.representation, c.order, 0, 1, c.reduction, 65536, 16384, 0, 0});
        NormalisationInfo info;
        info.collect(*system);
        FilterConfiguration registry;
        registry.alias("normalisation-filter", "local-normalisation-filter");
        Ref<ReachabilityFilter> checker(
            ReachabilityFilter::create(system, &createPWList, Ref<TraceStore>(), &registry));
        bool yes = true;
        checker->setProperty("reuse", &yes);
        checker->setProperty("normalisation_info", &info);
        GlobalState* initial = system->initialState();
        bool firstRun = true;
        for (std::size_t p = 0; p < desc.processes.size(); ++p) {
            for (int l = 0; l < desc.processes[p].locations; ++l) {
                Ref<AbstractTCTLExpression> query = targetFormula({int(p), l, -1, 0});
                NormalisationInfo queryInfo;  // location targets compare no clock
                checker->setProperty("expression_info", &queryInfo);
                checker->setProperty("expression", query.get());
                Ref<StopSink> sink(new StopSink(checker, nullptr));
                checker->init();
                checker->put(firstRun ? initial : nullptr);
                checker->finish();
                firstRun = false;
                const bool reused = sink->getState() != nullptr;
                const bool fresh = checkerReachable(system.get(), desc, query, c);
                // checkerReachable changed the process-wide options: set them back.
                ReductionMode::set(c.reduction);
                EXPECT_EQ(reused, fresh) << "model " << i << " P" << p << ".L" << l << " " << describe(c);
            }
        }
        initial->destroy();
        checker = nullptr;
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(AllConfigurations, Reachability, ::testing::ValuesIn(allConfigs()),
                         [](const ::testing::TestParamInfo<Config>& info) {
                             return std::string(info.param.order == 0 ? "BFS" : "DFS") + "_rep" +
                                    std::to_string(info.param.representation) + "_red" +
                                    std::to_string(info.param.reduction);
                         });

}  // namespace

// Edge cases of the search loop on small fixed models.
namespace {

class ReachabilityEdges : public ::testing::Test {
protected:
    void SetUp() override {
        clearTables();
        setPWListOptions({0, 0, 0, 1, 1, 1024, 1024, 0, 0});
        ReductionMode::set(0);
    }
    void TearDown() override {
        clearTables();
        ReductionMode::set(1);
    }
    // P0: L0 -> L1 -> L2 -> L3, all internal; x <= bound in L0 when the bound is not 0.
    ModelSpec chain(int invariant = 0) {
        ModelSpec m;
        m.clocks = 1;
        ProcessSpec p;
        p.locations = 4;
        p.invariants.resize(4);
        if (invariant != 0) p.invariants[0] = {{1, 0, invariant}};
        p.edges = {{0, 1, 0, false, {}, {}, {}, {}}, {1, 2, 0, false, {}, {}, {}, {}},
                   {2, 3, 0, false, {}, {}, {}, {}}};
        m.processes = {p};
        return m;
    }
    Ref<ReachabilityFilter> checker(Ref<TraceStore> store = Ref<TraceStore>()) {
        registry.alias("normalisation-filter", "local-normalisation-filter");
        Ref<ReachabilityFilter> c(ReachabilityFilter::create(system, &createPWList, store, &registry));
        c->setProperty("normalisation_info", &info);
        c->setProperty("expression_info", &info);
        return c;
    }
    // Runs a search of c from the model's initial state into sink.
    void search(ReachabilityFilter& c, Sink<GlobalState>& sink) {
        c.connect(&sink);
        c.init();
        GlobalState* initial = system->initialState();
        c.put(initial);
        c.finish();
        initial->destroy();
    }
    FilterConfiguration registry;
    Ref<System> system;
    NormalisationInfo info;
};

// Counts what reaches it; never stops the search.
class CountingSink : public PureSink<GlobalState> {
public:
    bool put(GlobalState* s) override {
        ++count;
        records.push_back(s->recordIndex);
        return true;
    }
    int count = 0;
    std::vector<int> records;
};

TEST_F(ReachabilityEdges, AnInitialStateOutsideItsInvariantEndsTheSearch) {
    system = build(chain(-1));  // x <= -1 holds nowhere
    Ref<ReachabilityFilter> c = checker();
    Ref<AbstractTCTLExpression> any = targetFormula({});
    c->setProperty("expression", any.get());
    CountingSink sink;
    c->connect(&sink);
    c->init();
    GlobalState* initial = system->initialState();
    EXPECT_TRUE(c->put(initial));
    c->finish();
    initial->destroy();
    EXPECT_EQ(sink.count, 0);
    EXPECT_EQ(c->getPWList()->size(), 0);
}

TEST_F(ReachabilityEdges, StopDuringTheInitialQueryExpandsNothing) {
    system = build(chain());
    Ref<ReachabilityFilter> c = checker();
    Ref<AbstractTCTLExpression> any = targetFormula({});
    c->setProperty("expression", any.get());
    Ref<StopSink> sink(new StopSink(c, nullptr));
    c->init();
    GlobalState* initial = system->initialState();
    c->put(initial);
    c->finish();
    initial->destroy();
    ASSERT_NE(sink->getState(), nullptr);
    EXPECT_EQ(sink->getState()->location(0), 0);
    // The initial state is still waiting: nothing was expanded.
    EXPECT_EQ(c->getPWList()->size(), 1);
}

TEST_F(ReachabilityEdges, EveryStoredStateIsQueriedOnceAndTracesFollowTheParents) {
    system = build(chain());
    Ref<MemoryTraceStore> store(new MemoryTraceStore());
    Ref<ReachabilityFilter> c = checker(store);
    Ref<AbstractTCTLExpression> any = targetFormula({});
    c->setProperty("expression", any.get());
    bool loud = false;
    c->setProperty("silent", &loud);
    CountingSink sink;
    c->connect(&sink);
    c->init();
    GlobalState* initial = system->initialState();
    initial->recordIndex = store->add(nullptr, -1);
    c->put(initial);
    c->finish();
    initial->destroy();
    ASSERT_EQ(sink.count, 4);
    // The last state found (L3) has a trace of three steps back to the root.
    Ref<Trace> trace = store->createTrace(sink.records.back());
    EXPECT_EQ(trace->length(), 3);
    EXPECT_EQ(c->getProperty("pwlist"), c->getPWList());
    EXPECT_EQ(c->getProperty("allocator"), c->getAllocator());
    EXPECT_EQ(c->getProperty("other"), nullptr);
}

TEST_F(ReachabilityEdges, WithoutATraceStoreStatesKeepTheirRecordIndex) {
    system = build(chain());
    Ref<ReachabilityFilter> c = checker();
    Ref<AbstractTCTLExpression> any = targetFormula({});
    c->setProperty("expression", any.get());
    CountingSink sink;
    c->connect(&sink);
    c->init();
    GlobalState* initial = system->initialState();
    initial->recordIndex = 17;
    c->put(initial);
    c->finish();
    initial->destroy();
    EXPECT_EQ(sink.records, (std::vector<int>{17, 17, 17, 17}));
}

TEST_F(ReachabilityEdges, ReuseOffersEveryStoredStateAgainWithoutClearing) {
    system = build(chain());
    Ref<ReachabilityFilter> c = checker();
    bool yes = true;
    c->setProperty("reuse", &yes);
    Ref<AbstractTCTLExpression> any = targetFormula({});
    c->setProperty("expression", any.get());
    CountingSink sink;
    search(*c, sink);
    EXPECT_EQ(sink.count, 4);
    Ref<AbstractTCTLExpression> last = targetFormula({0, 3, -1, 0});
    c->setProperty("expression", last.get());
    c->init();
    c->put(nullptr);
    c->finish();
    EXPECT_EQ(sink.count, 5);
}

}  // namespace

namespace {

// The locations of the states a finished search keeps in its list.
std::multiset<int> storedLocations(PWList& list, const System& system) {
    std::multiset<int> out;
    Ref<PureSource<GlobalStateReference*>> stored = list.enumerate();
    GlobalStateReference* reference = nullptr;
    Ref<Allocator> blocks(NewChunkAllocator::create(static_cast<std::size_t>(system.stateSize())));
    GlobalState* s = GlobalState::placeCompact(system.getProcessCount(), IntegerInfo::size(),
                                               ClockInfo::size(), blocks->allocate());
    while (stored && stored->get(&reference)) {
        reference->copyDiscrete(s);
        out.insert(s->location(0));
    }
    blocks->deallocate(s);
    return out;
}

// Which successors the list keeps, by reduction mode: every one under 0; under 1 all but
// those into a location that covers no cycle while some process is committed; under 2
// only those into a covering location. The initial state is always kept, and every state
// reaches the query whether it is kept or not. The fixture: L0 -> L1 (committed) -> L2 ->
// L3 -> L1, and L0 -> L4 (committed) -> L5.
TEST_F(ReachabilityEdges, TheReductionModesKeepTheStatesTheirRuleSays) {
    ModelSpec m;
    m.clocks = 1;
    ProcessSpec p;
    p.locations = 6;
    p.committed = {1, 4};
    p.edges = {{0, 1, 0, false, {}, {}, {}, {}}, {1, 2, 0, false, {}, {}, {}, {}},
               {2, 3, 0, false, {}, {}, {}, {}}, {3, 1, 0, false, {}, {}, {}, {}},
               {0, 4, 0, false, {}, {}, {}, {}}, {4, 5, 0, false, {}, {}, {}, {}}};
    m.processes = {p};
    system = build(m);
    const Process& process = *system->getProcess(0);
    std::set<int> covering;
    for (int l = 0; l < 6; ++l)
        if (process.isCovering(l)) covering.insert(l);
    // The analysis must cut the one cycle and nothing off it.
    ASSERT_FALSE(covering.empty());
    for (int l : covering) EXPECT_TRUE(l >= 1 && l <= 3) << l;

    std::multiset<int> expected[3] = {{0, 1, 2, 3, 4, 5}, {0, 2, 3, 5}, {0}};
    for (int l : covering) {
        expected[2].insert(l);
        if (l == 1 || l == 4) expected[1].insert(l);
    }
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE("reduction " + std::to_string(mode));
        ReductionMode::set(mode);
        Ref<ReachabilityFilter> c = checker();
        Ref<AbstractTCTLExpression> any = targetFormula({});
        c->setProperty("expression", any.get());
        CountingSink sink;
        search(*c, sink);
        EXPECT_EQ(storedLocations(*c->getPWList(), *system), expected[mode]);
        // L1 is met again through the cycle only when the first visit was not kept.
        EXPECT_GE(sink.count, 6);
    }
}

// L0 -> D0, then k committed diamonds D_i -> A_i | B_i -> D_{i+1}; D_k is committed and
// has no way out. Only L0 is kept under reductions 1 and 2, so a reused list regenerates
// every diamond state from it. narrow 0 or 1 puts x <= 5 on every A or B branch: then
// D_{i+1} is met with x <= 5 and with x unbounded, one zone within the other.
ModelSpec diamondChain(int k, int narrow = -1) {
    ModelSpec m;
    m.clocks = 1;
    ProcessSpec p;
    p.locations = 3 * k + 2;  // L0 = 0, D_i = 1 + 3i, A_i = 2 + 3i, B_i = 3 + 3i
    p.edges.push_back({0, 1, 0, false, {}, {}, {}, {}});
    for (int i = 0; i < k; ++i) {
        const int d = 1 + 3 * i;
        for (int b = 0; b < 2; ++b) {
            EdgeSpec in{d, d + 1 + b, 0, false, {}, {}, {}, {}};
            if (b == narrow) in.clockGuard = {{1, 0, 5}};
            p.edges.push_back(in);
            p.edges.push_back({d + 1 + b, d + 3, 0, false, {}, {}, {}, {}});
        }
    }
    for (int l = 1; l < p.locations; ++l) p.committed.insert(l);
    m.processes = {p};
    return m;
}

// Keeps each state it is given as its printed form, in order.
class PrintingSink : public PureSink<GlobalState> {
public:
    bool put(GlobalState* s) override {
        std::ostringstream text;
        s->print(text, 0);
        seen.push_back(text.str());
        return true;
    }
    std::vector<std::string> seen;
};

// Forks that join again must not multiply the walk over unkept states: each state of the
// chain reaches the query once (twice as many paths per diamond gave 2^k copies of the
// last one), and the reused run meets every state the fresh search met.
TEST_F(ReachabilityEdges, AReusedListMeetsEachStateOfJoiningChainsOnce) {
    const int k = 10;
    for (int narrow = -1; narrow < 2; ++narrow) {
        for (int mode = 1; mode < 3; ++mode) {
            SCOPED_TRACE("narrow " + std::to_string(narrow) + ", reduction " + std::to_string(mode));
            clearTables();
            setPWListOptions({0, 0, 0, 1, mode, 1024, 1024, 0, 0});
            ReductionMode::set(mode);
            system = build(diamondChain(k, narrow));
            info = NormalisationInfo();
            info.collect(*system);
            Ref<ReachabilityFilter> c = checker();
            bool yes = true;
            c->setProperty("reuse", &yes);
            Ref<AbstractTCTLExpression> any = targetFormula({});
            c->setProperty("expression", any.get());
            PrintingSink fresh;
            search(*c, fresh);
            ASSERT_EQ(storedLocations(*c->getPWList(), *system), std::multiset<int>{0});

            PrintingSink reused;
            c->connect(&reused);
            c->init();
            c->put(nullptr);
            c->finish();
            const std::set<std::string> distinct(reused.seen.begin(), reused.seen.end());
            EXPECT_EQ(distinct.size(), reused.seen.size()) << "a state reached the query twice";
            for (const std::string& state : fresh.seen)
                EXPECT_EQ(distinct.count(state), 1u) << "the reused run missed " << state;
            EXPECT_LE(reused.seen.size(), std::size_t(narrow < 0 ? 3 * k + 2 : 5 * k + 3));
        }
    }
}

// A finished state prunes only what it covers: with x <= 5 on the first branch, the
// narrow D_{i+1} finishes first and the wide one must still be walked, or D_k with x >= 6
// is lost; with it on the second branch the wide one finishes first and prunes the narrow.
TEST_F(ReachabilityEdges, AReusedListFindsWhatOnlyTheWiderJoinReaches) {
    const int k = 6;
    const int last = 1 + 3 * k;
    Ref<AbstractTCTLExpression> late(new AndExpr(targetFormula({0, last, -1, 0}), clockFormula({{0, 1, -6}})));
    Ref<AbstractTCTLExpression> early(new AndExpr(targetFormula({0, last, -1, 0}), clockFormula({{1, 0, 5}})));
    Ref<AbstractTCTLExpression> lateA(
        new AndExpr(targetFormula({0, last - 2, -1, 0}), clockFormula({{0, 1, -6}})));
    struct Case {
        int narrow;
        AbstractTCTLExpression* query;
        bool expected;
    } cases[] = {{0, late.get(), true},  {0, early.get(), true}, {0, lateA.get(), false},
                 {1, late.get(), true},  {1, early.get(), true}, {-1, late.get(), true}};
    for (const Case& t : cases) {
        for (int mode = 1; mode < 3; ++mode) {
            SCOPED_TRACE("narrow " + std::to_string(t.narrow) + ", reduction " + std::to_string(mode));
            clearTables();
            setPWListOptions({0, 0, 0, 1, mode, 1024, 1024, 0, 0});
            ReductionMode::set(mode);
            system = build(diamondChain(k, t.narrow));
            info = NormalisationInfo();
            info.collect(*system);
            info.collect(*t.query);
            Ref<ReachabilityFilter> c = checker();
            bool yes = true;
            c->setProperty("reuse", &yes);
            Ref<AbstractTCTLExpression> none(new TCTLExpressionAdaptor(new Constant(0)));
            c->setProperty("expression", none.get());
            CountingSink first;
            search(*c, first);
            // A reused run before the one that counts: what one run remembers is its own.
            c->init();
            c->put(nullptr);
            c->finish();
            c->setProperty("expression", t.query);
            Ref<StopSink> sink(new StopSink(c, nullptr));
            c->init();
            c->put(nullptr);
            c->finish();
            EXPECT_EQ(sink->getState() != nullptr, t.expected);
        }
    }
}

}  // namespace
