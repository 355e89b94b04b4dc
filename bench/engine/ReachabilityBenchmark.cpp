// The full state space of Fischer's mutual exclusion protocol for 4 to 7 processes: the
// A[] property (never two processes critical) holds, so the search ends only when the
// waiting list is empty. Breadth first, reduction mode 1, local normalisation.
// A second query on a kept list: k committed diamonds that only the reduced list's one
// stored state leads into, walked again for a query that holds everywhere (nothing stops it).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "engine/registry/FilterConfiguration.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "engine/reachability/ReachabilityFilter.h"
#include "engine/stages/ReductionMode.h"
#include "engine/sinks/StopSink.h"
#include "engine/pw/PWListFactory.h"
#include "model/formulas/AndExpr.h"
#include "model/states/GlobalState.h"
#include "model/formulas/OrExpr.h"
#include "model/formulas/TCTLExpressionAdaptor.h"
#include "model/expressions/Constant.h"
#include "tests/engine/reachability/ExploreSupport.h"

using namespace explore;

namespace {

// Reset to zero at the start of each iteration and raised by Counter; after the loop it holds the
// count of the last iteration only, which is the single one because the benchmark runs with
// Iterations(1).
long successors = 0;

// Counts the successors handed from transition selection to the successor stage.
class Counter : public AbstractFilter<Successor, Successor> {
public:
    // Counts before forwarding, and passes the downstream stage's result back unchanged, so
    // inserting the counter does not alter when the search stops.
    bool put(Successor* s) override {
        ++successors;
        return output->put(s);
    }
};

// Process p owns clock p + 1 and the id p + 1, which it writes with the sets of edge 1 -> 2 and
// which the guards of 2 -> 3 and 2 -> 0 test; k appears both in location 1's invariant and, as -(k
// + 1), in the clock guard of 2 -> 3. Location 3 is the one the violation formula targets.
ModelSpec fischer(int n, int k) {
    ModelSpec m;
    m.clocks = n;
    m.initialValues = {0};
    for (int p = 0; p < n; ++p) {
        ProcessSpec ps;
        ps.locations = 4;
        ps.invariants = {{}, {{p + 1, 0, k}}, {}, {}};
        const int id = p + 1;
        EdgeSpec e01, e12, e23, e20, e30;
        e01.from = 0, e01.to = 1, e01.guard = {{0, 0, 0}}, e01.resets = {p + 1};
        e12.from = 1, e12.to = 2, e12.sets = {{0, id}}, e12.resets = {p + 1};
        e23.from = 2, e23.to = 3, e23.guard = {{0, 0, id}}, e23.clockGuard = {{0, p + 1, -(k + 1)}};
        e20.from = 2, e20.to = 0, e20.guard = {{0, 1, id}};
        e30.from = 3, e30.to = 0, e30.sets = {{0, 0}};
        ps.edges = {e01, e12, e23, e20, e30};
        m.processes.push_back(ps);
    }
    return m;
}

// The property is the disjunction, over every pair a < b, of both processes being in location 3;
// for n = 4 that is 6 pairs folded left into nested OrExpr nodes, the first pair taken as it is
// because violation starts empty.
void BM_FischerFullStateSpace(benchmark::State& bench) {
    const int n = static_cast<int>(bench.range(0));
    ModelSpec desc = fischer(n, 2);
    Ref<System> system = build(desc);
    Ref<AbstractTCTLExpression> violation;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            Ref<AbstractTCTLExpression> both(
                new AndExpr(targetFormula({a, 3, -1, 0}), targetFormula({b, 3, -1, 0})));
            violation = violation ? Ref<AbstractTCTLExpression>(new OrExpr(violation, both)) : both;
        }
    // The reduction mode is set process-wide before any checker is created, and the first field of
    // the list options selects the representation under test.
    ReductionMode::set(1);
    const int representation = static_cast<int>(bench.range(1));
    setPWListOptions({representation, 0, 0, 1, 1, 65536, 16384, 0, 0});
    NormalisationInfo info;
    info.collect(*system);
    NormalisationInfo queryInfo;
    // The progress-filter slot is replaced by a factory that builds a new Counter each time, which
    // is how successors get counted inside the checker's pipeline.
    FilterConfiguration registry;
    registry.alias("normalisation-filter", "local-normalisation-filter");
    registry.set("progress-filter", []() -> Connectable* { return new Counter(); });
    long total = 0;
    bool found = false;
    for (auto _ : bench) {
        successors = 0;
        // A fresh checker per iteration, so no passed/waiting list carries over between runs.
        Ref<ReachabilityFilter> checker(
            ReachabilityFilter::create(system, &createPWList, Ref<TraceStore>(), &registry));
        // The properties are handed pointers to these locals and to info and queryInfo, so they
        // must stay alive until finish() returns.
        bool no = false;
        checker->setProperty("silent", &no);
        checker->setProperty("normalisation_info", &info);
        checker->setProperty("expression_info", &queryInfo);
        checker->setProperty("expression", violation.get());
        Ref<StopSink> sink(new StopSink(checker, nullptr));
        // The order is init, put the initial state, then finish; the initial state is destroyed
        // only afterwards.
        checker->init();
        GlobalState* initial = system->initialState();
        checker->put(initial);
        checker->finish();
        initial->destroy();
        // The sink holds a state only if the violation formula was reached; an error is reported
        // once, after the loop.
        found = found || sink->getState() != nullptr;
        total += successors;
    }
    if (found) bench.SkipWithError("mutual exclusion violated");
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // kIsRate divides the summed count by the elapsed time.
    bench.counters["successors/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    bench.counters["successors"] = double(successors);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
    bench.counters["peakMB"] = double(usage.ru_maxrss) / 1024.0;
    clearTables();
}

// Arguments: processes, representation (0 hashing, 1 constraint-reduced).
BENCHMARK(BM_FischerFullStateSpace)
    ->ArgsProduct({{4, 5, 6, 7}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);


// L0 -> D0, then D_i -> A_i | B_i -> D_{i+1}, every location but L0 committed.
ModelSpec joiningChains(int k) {
    // For k = 2 there are 8 locations: L0 -> 1, then diamonds 1 -> {2, 3} -> 4 and 4 -> {5, 6} ->
    // 7; d + 3 of the last diamond is 3k + 1, the last location.
    ModelSpec m;
    m.clocks = 1;
    ProcessSpec p;
    p.locations = 3 * k + 2;
    p.edges.push_back({0, 1, 0, false, {}, {}, {}, {}});
    for (int i = 0; i < k; ++i) {
        const int d = 1 + 3 * i;
        for (int b = 1; b < 3; ++b) {
            p.edges.push_back({d, d + b, 0, false, {}, {}, {}, {}});
            p.edges.push_back({d + b, d + 3, 0, false, {}, {}, {}, {}});
        }
    }
    for (int l = 1; l < p.locations; ++l) p.committed.insert(l);
    m.processes = {p};
    return m;
}

// Counts the states that reach it.
class Tally : public PureSink<GlobalState> {
public:
    // Accepts every state, so nothing downstream stops the walk.
    bool put(GlobalState*) override {
        ++count;
        return true;
    }
    long count = 0;
};

// One full exploration with reuse enabled runs outside the timed loop to fill the kept list; each
// timed iteration then puts nullptr, which queries that stored list again instead of starting from
// the initial state.
void BM_ReusedJoiningChains(benchmark::State& bench) {
    const int k = static_cast<int>(bench.range(0));
    const int reduction = static_cast<int>(bench.range(1));
    Ref<System> system = build(joiningChains(k));
    ReductionMode::set(reduction);
    // The reduction argument feeds both the process-wide mode and the fifth list option, so the
    // two stay in step.
    setPWListOptions({1, 0, 0, 1, reduction, 65536, 16384, 0, 0});
    NormalisationInfo info;
    info.collect(*system);
    NormalisationInfo queryInfo;
    FilterConfiguration registry;
    registry.alias("normalisation-filter", "local-normalisation-filter");
    Ref<ReachabilityFilter> checker(
        ReachabilityFilter::create(system, &createPWList, Ref<TraceStore>(), &registry));
    bool yes = true;
    checker->setProperty("reuse", &yes);
    checker->setProperty("normalisation_info", &info);
    checker->setProperty("expression_info", &queryInfo);
    Ref<AbstractTCTLExpression> everywhere(new TCTLExpressionAdaptor(new Constant(1)));
    checker->setProperty("expression", everywhere.get());
    Tally tally;
    checker->connect(&tally);
    checker->init();
    GlobalState* initial = system->initialState();
    checker->put(initial);
    checker->finish();
    initial->destroy();
    for (auto _ : bench) {
        // Reset per iteration, so the counter reports the states reached by one query.
        tally.count = 0;
        checker->init();
        checker->put(nullptr);
        checker->finish();
    }
    bench.counters["queried"] = double(tally.count);
    // Releases the checker while tally and the property locals still exist and before the shared
    // tables are cleared.
    checker = nullptr;
    clearTables();
}

// Arguments: diamonds, reduction mode.
BENCHMARK(BM_ReusedJoiningChains)
    ->ArgsProduct({{12, 18, 24, 200}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
