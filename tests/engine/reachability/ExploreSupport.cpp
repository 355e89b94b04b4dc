/*
 * Builds engine systems from small plain model descriptions and checks reachability on them two
 * ways: with the real reachability filter and with an independent explicit-state oracle.
 * randomModel generates descriptions for comparing the two. build fills the global clock, variable
 * and channel tables and sets the list shape, so it must run before checkerReachable uses the
 * system it returns; clearTables undoes it. The oracle explores integer clock values
 * breadth-first, with clocks saturated just above the largest constant. It applies committed,
 * urgent and binary and broadcast synchronisation rules itself rather than using the engine.
 */
#include "tests/engine/reachability/ExploreSupport.h"

#include <algorithm>
#include <deque>
#include <map>

#include "engine/normalisation/NormalisationInfo.h"
#include "engine/pw/PWListFactory.h"
#include "engine/reachability/ReachabilityFilter.h"
#include "engine/registry/FilterConfiguration.h"
#include "engine/sinks/StopSink.h"
#include "engine/stages/ReductionMode.h"
#include "model/expressions/Constant.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/ClockExpr.h"
#include "model/formulas/TCTLExpressionAdaptor.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/tables/ChannelInfo.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/ConstantInfo.h"
#include "model/tables/IntegerInfo.h"

namespace explore {

// Also unsets the list shape and the tau clock index, so nothing from a previous model outlives
// the tables.
void clearTables() {
    setPWListShape(nullptr);
    ClockInfo::clear();
    ClockInfo::setTauIndex(-1);
    IntegerInfo::clear();
    ChannelInfo::clear();
    ConstantInfo::clear();
}

namespace {

Ref<Expression> constant(int32_t v) { return Ref<Expression>(new Constant(v)); }

// Ops 0 to 3 mean ==, !=, <= and >=; any other op acts as >=.
bool holds(const IntCond& c, int32_t v) {
    switch (c.op) {
        case 0: return v == c.c;
        case 1: return v != c.c;
        case 2: return v <= c.c;
        default: return v >= c.c;
    }
}

}  // namespace

// Each bound becomes one atom over clocks b.i and b.j with constant b.c, and the atoms are chained
// into a left-nested conjunction. An empty list gives the constant 1, so a missing guard or
// invariant is true.
Ref<AbstractTCTLExpression> clockFormula(const std::vector<ClockBound>& bounds) {
    Ref<AbstractTCTLExpression> f;
    for (const ClockBound& b : bounds) {
        Ref<AbstractTCTLExpression> atom(
            new ClockExpr(constant(b.i), constant(b.j), constant(b.c), false));
        f = f ? Ref<AbstractTCTLExpression>(new AndExpr(f, atom)) : atom;
    }
    if (!f) f = new TCTLExpressionAdaptor(constant(1));
    return f;
}

// A negative proc or var leaves that part unchecked, so a target with both negative holds in every
// state. t is captured by value, so the formula does not depend on the caller's Target.
Ref<AbstractTCTLExpression> targetFormula(const Target& t) {
    return new TCTLExpressionAdaptor(new Fn([t](PublicState* s) {
        if (t.proc >= 0 && s->getLocation(t.proc) != t.loc) return 0;
        if (t.var >= 0 && s->getVariables()[t.var] != t.value) return 0;
        return 1;
    }));
}

// Clock 0 is the reference clock and x1 to xN follow, so clock indices in the description match
// table indices. Channels are numbered from 1 because sync value 0 means no synchronisation.
Ref<System> build(const ModelSpec& desc) {
    clearTables();
    ClockInfo::addClock("t(0)");
    for (int i = 1; i <= desc.clocks; ++i) ClockInfo::addClock(("x" + std::to_string(i)).c_str());
    for (std::size_t i = 0; i < desc.initialValues.size(); ++i)
        IntegerInfo::addVariable(("v" + std::to_string(i)).c_str(), -100, 100, desc.initialValues[i]);
    for (std::size_t i = 0; i < desc.channels.size(); ++i)
        ChannelInfo::add(desc.channels[i].urgent, desc.channels[i].broadcast,
                         ("c" + std::to_string(i + 1)).c_str());

    Ref<System> system(new System(static_cast<int>(desc.processes.size())));
    for (std::size_t p = 0; p < desc.processes.size(); ++p) {
        const ProcessSpec& ps = desc.processes[p];
        std::string name = "P" + std::to_string(p);
        Ref<Process> process(new Process(static_cast<int16_t>(ps.locations), name.c_str()));
        for (int l = 0; l < ps.locations; ++l) {
            std::string n = "L" + std::to_string(l);
            Ref<ControlState> cs(new ControlState(static_cast<int16_t>(l), n.c_str(),
                                                  ps.committed.count(l) > 0, ps.urgent.count(l) > 0));
            // Locations past the end of invariants, or with an empty list, get no invariant.
            if (l < static_cast<int>(ps.invariants.size()) && !ps.invariants[l].empty())
                cs->setInvariant(clockFormula(ps.invariants[l]), "inv");
            process->setControlState(l, cs);
        }
        std::vector<Ref<Transition>> edges;
        for (const EdgeSpec& e : ps.edges) {
            Ref<Transition> t(new Transition());
            t->setSource(static_cast<int16_t>(e.from));
            t->setTarget(static_cast<int16_t>(e.to));
            // The sign gives the direction. Example: channel 2 gives sync 2 on a send edge and -2
            // on a receive edge; channel 0 gives 0.
            t->setSync(constant(e.channel == 0 ? 0 : (e.send ? e.channel : -e.channel)), nullptr);
            std::vector<IntCond> guard = e.guard;
            // The guard is copied into the closure, so the closure owns its conditions and does
            // not depend on the description outliving the system.
            t->setGuard(new Fn([guard](PublicState* s) {
                            for (const IntCond& c : guard)
                                if (!holds(c, s->getVariables()[c.var])) return 0;
                            return 1;
                        }),
                        clockFormula(e.clockGuard), nullptr);
            // The clock sets name the clocks the guard reads, leaving out the reference clock 0,
            // and the clocks the edge resets.
            std::set<int32_t> guardClocks, resetClocks(e.resets.begin(), e.resets.end());
            for (const ClockBound& b : e.clockGuard) {
                if (b.i != 0) guardClocks.insert(b.i);
                if (b.j != 0) guardClocks.insert(b.j);
            }
            // An edge with neither sets nor resets gets no assignment at all.
            if (!e.sets.empty() || !e.resets.empty()) {
                auto sets = e.sets;
                auto resets = e.resets;
                t->setAssign(new Fn([sets, resets](PublicState* s) {
                                 for (auto [v, value] : sets) s->getVariables()[v] = value;
                                 for (int x : resets) s->reset(x, 0);
                                 return 0;
                             }),
                             nullptr);
            }
            t->setClockSets(guardClocks, resetClocks);
            edges.push_back(t);
        }
        process->setTransitions(edges);
        process->setInitial(static_cast<int16_t>(ps.initial));
        system->setProcess(static_cast<int>(p), process);
    }
    // The shape is set only after analyse, and its clock count includes the reference clock.
    system->analyse();
    PWListShape shape{system->getProcessCount(), IntegerInfo::size(), ClockInfo::size()};
    setPWListShape(&shape);
    return system;
}

// ---------------------------------------------------------------------------------------
// Oracle.

namespace {

// Ordered lexicographically so that a whole state can key the seen set.
struct OState {
    std::vector<int> locs, vars, clocks;  // clocks[0] is the reference clock, always 0
    bool operator<(const OState& o) const {
        return std::tie(locs, vars, clocks) < std::tie(o.locs, o.vars, o.clocks);
    }
};

class Oracle {
public:
    // cap is one more than the largest absolute constant in any guard or invariant, and at least
    // 1; delay never lets a clock grow past it. Example: constants 2 and -3 give cap 4.
    Oracle(const ModelSpec& desc) : desc(desc) {
        cap = 1;
        auto see = [&](const ClockBound& b) { cap = std::max(cap, std::abs(b.c) + 1); };
        for (const ProcessSpec& p : desc.processes) {
            for (const auto& inv : p.invariants)
                for (const ClockBound& b : inv) see(b);
            for (const EdgeSpec& e : p.edges)
                for (const ClockBound& b : e.clockGuard) see(b);
        }
    }

    // Breadth-first search in which a state is queued only when the seen set first takes it. The
    // target is tested on dequeue, so the initial state counts, but an initial state that breaks
    // an invariant reaches nothing.
    bool reachable(const Target& target) {
        OState init;
        for (const ProcessSpec& p : desc.processes) init.locs.push_back(p.initial);
        init.vars = desc.initialValues;
        init.clocks.assign(std::size_t(desc.clocks + 1), 0);
        if (!invariantsHold(init)) return false;
        std::set<OState> seen{init};
        std::deque<OState> queue{init};
        while (!queue.empty()) {
            OState s = queue.front();
            queue.pop_front();
            if (meets(s, target)) return true;
            std::vector<OState> next;
            successors(s, next);
            for (OState& n : next)
                if (seen.insert(n).second) queue.push_back(std::move(n));
        }
        return false;
    }

private:
    bool meets(const OState& s, const Target& t) const {
        if (t.proc >= 0 && s.locs[std::size_t(t.proc)] != t.loc) return false;
        if (t.var >= 0 && s.vars[std::size_t(t.var)] != t.value) return false;
        return true;
    }
    // Reads b as clocks[i] - clocks[j] <= c. With clocks[0] fixed at 0, {x, 0, c} is x <= c and
    // {0, x, -c} is x >= c.
    bool bound(const OState& s, const ClockBound& b) const {
        return s.clocks[std::size_t(b.i)] - s.clocks[std::size_t(b.j)] <= b.c;
    }
    bool bounds(const OState& s, const std::vector<ClockBound>& bs) const {
        for (const ClockBound& b : bs)
            if (!bound(s, b)) return false;
        return true;
    }
    bool intGuard(const OState& s, const EdgeSpec& e) const {
        for (const IntCond& c : e.guard)
            if (!holds(c, s.vars[std::size_t(c.var)])) return false;
        return true;
    }
    // A process in a location with no listed invariant is unconstrained.
    bool invariantsHold(const OState& s) const {
        for (std::size_t p = 0; p < desc.processes.size(); ++p) {
            const auto& inv = desc.processes[p].invariants;
            const int l = s.locs[p];
            if (l < static_cast<int>(inv.size()) && !bounds(s, inv[std::size_t(l)])) return false;
        }
        return true;
    }
    bool committedAt(const OState& s, std::size_t p) const {
        return desc.processes[p].committed.count(s.locs[p]) > 0;
    }
    // Enabled by the integer guard, from the current location of p.
    std::vector<const EdgeSpec*> edgesOf(const OState& s, std::size_t p, int channel, bool send) const {
        // On channel 0 the send flag is ignored, so every internal edge from the location
        // qualifies. Clock guards are left to take.
        std::vector<const EdgeSpec*> out;
        for (const EdgeSpec& e : desc.processes[p].edges)
            if (e.from == s.locs[p] && e.channel == channel && (channel == 0 || e.send == send) &&
                intGuard(s, e))
                out.push_back(&e);
        return out;
    }
    void take(const OState& s, const std::vector<std::pair<std::size_t, const EdgeSpec*>>& moves,
              std::vector<OState>& out) const {
        // All clock guards are checked on the source state before any update, so one move's reset
        // cannot enable another move's guard. Locations change first, then each move's sets and
        // resets apply in move order, so a later move's set of the same variable wins. The result
        // is kept only if every invariant holds.
        for (auto& [p, e] : moves)
            if (!bounds(s, e->clockGuard)) return;
        OState n = s;
        for (auto& [p, e] : moves) n.locs[p] = e->to;
        for (auto& [p, e] : moves) {
            for (auto [v, value] : e->sets) n.vars[std::size_t(v)] = value;
            for (int x : e->resets) n.clocks[std::size_t(x)] = 0;
        }
        if (invariantsHold(n)) out.push_back(std::move(n));
    }
    // When any process is committed, an internal edge needs a committed mover, a binary sync needs
    // a committed sender or receiver, and delay is off.
    void successors(const OState& s, std::vector<OState>& out) const {
        const std::size_t n = desc.processes.size();
        bool committed = false;
        for (std::size_t p = 0; p < n; ++p) committed = committed || committedAt(s, p);
        for (std::size_t p = 0; p < n; ++p) {
            if (committed && !committedAt(s, p)) continue;
            for (const EdgeSpec* e : edgesOf(s, p, 0, false)) take(s, {{p, e}}, out);
        }
        // urgentSync records any urgent synchronisation that the integer guards allow, before the
        // committed and clock checks, and it forbids delay. On a broadcast channel an enabled
        // sender alone sets it, with or without receivers.
        bool urgentSync = false;
        for (std::size_t k = 1; k <= desc.channels.size(); ++k) {
            const ChannelSpec& ch = desc.channels[k - 1];
            for (std::size_t p = 0; p < n; ++p) {
                for (const EdgeSpec* snd : edgesOf(s, p, int(k), true)) {
                    if (ch.broadcast) {
                        if (ch.urgent) urgentSync = true;
                        std::vector<std::pair<std::size_t, const EdgeSpec*>> moves{{p, snd}};
                        broadcast(s, p, int(k), committed, 0, moves, out);
                        continue;
                    }
                    for (std::size_t q = 0; q < n; ++q) {
                        if (q == p) continue;
                        for (const EdgeSpec* rcv : edgesOf(s, q, int(k), false)) {
                            if (ch.urgent) urgentSync = true;
                            if (committed && !committedAt(s, p) && !committedAt(s, q)) continue;
                            take(s, {{p, snd}, {q, rcv}}, out);
                        }
                    }
                }
            }
        }
        // Delay advances every non-reference clock by one unit, saturating at cap. It is blocked
        // by a committed process, an urgent sync, or any process in an urgent location. Example:
        // with cap 4, clocks (0, 3, 4) become (0, 4, 4).
        bool delay = !committed && !urgentSync;
        for (std::size_t p = 0; p < n; ++p)
            if (desc.processes[p].urgent.count(s.locs[p]) > 0) delay = false;
        if (delay) {
            OState d = s;
            for (std::size_t x = 1; x < d.clocks.size(); ++x) d.clocks[x] = std::min(d.clocks[x] + 1, cap);
            if (invariantsHold(d)) out.push_back(std::move(d));
        }
    }
    void broadcast(const OState& s, std::size_t sender, int k, bool committed, std::size_t q,
                   std::vector<std::pair<std::size_t, const EdgeSpec*>>& moves,
                   std::vector<OState>& out) const {
        // All processes are decided. The combination is taken if no process is committed or if any
        // mover, the sender included, is committed.
        if (q == desc.processes.size()) {
            bool ok = !committed;
            for (auto& [p, e] : moves) ok = ok || committedAt(s, p);
            if (ok) take(s, moves, out);
            return;
        }
        // The sender never receives its own broadcast. A process with no integer-enabled receiving
        // edge stays out of the combination, and one with several such edges branches into one
        // combination per edge. Example: receivers with two and one edges give two combinations.
        std::vector<const EdgeSpec*> receivers;
        if (q != sender) receivers = edgesOf(s, q, k, false);
        if (receivers.empty()) {
            broadcast(s, sender, k, committed, q + 1, moves, out);
            return;
        }
        for (const EdgeSpec* r : receivers) {
            moves.push_back({q, r});
            broadcast(s, sender, k, committed, q + 1, moves, out);
            moves.pop_back();
        }
    }

    const ModelSpec& desc;
    int cap;
};

}  // namespace

bool oracleReachable(const ModelSpec& desc, const Target& target) {
    return Oracle(desc).reachable(target);
}

// Order 0 prints as BFS and any other order as DFS.
std::string describe(const Config& c) {
    return std::string(c.order == 0 ? "BFS" : "DFS") + " representation " +
           std::to_string(c.representation) + " reduction " + std::to_string(c.reduction);
}

bool checkerReachable(System* system, const ModelSpec&, const Ref<AbstractTCTLExpression>& query,
                      const Config& config) {
    // The reduction mode and list options are process-wide settings, so they are set before the
    // filter is created.
    ReductionMode::set(config.reduction);
    setPWListOptions({config.representation, config.order, 0, 1, config.reduction, 65536, 16384, 0, 0});
    NormalisationInfo queryInfo;
    // The query alone is collected as the expression info, while the normalisation is chosen from
    // the system and the query together.
    queryInfo.collect(*query);
    NormalisationInfo info;
    info.collect(*system);
    info.collect(*query);
    FilterConfiguration registry;
    registry.chooseNormalisation(info);
    Ref<ReachabilityFilter> checker(
        ReachabilityFilter::create(system, &createPWList, Ref<TraceStore>(), &registry));
    checker->setProperty("normalisation_info", &info);
    checker->setProperty("expression_info", &queryInfo);
    checker->setProperty("expression", query.get());
    Ref<StopSink> sink(new StopSink(checker, nullptr));
    checker->init();
    // The initial state is put once and destroyed after finish.
    GlobalState* initial = system->initialState();
    checker->put(initial);
    checker->finish();
    initial->destroy();
    // A state held by the sink after finish means the query was met.
    return sink->getState() != nullptr;
}

// Every model has two variables, v0 starting at 0 and v1 at 0 or 1, and channels 1 to 4 covering
// all four combinations of urgent and broadcast. A location is committed with 15% chance and
// otherwise urgent with 10% chance. An invariant bounds one clock from above by 1 to 3.
ModelSpec randomModel(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](int percent) { return pick(1, 100) <= percent; };
    ModelSpec m;
    m.clocks = pick(0, 2);
    m.initialValues = {0, pick(0, 1)};
    m.channels = {{false, false}, {false, true}, {true, false}, {true, true}};
    const int processes = pick(2, 3);
    for (int p = 0; p < processes; ++p) {
        ProcessSpec ps;
        ps.locations = pick(2, 4);
        ps.invariants.resize(std::size_t(ps.locations));
        for (int l = 0; l < ps.locations; ++l) {
            if (chance(15))
                ps.committed.insert(l);
            else if (chance(10))
                ps.urgent.insert(l);
            if (m.clocks > 0 && chance(30)) ps.invariants[std::size_t(l)].push_back({pick(1, m.clocks), 0, pick(1, 3)});
        }
        const int edges = pick(2, 6);
        for (int i = 0; i < edges; ++i) {
            EdgeSpec e;
            e.from = pick(0, ps.locations - 1);
            e.to = pick(0, ps.locations - 1);
            // An edge is internal with 55% chance; otherwise it sends or receives with equal odds
            // on a random channel.
            if (!chance(55)) {
                e.channel = pick(1, 4);
                e.send = chance(50);
            }
            if (chance(40)) e.guard.push_back({pick(0, 1), pick(0, 3), pick(0, 2)});
            if (chance(40)) e.sets.push_back({pick(0, 1), pick(0, 2)});
            // Clock guards and resets appear only when the model has clocks. A guard takes the
            // form {x, 0, c} or {0, x, -c} with equal odds, c from 0 to 3.
            if (m.clocks > 0) {
                if (chance(35)) {
                    const int x = pick(1, m.clocks);
                    if (chance(50))
                        e.clockGuard.push_back({x, 0, pick(0, 3)});
                    else
                        e.clockGuard.push_back({0, x, -pick(0, 3)});
                }
                if (chance(35)) e.resets.push_back(pick(1, m.clocks));
            }
            ps.edges.push_back(e);
        }
        m.processes.push_back(ps);
    }
    return m;
}

}  // namespace explore
