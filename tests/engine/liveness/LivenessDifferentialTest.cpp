// Liveness and leads-to verdicts on models with clock differences, under the system's
// normalisation, against the same searches over exact zones: no normalisation, and update
// hooks in the model so that the loop detector has to run every backward fixpoint to its
// end instead of refuting cycles by their time. The normalised searches run under every
// trace option (with the hidden clock or counter it adds to the model) and every
// representation. Both searches are capped by the number of successors; the normalised one
// must always end within the cap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "constraints/Cdd.h"
#include "engine/liveness/LeadsToChecker.h"
#include "engine/liveness/LivenessChecker.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "engine/pipeline/AbstractFilter.h"
#include "engine/pw/PWListFactory.h"
#include "engine/reachability/ReachabilityFilter.h"
#include "engine/registry/FilterConfiguration.h"
#include "engine/sinks/ResultSinks.h"
#include "engine/stages/ReductionMode.h"
#include "engine/trace/MemoryTraceStore.h"
#include "engine/trace/TraceStoreFilter.h"
#include "model/expressions/Constant.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/ClockExpr.h"
#include "model/formulas/OrExpr.h"
#include "model/states/GlobalState.h"
#include "model/states/IntegerVector.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"
#include "tests/engine/reachability/ExploreSupport.h"

using namespace explore;

namespace {

using Formula = Ref<AbstractTCTLExpression>;

// Counts the successors of a search and stops it once there are too many; it stands in
// for the trace-store stage and records the successors when a trace store is set.
class Cap : public AbstractFilter<Successor, Successor> {
public:
    using Connectable::setProperty;
    void connect(Sink<Successor>* next) override {
        output = next;
        recorder->connect(next);
    }
    void setProperty(const char* name, const PropertyValue& value) override {
        recorder->setProperty(name, value);
        if (std::string_view(name) == "traceStore") recording = value.get<TraceStore>() != nullptr;
    }
    bool put(Successor* s) override {
        if (++count == limit && target) target->setProperty("stop", PropertyValue());
        return recording ? recorder->put(s) : output->put(s);
    }
    static Connectable* create() { return new Cap(); }

    Ref<TraceStoreFilter> recorder{TraceStoreFilter::create()};
    bool recording = false;

    static inline long count = 0;
    static inline long limit = 0;
    static inline Connectable* target = nullptr;
};

class Identity : public AbstractFilter<Successor, Successor> {
public:
    bool put(Successor* s) override { return output->put(s); }
    static Connectable* create() { return new Identity(); }
};

// The relation key of the step counter, as the driver installs it for shortest traces.
int32_t depthKey(const GlobalState* state) { return (*state->getValuation())[IntegerInfo::find("#depth")]; }

enum class Verdict { Found, None, GaveUp };

const char* name(Verdict v) { return v == Verdict::Found ? "found" : v == Verdict::None ? "none" : "gave up"; }

struct Query {
    std::string text;
    Formula p, q;  // E[] p when q is null, else p --> q
};

// A fixed model and query with its verdict.
struct Case {
    const char* name;
    const ModelSpec* model;
    Query query;
    Verdict expected;
};

// Process 0 in location loc.
Formula at(int loc) { return targetFormula(Target{0, loc, -1, 0}); }

class LivenessDifferential : public ::testing::Test {
protected:
    void SetUp() override { clearTables(); }
    void TearDown() override {
        if (diagramClocks >= 0) cdd_done();
        GlobalState::setRelationKey(nullptr);
        clearTables();
        ReductionMode::set(1);
        setPWListOptions({1, 0, 0, 1, 1, 65536, 16384, 0, 0});
    }

    // One search for the query on a freshly built model; a witness means E[] p holds or
    // p --> q fails. Trace option 2 adds the hidden step counter with its relation key, 3
    // the hidden clock of elapsed time; every option but 0 records a trace.
    Verdict run(const ModelSpec& desc, const Query& query, bool normalised, const Config& config, long limit,
                int trace = 0) {
        Ref<System> system = build(desc);
        if (!normalised) system->addAfterUpdate(Ref<Expression>(new Constant(0)));
        GlobalState::setRelationKey(trace == 2 ? &depthKey : nullptr);
        if (trace == 2) system->addDepthCounter();
        if (trace == 3) ClockInfo::setTauIndex(ClockInfo::addClock("#tau"));
        PWListShape shape{system->getProcessCount(), IntegerInfo::size(), ClockInfo::size()};
        setPWListShape(&shape);
        // One diagram package serves every search over the same number of clocks, as it
        // serves every query of a loaded model.
        if (diagramClocks != ClockInfo::size()) {
            if (diagramClocks >= 0) cdd_done();
            EXPECT_EQ(cdd_init(64, 10000, 10000), 0);
            cdd_add_clocks(ClockInfo::size());
            diagramClocks = ClockInfo::size();
        }
        ReductionMode::set(config.reduction);
        setPWListOptions({config.representation, config.order, 0, 1, config.reduction, 65536, 16384, 0, 0});
        NormalisationInfo queryInfo;
        queryInfo.collect(*query.p);
        if (query.q) queryInfo.collect(*query.q);
        NormalisationInfo info;
        info.collect(*system);
        info.collect(*query.p);
        if (query.q) info.collect(*query.q);
        FilterConfiguration registry;
        if (normalised)
            registry.chooseNormalisation(info);
        else
            registry.set("normalisation-filter", &Identity::create);
        registry.set("tracestore-filter", &Cap::create);

        Ref<Filter<GlobalState, Witness>> checker;
        Ref<ReachabilityFilter> reachability;
        Formula both;
        if (query.q) {
            reachability = ReachabilityFilter::create(system, &createPWList, Ref<TraceStore>(), &registry);
            bool silent = true;
            reachability->setProperty("silent", &silent);
            checker = createLeadsToChecker(16384, reachability.get(), createPWList(), &registry);
            both = new OrExpr(query.p, query.q);
        } else {
            checker = createLivenessChecker(16384, createPWList(), &registry);
        }
        TraceStopSink sink(checker.get());
        Cap::count = 0;
        Cap::limit = limit;
        Cap::target = checker.get();
        checker->setProperty("system", system.get());
        Ref<TraceStore> traces;
        if (trace != 0) traces = new MemoryTraceStore();
        checker->setProperty("traceStore", traces.get());
        checker->setProperty("normalisation_info", &info);
        checker->setProperty("expression_info", &queryInfo);
        checker->setProperty("expression", query.q ? both.get() : query.p.get());
        checker->init();
        GlobalState* start = system->initialState();
        if (traces) start->recordIndex = traces->add(nullptr, -1);
        checker->put(start);
        checker->finish();
        start->destroy();
        Cap::target = nullptr;
        const bool capped = Cap::count >= limit;
        checker = Ref<Filter<GlobalState, Witness>>();
        reachability = Ref<ReachabilityFilter>();
        if (sink.isFound() && !capped) return Verdict::Found;
        return capped ? Verdict::GaveUp : Verdict::None;
    }

    // The normalised search under every trace option, each under one of the four
    // representations, against the exact verdict (GaveUp: none to compare with); decided and
    // found count the exact verdicts once.
    void compareUnderEveryTrace(const ModelSpec& m, const Query& query, Verdict exact, const Config& config,
                                const char* kind, int model, int& decided, int& found) {
        for (int trace = 0; trace < 4; ++trace) {
            const Config options{config.order, (model + trace) % 4, config.reduction};
            const Verdict normalised = run(m, query, true, options, 2000, trace);
            const std::string where = std::string(kind) + " " + std::to_string(model) + " " + query.text + ", " +
                                      describe(options) + ", trace " + std::to_string(trace);
            EXPECT_NE(normalised, Verdict::GaveUp) << where;
            if (exact == Verdict::GaveUp) continue;
            if (trace == 0) {
                ++decided;
                if (exact == Verdict::Found) ++found;
            }
            expectAgrees(exact, normalised, options, query, where);
        }
    }

    int diagramClocks = -1;

    // The exact representations must give the verdict of the exact zones. Bit-state hashing
    // and the hull only prune a liveness search, so a witness under them is a real one;
    // leads-to under the hull starts from hull states.
    static void expectAgrees(Verdict exact, Verdict normalised, const Config& options, const Query& query,
                             const std::string& where) {
        if (options.representation < 2) {
            EXPECT_EQ(name(normalised), std::string(name(exact))) << where;
        } else if (normalised == Verdict::Found && (options.representation == 2 || !query.q)) {
            EXPECT_EQ(name(exact), std::string(name(Verdict::Found))) << where;
        }
    }

    static ClockBound difference(std::mt19937& rng, int clocks) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        int i = pick(1, clocks), j = pick(1, clocks - 1);
        if (j >= i) ++j;
        return {i, j, pick(-3, 3)};
    }

    // Small models in the shape of the faults: two or three clocks, differences in guards
    // and invariants (also on locations nothing reaches), urgent locations, self-loops
    // that reset.
    static ModelSpec randomModel(std::mt19937& rng) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto chance = [&](int percent) { return pick(1, 100) <= percent; };
        ModelSpec m;
        m.clocks = pick(2, 3);
        m.initialValues = {0};
        const int processes = pick(1, 2);
        for (int p = 0; p < processes; ++p) {
            ProcessSpec ps;
            ps.locations = pick(2, 4);
            ps.invariants.resize(std::size_t(ps.locations));
            for (int l = 0; l < ps.locations; ++l) {
                // Time passes only under a bound on every clock, so the exact zones stay
                // bounded and the exact search ends (its backward fixpoints too).
                if (chance(40))
                    ps.urgent.insert(l);
                else
                    for (int x = 1; x <= m.clocks; ++x) ps.invariants[std::size_t(l)].push_back({x, 0, pick(1, 4)});
                if (chance(20)) ps.invariants[std::size_t(l)].push_back(difference(rng, m.clocks));
            }
            const int edges = pick(2, 5);
            for (int i = 0; i < edges; ++i) {
                EdgeSpec e;
                e.from = pick(0, ps.locations - 1);
                e.to = chance(30) ? e.from : pick(0, ps.locations - 1);
                if (chance(30)) e.clockGuard.push_back(difference(rng, m.clocks));
                if (chance(40)) {
                    const int x = pick(1, m.clocks);
                    if (chance(50))
                        e.clockGuard.push_back({x, 0, pick(0, 3)});
                    else
                        e.clockGuard.push_back({0, x, -pick(0, 3)});
                }
                if (chance(60)) e.resets.push_back(pick(1, m.clocks));
                if (chance(20)) e.sets.push_back({0, pick(0, 1)});
                if (chance(15)) e.guard.push_back({0, 0, pick(0, 1)});
                ps.edges.push_back(e);
            }
            m.processes.push_back(ps);
        }
        return m;
    }

    // Three clocks, each process with a location S and a clock c read only there (in S's
    // invariant and its outgoing guards, with differences) and reset on every edge into S,
    // so that c is freed everywhere else; two or more differences in all. Elsewhere time
    // passes under bounds on every other clock, or not at all.
    // unbounded: whether some clock u is left unbounded (see below), which the exact search
    // cannot follow to an end.
    static ModelSpec freedClockModel(std::mt19937& rng, std::vector<int>& freed, bool& unbounded) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto chance = [&](int percent) { return pick(1, 100) <= percent; };
        ModelSpec m;
        m.clocks = 3;
        m.initialValues = {0};
        freed.clear();
        unbounded = false;
        const int processes = pick(1, 2);
        for (int p = 0; p < processes; ++p) {
            const int c = p == 0 ? pick(1, 3) : (freed[0] % 3) + 1;
            freed.push_back(c);
            auto other = [&] {
                int x = pick(1, 2);
                return x >= c ? x + 1 : x;
            };
            auto across = [&] {
                const int x = other(), k = pick(-3, 3);
                return chance(50) ? ClockBound{c, x, k} : ClockBound{x, c, k};
            };
            // Sometimes a clock u that nothing resets or bounds, compared only as x - u <= k
            // with k >= 0 (so with no constant of its own): its lower bound grows with
            // time, and its zones repeat only through extrapolation.
            int u = chance(50) ? other() : 0;
            if (p > 0) u = 0;
            unbounded = unbounded || u != 0;
            auto otherThanU = [&] {
                for (;;) {
                    const int x = other();
                    if (x != u) return x;
                }
            };
            ProcessSpec ps;
            ps.locations = pick(3, 4);
            const int special = pick(1, ps.locations - 1);
            // Sometimes nothing enters S: c is then freed everywhere reachable, and S's
            // differences only cut its freed zones.
            const bool enterS = chance(60);
            ps.invariants.resize(std::size_t(ps.locations));
            for (int l = 0; l < ps.locations; ++l) {
                auto& inv = ps.invariants[std::size_t(l)];
                if (l != special && chance(30)) {
                    ps.urgent.insert(l);
                    continue;
                }
                for (int x = 1; x <= m.clocks; ++x)
                    if ((x != c || l == special) && x != u) inv.push_back({x, 0, pick(1, 4)});
                if (l == special) inv.push_back(across());
            }
            const int edges = pick(3, 6);
            for (int i = 0; i < edges; ++i) {
                EdgeSpec e;
                e.from = i == 0 ? 0 : i == 1 ? special : pick(0, ps.locations - 1);
                e.to = i == 0 ? special : pick(0, ps.locations - 1);
                if (!enterS && e.to == special) e.to = e.from == special ? 0 : e.from;
                if (e.from == special && chance(70)) e.clockGuard.push_back(across());
                if (u && chance(50)) e.clockGuard.push_back({otherThanU(), u, pick(0, 3)});
                if (chance(30)) {
                    const int x = u ? otherThanU() : other();
                    e.clockGuard.push_back(chance(50) ? ClockBound{x, 0, pick(0, 3)} : ClockBound{0, x, -pick(0, 3)});
                }
                if (e.to == special) e.resets.push_back(c);
                if (chance(40)) e.resets.push_back(u ? otherThanU() : other());
                if (chance(15)) e.sets.push_back({0, pick(0, 1)});
                if (chance(15)) e.guard.push_back({0, 0, pick(0, 1)});
                ps.edges.push_back(e);
            }
            m.processes.push_back(ps);
        }
        return m;
    }

    // avoid: clocks the queries must not read (a query's clocks are active everywhere).
    static std::vector<Query> queries(const ModelSpec& m, std::mt19937& rng, const std::vector<int>& avoid = {}) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const int last = m.processes[0].locations - 1;
        const int a = pick(0, last), b = pick(0, last);
        std::vector<int> readable;
        for (int x = 1; x <= m.clocks; ++x)
            if (std::find(avoid.begin(), avoid.end(), x) == avoid.end()) readable.push_back(x);
        auto readableClock = [&] { return readable[std::size_t(pick(0, int(readable.size()) - 1))]; };
        ClockBound bound = difference(rng, m.clocks);
        if (readable.size() >= 2) {
            bound.i = readableClock();
            do bound.j = readableClock();
            while (bound.j == bound.i);
        } else {
            bound = {readable[0], 0, pick(0, 3)};
        }
        const ClockBound upper{readableClock(), 0, pick(1, 4)};
        std::string la = "P0.L" + std::to_string(a), lb = "P0.L" + std::to_string(b);
        std::string diff = "x" + std::to_string(bound.i) + (bound.j ? " - x" + std::to_string(bound.j) : "") +
                           " <= " + std::to_string(bound.c);
        std::string up = "x" + std::to_string(upper.i) + " <= " + std::to_string(upper.c);
        return {
            {"E[] " + la, at(a), Formula()},
            {"A<> " + la + " (E[] not " + la + ")", at(a)->negate(), Formula()},
            {"E[] " + diff, clockFormula({bound}), Formula()},
            {"E[] " + up + " or " + diff, Formula(new OrExpr(clockFormula({upper}), clockFormula({bound}))),
             Formula()},
            {"A<> " + up + " (E[] not " + up + ")", clockFormula({upper})->negate(), Formula()},
            {la + " --> " + lb, at(a), at(b)},
        };
    }
};

// The small models of the faults: the normalisation frees an inactive clock and splits the
// zone on a difference, so a successor equals a state on the search path.
TEST_F(LivenessDifferential, EqualSuccessorsEndTheSearch) {
    // Urgent A with a self-loop resetting x; B, which nothing reaches, goes back to A when
    // x - y >= 2.
    ModelSpec urgentLoop;
    urgentLoop.clocks = 2;
    urgentLoop.initialValues = {0};
    {
        ProcessSpec p;
        p.locations = 2;
        p.urgent = {0};
        EdgeSpec loop;
        loop.resets = {1};
        EdgeSpec back;
        back.from = 1;
        back.clockGuard = {{2, 1, -2}};
        p.edges = {loop, back};
        urgentLoop.processes = {p};
    }
    // A -> C, C -> C resetting z; D, which nothing reaches, has the invariant z - x <= 0.
    ModelSpec freeClock;
    freeClock.clocks = 2;
    freeClock.initialValues = {0};
    {
        ProcessSpec p;
        p.locations = 3;
        p.invariants = {{}, {}, {{2, 1, 0}}};
        EdgeSpec enter;
        enter.to = 1;
        EdgeSpec loop;
        loop.from = loop.to = 1;
        loop.resets = {2};
        p.edges = {enter, loop};
        freeClock.processes = {p};
    }
    const Case cases[] = {
        {"urgent loop", &urgentLoop, {"E[] T.A", at(0), Formula()}, Verdict::Found},
        {"urgent loop", &urgentLoop, {"A<> T.B", at(1)->negate(), Formula()}, Verdict::Found},
        {"urgent loop", &urgentLoop, {"T.A --> T.B", at(0), at(1)}, Verdict::Found},
        // A<> x >= 5 fails exactly when E[] x < 5 holds.
        {"free clock", &freeClock, {"E[] x < 5", clockFormula({{0, 1, -5}})->negate(), Formula()}, Verdict::Found},
        {"free clock", &freeClock, {"P.A --> x >= 5", at(0), clockFormula({{0, 1, -5}})}, Verdict::Found},
        {"free clock", &freeClock, {"E[] not P.D", at(2)->negate(), Formula()}, Verdict::Found},
    };
    for (const Case& c : cases)
        for (int representation : {0, 1})
            for (int reduction : {0, 1, 2}) {
                const Config config{1, representation, reduction};
                EXPECT_STREQ(name(run(*c.model, c.query, true, config, 2000)), name(c.expected))
                    << c.name << ": " << c.query.text << ", " << describe(config);
            }
}

// A clock that only grows, or a hull that only grows, must not keep a search from ending.
// Elapsed time (trace option 3) is a clock no guard reads and nothing resets, and each
// round of a cycle raises its lower bound; a successor widened by the hull store after the
// cycle test could repeat a path state. Every case must end, and the exact representations
// must give the verdict of the model without hidden clock or counter.
TEST_F(LivenessDifferential, GrowingClocksAndHullsEndTheSearch) {
    // A (invariant x <= 2) loops when x >= 1 resetting x; B, which nothing reaches, loops
    // when x - y <= 1.
    ModelSpec elapsed;
    elapsed.clocks = 2;
    elapsed.initialValues = {0};
    {
        ProcessSpec p;
        p.locations = 2;
        p.invariants = {{{1, 0, 2}}};
        EdgeSpec loop;
        loop.clockGuard = {{0, 1, -1}};
        loop.resets = {1};
        EdgeSpec other;
        other.from = other.to = 1;
        other.clockGuard = {{1, 2, 1}};
        p.edges = {loop, other};
        elapsed.processes = {p};
    }
    // P loops on x == 2 resetting x; Q goes A -> B on y == 2; R goes A -> B resetting y.
    ModelSpec hull;
    hull.clocks = 2;
    hull.initialValues = {0};
    {
        ProcessSpec p, q, r;
        EdgeSpec loop;
        loop.clockGuard = {{1, 0, 2}, {0, 1, -2}};
        loop.resets = {1};
        p.edges = {loop};
        q.locations = 2;
        EdgeSpec wait;
        wait.to = 1;
        wait.clockGuard = {{2, 0, 2}, {0, 2, -2}};
        q.edges = {wait};
        r.locations = 2;
        EdgeSpec reset;
        reset.to = 1;
        reset.resets = {2};
        r.edges = {reset};
        hull.processes = {p, q, r};
    }
    const Formula yAtMost2 = clockFormula({{2, 0, 2}});
    const Formula yAbove2(new ClockExpr(Ref<Expression>(new Constant(0)), Ref<Expression>(new Constant(2)),
                                        Ref<Expression>(new Constant(-2)), true));
    const Case cases[] = {
        {"elapsed time", &elapsed, {"E[] P.A", at(0), Formula()}, Verdict::Found},
        {"elapsed time", &elapsed, {"A<> P.B", at(1)->negate(), Formula()}, Verdict::Found},
        {"elapsed time", &elapsed, {"P.A --> P.B", at(0), at(1)}, Verdict::Found},
        {"hull", &hull, {"E[] y <= 2", yAtMost2, Formula()}, Verdict::None},
        {"hull", &hull, {"A<> y > 2", yAbove2->negate(), Formula()}, Verdict::None},
        {"hull", &hull, {"P.A --> y > 2", at(0), yAbove2}, Verdict::None},
    };
    for (const Case& c : cases)
        for (int trace = 0; trace < 4; ++trace)
            for (int representation : {0, 1, 3})
                for (int order : {0, 1}) {
                    const Config config{order, representation, 1};
                    const Verdict v = run(*c.model, c.query, true, config, 2000, trace);
                    const std::string where = std::string(c.name) + ": " + c.query.text + ", " + describe(config) +
                                              ", trace " + std::to_string(trace);
                    EXPECT_NE(v, Verdict::GaveUp) << where;
                    if (representation < 2) {
                        EXPECT_STREQ(name(v), name(c.expected)) << where;
                    } else if (v == Verdict::Found && !c.query.q) {
                        // The hull only prunes a liveness search: its witness is a real one.
                        // (Leads-to starts from the hull states of its reachability part.)
                        EXPECT_STREQ(name(c.expected), name(Verdict::Found)) << where;
                    }
                }
}

TEST_F(LivenessDifferential, RandomModelsAgreeWithExactZones) {
    std::mt19937 rng(20261216);
    int decided = 0, found = 0;
    // With a successor equal to a path state not closing a cycle, the first models that
    // search for ever come after about two hundred; the sanitizer build, some fifty times
    // slower here, runs a quarter of them.
#if defined(__SANITIZE_ADDRESS__)
    const int models = 100;
#else
    const int models = 400;
#endif
    for (int model = 0; model < models; ++model) {
        const ModelSpec m = randomModel(rng);
        const std::vector<Query> qs = queries(m, rng);
        const Config config{1, model % 2, model % 3};
        for (const Query& query : qs) {
            const Verdict exact = run(m, query, false, config, 3000);
            compareUnderEveryTrace(m, query, exact, config, "model", model, decided, found);
        }
    }
    // The generator must keep producing decided queries of both outcomes.
    EXPECT_GT(found, 0);
    EXPECT_GT(decided - found, 0);
}

// Freed clocks cut by differences: the split and the basic normalisation must leave a
// clock alone where it is freed, and the liveness search must still end and agree.
TEST_F(LivenessDifferential, FreedClocksWithDifferencesAgreeWithExactZones) {
    std::mt19937 rng(20261217);
    int decided = 0, found = 0;
#if defined(__SANITIZE_ADDRESS__)
    const int models = 60;
#else
    const int models = 240;
#endif
    std::vector<int> freed;
    int unboundedModels = 0;
    for (int model = 0; model < models; ++model) {
        bool unbounded;
        const ModelSpec m = freedClockModel(rng, freed, unbounded);
        const std::vector<Query> qs = queries(m, rng, freed);
        const Config config{1, model % 2, model % 3};
        unboundedModels += unbounded;
        for (const Query& query : qs) {
            // Exact zones of a clock that grows without bound never repeat, and c grows
            // outside S: the exact reachability part of leads-to, which no cap stops, would
            // not end.
            const Verdict exact = unbounded || query.q ? Verdict::GaveUp : run(m, query, false, config, 3000);
            compareUnderEveryTrace(m, query, exact, config, "freed model", model, decided, found);
        }
    }
    EXPECT_GT(unboundedModels, 0);
    EXPECT_GT(found, 0);
    EXPECT_GT(decided - found, 0);
    std::printf("freed-clock models: %d decided, %d with a witness, %d unbounded\n", decided, found,
                unboundedModels);
}

}  // namespace
