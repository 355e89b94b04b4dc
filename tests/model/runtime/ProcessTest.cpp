/*
 * Checks what Process::analyse derives from a process's edges: the edge-kind matrix, each
 * location's channel and urgent sets, and the covering locations. It also checks how a System
 * records edge lists, prints and walks its processes. Each edge's synchronisation is a Probe whose
 * range lo..hi stands for the channel ids it may name, and analysed() runs the analysis before the
 * process is inspected. The covering tests compare the full analysis with SearchOnly, which runs
 * only the depth-first search, and with brute-force references over the matrix: simple-cycle
 * enumeration and coveringByRounds. ModelTest empties the global tables around each test, so
 * channels are added inside a test before anything is analysed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "model/base/Bug.h"
#include "model/runtime/ModelVisitor.h"

namespace {

using namespace fixture;

// Adds nothing to ModelTest; it only gives the suite its name.
class ProcessTest : public ModelTest {};

// A process whose plain depth-first covering search can run without the pass that
// covers the cycles it leaves.
class SearchOnly : public Process {
public:
    using Process::Process;
    // visited is sized to the location count and cleared before findCoveringLocations fills it.
    // repair reads the same vector, so search must run first on any SearchOnly before repair or
    // coveringByRounds uses visited.
    void search() {
        visited.assign(static_cast<std::size_t>(getLocationCount()), false);
        findCoveringLocations(edgeKindMatrix(), visited);
    }
    // The second pass, after search.
    void repair() { coverRemainingCycles(edgeKindMatrix(), visited); }
    // Kept as a member so that repair and the reference coveringByRounds see exactly the locations
    // the search reached.
    std::vector<bool> visited;
};

// Collects the indices where isCovering holds, so that whole covering sets can be compared with
// EXPECT_EQ.
std::set<int> coveringSet(const Process& p) {
    std::set<int> s;
    for (int i = 0; i < p.getLocationCount(); ++i)
        if (p.isCovering(i)) s.insert(i);
    return s;
}

struct EdgeSpec {
    int from, to;
    // edgesOf turns these into Probe(lo, lo, hi): evaluation yields lo while getRange reports
    // lo..hi. For example {2, 4, -71, -70} evaluates to -71 but may name a receive on channel 70
    // or 71.
    int32_t lo, hi;  // synchronisation range; the value is lo
};

std::vector<Ref<Transition>> edgesOf(const std::vector<EdgeSpec>& specs) {
    std::vector<Ref<Transition>> edges;
    for (const EdgeSpec& e : specs)
        edges.push_back(edge(e.from, e.to, new Probe(e.lo, e.lo, e.hi)));
    return edges;
}

// The initial location is set before analyse, so the reachability-based covering choice starts
// from it.
Ref<Process> analysed(int n, const std::vector<EdgeSpec>& specs, int initial = 0) {
    Ref<Process> p = process("P", n, edgesOf(specs), initial);
    p->analyse();
    return p;
}

// With two locations the matrix has four entries indexed from * 2 + to, so m[1] is the kind of the
// pair 0 -> 1. Every edge in a case goes 0 -> 1, and the entries are merged in edge order.
TEST_F(ProcessTest, EdgeKindMatrixTable) {
    ChannelInfo::add(false, false, "c");
    const int32_t tau[2] = {0, 0}, send[2] = {1, 1}, recv[2] = {-1, -1};
    const int32_t mixed[2] = {-2, 3}, recvOrNone[2] = {-3, 0};
    struct Case {
        std::vector<const int32_t*> edges;
        int expected;
    };
    // Expected merging: a send wins over everything, and the range maximum decides whether an edge
    // sends (-2..3 sends, -3..0 does not). Receive-only is kept only when the entry was empty
    // before; an internal edge before or after a receive leaves the entry internal.
    const std::vector<Case> cases = {
        {{}, Process::kNoEdge},
        {{send}, Process::kSending},
        {{recv}, Process::kReceiveOnly},
        {{tau}, Process::kInternal},
        {{recv, recv}, Process::kReceiveOnly},
        {{recv, tau}, Process::kInternal},
        {{tau, recv}, Process::kInternal},  // receive-only only from no edge
        {{send, recv}, Process::kSending},
        {{send, tau}, Process::kSending},  // a send is never overwritten
        {{tau, send}, Process::kSending},
        {{recv, send}, Process::kSending},
        {{mixed}, Process::kSending},  // the maximum decides
        {{recvOrNone}, Process::kInternal},
    };
    // Each case gets a fresh two-location process, so entries never carry over between cases.
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<EdgeSpec> specs;
        for (const int32_t* r : cases[c].edges)
            specs.push_back({0, 1, r[0], r[1]});
        Ref<Process> p = process("P", 2, edgesOf(specs));
        // The matrix is read without analyse, so it is derived directly from the edges.
        std::vector<uint8_t> m = p->edgeKindMatrix();
        EXPECT_EQ(m[1], cases[c].expected) << "case " << c;
        // The entries are uint8_t and never negative, so a zero sum means the three pairs that
        // carry no edge all stay zero.
        EXPECT_EQ(m[0] + m[2] + m[3], 0) << "case " << c;
    }
}

// Renders a set as "sK " and "rK " for each channel id from 1 to the table size, so the expected
// strings list ids in ascending order with a send before a receive.
std::string bits(const ChannelSet& s) {
    std::string out;
    for (int k = 1; k <= ChannelInfo::size(); ++k) {
        if (s.hasSend(k)) out += "s" + std::to_string(k) + " ";
        if (s.hasReceive(k)) out += "r" + std::to_string(k) + " ";
    }
    return out;
}

// Each case is one edge 0 -> 1 whose synchronisation ranges over lo..hi. binary and broadcast say
// whether location 0's urgent binary or urgent broadcast list gets one entry. channels and urgent
// are the rendered channel sets and urgent channel sets. Broadcast ids 2 and 4 never appear in
// either set, and ranges are clipped to ids 1..4, so INT_MIN..INT_MAX yields the same sets as
// -3..3.
TEST_F(ProcessTest, UrgentListsAndChannelSetsTable) {
    ChannelInfo::add(true, false, "u");   // 1 urgent binary
    ChannelInfo::add(true, true, "ub");   // 2 urgent broadcast
    ChannelInfo::add(false, false, "c");  // 3 binary
    ChannelInfo::add(false, true, "b");   // 4 broadcast
    struct Case {
        int32_t lo, hi;
        bool binary, broadcast;
        const char* channels;
        const char* urgent;
    };
    const Case cases[] = {
        {1, 1, true, false, "s1 ", "s1 "},
        {-1, -1, true, false, "r1 ", "r1 "},
        {2, 2, false, true, "", ""},
        {-2, -2, false, false, "", ""},  // a broadcast receive forces nothing
        {3, 3, false, false, "s3 ", ""},
        {-3, -3, false, false, "r3 ", ""},
        {4, 4, false, false, "", ""},
        {0, 0, false, false, "", ""},
        {1, 3, false, true, "s1 s3 ", "s1 "},     // an index over u, ub and c
        {-3, -1, false, false, "r1 r3 ", "r1 "},  // receive-only with a broadcast among them
        {-1, 1, true, false, "s1 r1 ", "s1 r1 "},
        {5, 9, false, false, "", ""},  // outside the channel table
        {INT_MIN, INT_MAX, false, true, "s1 r1 s3 r3 ", "s1 r1 "},
    };
    for (const Case& c : cases) {
        // A single edge out of location 0 makes 0 the only source location, which the check on
        // location 1 below relies on.
        Ref<Process> p = analysed(2, {{0, 1, c.lo, c.hi}});
        const ControlState& l = *p->getControlState(0);
        std::string where = std::to_string(c.lo) + ".." + std::to_string(c.hi);
        EXPECT_EQ(l.getUrgentBinary().size(), c.binary ? 1u : 0u) << where;
        EXPECT_EQ(l.getUrgentBroadcast().size(), c.broadcast ? 1u : 0u) << where;
        EXPECT_EQ(bits(l.getChannelSets()), c.channels) << where;
        EXPECT_EQ(bits(l.getUrgentChannelSets()), c.urgent) << where;
        // Only the source location's sets are filled.
        EXPECT_TRUE(p->getControlState(1)->getChannelSets().isEmpty()) << where;
    }
}

// Binary channels a (1) and b (2) and broadcast channel "all" (3). complements is expected to hold
// only for a send and a receive on a common binary channel, in either argument order. Two
// receives, different channels and a broadcast receive, which is kept out of the sets, do not
// match.
TEST_F(ProcessTest, ChannelSetsComplementExactlyForSendAndReceiveOnACommonChannel) {
    ChannelInfo::add(false, false, "a");
    ChannelInfo::add(false, false, "b");
    ChannelInfo::add(false, true, "all");
    // Location 0 sends on a, 1 receives on a, 2 receives on b, 3 receives on the broadcast.
    Ref<Process> p = analysed(5, {{0, 4, 1, 1}, {1, 4, -1, -1}, {2, 4, -2, -2}, {3, 4, -3, -3}});
    auto sets = [&](int l) { return p->getControlState(l)->getChannelSets(); };
    EXPECT_TRUE(ChannelSet::complements(sets(0), sets(1)));
    EXPECT_TRUE(ChannelSet::complements(sets(1), sets(0)));
    EXPECT_FALSE(ChannelSet::complements(sets(0), sets(2)));
    EXPECT_FALSE(ChannelSet::complements(sets(1), sets(2)));
    EXPECT_FALSE(ChannelSet::complements(sets(0), sets(3)));
    EXPECT_EQ(sets(0).wordCount(), 1);
}

// A location's sets reach the highest id its edges name, not the size of the table.
TEST_F(ProcessTest, ChannelSetsFollowTheChannelsUsed) {
    // Adds a thousand binary channels, of which only id 70 is urgent. A location's set needs words
    // only up to the highest id its edges name: ids up to 70 or 71 take three words, id 1 takes
    // one, and an internal edge takes none. The urgent sets hold only channel 70, so location 1,
    // which receives only on channel 1, has an empty urgent set.
    for (int k = 1; k <= 1000; ++k) ChannelInfo::add(k == 70, false, ("c" + std::to_string(k)).c_str());
    // 0 sends on 1 and 70, 1 receives on 1, 2 receives on 70 or 71, 3 has an internal edge.
    Ref<Process> p = analysed(5, {{0, 4, 1, 1}, {0, 4, 70, 70}, {1, 4, -1, -1}, {2, 4, -71, -70}, {3, 4, 0, 0}});
    auto sets = [&](int l) { return p->getControlState(l)->getChannelSets(); };
    auto urgent = [&](int l) { return p->getControlState(l)->getUrgentChannelSets(); };
    EXPECT_EQ(sets(0).wordCount(), 3);
    EXPECT_EQ(sets(1).wordCount(), 1);
    EXPECT_EQ(sets(2).wordCount(), 3);
    EXPECT_EQ(sets(3).wordCount(), 0);
    EXPECT_EQ(urgent(0).wordCount(), 3);
    EXPECT_EQ(urgent(1).wordCount(), 0);
    EXPECT_TRUE(ChannelSet::complements(sets(0), sets(1)));
    // Location 2 may receive on 70 or 71 and location 0 sends on 70, so they complement. Locations
    // 1 and 2 share no channel.
    EXPECT_TRUE(ChannelSet::complements(sets(2), sets(0)));
    EXPECT_FALSE(ChannelSet::complements(sets(1), sets(2)));
    EXPECT_TRUE(ChannelSet::complements(urgent(0), urgent(2)));
    EXPECT_FALSE(ChannelSet::complements(urgent(0), urgent(1)));
}

// Receive-only cycles need no covering location, and neither do cycles that cannot be reached from
// the initial location. In the internal two-cycle, the covering location follows the initial
// location. In "acyclic" the pairs 0 -> 1 -> 2 and 0 -> 2 form no cycle.
TEST_F(ProcessTest, CoveringLocationsOfSmallGraphs) {
    ChannelInfo::add(false, false, "c");
    struct Case {
        const char* what;
        int n, initial;
        std::vector<EdgeSpec> edges;
        std::set<int> covering;
    };
    const std::vector<Case> cases = {
        {"internal self-loop", 1, 0, {{0, 0, 0, 0}}, {0}},
        {"sending self-loop", 1, 0, {{0, 0, 1, 1}}, {0}},
        {"receiving self-loop", 1, 0, {{0, 0, -1, -1}}, {}},
        {"internal two-cycle from a", 2, 0, {{0, 1, 0, 0}, {1, 0, 0, 0}}, {0}},
        {"internal two-cycle from b", 2, 1, {{0, 1, 0, 0}, {1, 0, 0, 0}}, {1}},
        {"receive-only two-cycle", 2, 0, {{0, 1, -1, -1}, {1, 0, -1, -1}}, {}},
        {"send and receive two-cycle", 2, 0, {{0, 1, 1, 1}, {1, 0, -1, -1}}, {0}},
        {"receive and internal two-cycle", 2, 0, {{0, 1, -1, -1}, {1, 0, 0, 0}}, {}},
        {"unreachable self-loop", 2, 0, {{1, 1, 0, 0}, {1, 0, 0, 0}}, {}},
        {"acyclic", 3, 0, {{0, 1, 0, 0}, {1, 2, 0, 0}, {0, 2, 1, 1}}, {}},
        // The search sees only 1 -> 2 -> 4 -> 1 (covered by 2's self-loop); 1 -> 3 -> 4 -> 1
        // shares its closing edge and would stay uncovered without the second pass.
        {"cycle missed by the search",
         5,
         0,
         {{0, 1, 0, 0},
          {1, 2, 0, 0},
          {2, 2, 0, 0},
          {2, 4, 0, 0},
          {4, 1, 0, 0},
          {1, 3, 0, 0},
          {3, 4, 0, 0}},
         {1, 2}},
    };
    for (const Case& c : cases) {
        Ref<Process> p = analysed(c.n, c.edges, c.initial);
        EXPECT_EQ(coveringSet(*p), c.covering) << c.what;
    }

    // The search alone leaves the missed cycle uncovered.
    Ref<SearchOnly> plain(new SearchOnly(5, "P"));
    plain->setTransitions(edgesOf(cases.back().edges));
    plain->setInitial(0);
    plain->search();
    EXPECT_EQ(coveringSet(*plain), std::set<int>{2});
}

// Every simple cycle, as its location sequence, among the locations 0..n-1.
void simpleCycles(int n, const std::vector<uint8_t>& m,
                  const std::function<void(const std::vector<int>&)>& f) {
    std::vector<int> path;
    std::vector<bool> on(n, false);
    std::function<void(int, int)> dfs = [&](int start, int v) {
        for (int w = start; w < n; ++w) {
            if (m[v * n + w] == 0) continue;
            // An entry back to start closes a cycle. The current path is reported without start
            // repeated, so the last location's edge to start is implied.
            if (w == start) {
                f(path);
            } else if (!on[w]) {
                on[w] = true;
                path.push_back(w);
                dfs(start, w);
                path.pop_back();
                on[w] = false;
            }
        }
    };
    // path and on are reset for each start so that no marks from the previous search remain.
    for (int s = 0; s < n; ++s) {
        path = {s};
        on.assign(n, false);
        on[s] = true;
        dfs(s, s);
    }
}

// A worklist search from initial over the nonzero matrix entries; seen is set when a location is
// queued, so no location is queued twice.
std::vector<bool> reachable(int n, int initial, const std::vector<uint8_t>& m) {
    std::vector<bool> seen(n, false);
    std::vector<int> todo{initial};
    seen[initial] = true;
    while (!todo.empty()) {
        int v = todo.back();
        todo.pop_back();
        for (int w = 0; w < n; ++w)
            if (m[v * n + w] != 0 && !seen[w]) {
                seen[w] = true;
                todo.push_back(w);
            }
    }
    return seen;
}

// Cycles among reachable locations that the reduction must not skip: those with a
// sending pair or without a receive-only pair, and none of whose locations is covering.
int uncoveredCycles(const Process& p, const std::vector<uint8_t>& m) {
    const int n = p.getLocationCount();
    std::vector<bool> seen = reachable(n, p.getInitial(), m);
    int count = 0;
    simpleCycles(n, m, [&](const std::vector<int>& cycle) {
        // The cycle is a path within the graph, so when its first location is reachable, all of
        // its locations are.
        if (!seen[cycle[0]]) return;
        bool sends = false, receives = false, covered = false;
        for (std::size_t k = 0; k < cycle.size(); ++k) {
            int a = cycle[k], b = cycle[(k + 1) % cycle.size()];
            sends = sends || m[a * n + b] == Process::kSending;
            receives = receives || m[a * n + b] == Process::kReceiveOnly;
            covered = covered || p.isCovering(a);
        }
        if (!covered && (sends || !receives)) ++count;
    });
    return count;
}

// Random graphs with 1 to 6 locations and up to 2n edges; rng() % 4 gives a send for 0, a receive
// for 1 and an internal edge for 2 or 3. Checks: every non-exempt cycle is covered after the full
// analysis; covering locations are reachable; the search's covering set is a subset of the full
// set; and the full set equals the search's set whenever the search already covers every cycle.
TEST_F(ProcessTest, RandomGraphsHaveACoveringLocationOnEveryCycleThatIsNotExempt) {
    ChannelInfo::add(false, false, "c");
    std::mt19937 rng(20261215);
    int repaired = 0;
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + static_cast<int>(rng() % 6);
        const int edges = static_cast<int>(rng() % (2 * n + 1));
        std::vector<EdgeSpec> specs;
        for (int e = 0; e < edges; ++e) {
            int32_t kind = static_cast<int32_t>(rng() % 4);  // internal twice as often
            int32_t value = kind == 0 ? 1 : kind == 1 ? -1 : 0;
            specs.push_back(
                {static_cast<int>(rng() % n), static_cast<int>(rng() % n), value, value});
        }
        Ref<Process> full = analysed(n, specs);
        Ref<SearchOnly> plain(new SearchOnly(static_cast<int16_t>(n), "P"));
        plain->setTransitions(edgesOf(specs));
        plain->setInitial(0);
        plain->search();

        const std::vector<uint8_t> m = full->edgeKindMatrix();
        ASSERT_EQ(uncoveredCycles(*full, m), 0) << "round " << round;
        std::set<int> a = coveringSet(*full), b = coveringSet(*plain);
        // The initial location is 0 in both processes, so reachability is taken from 0.
        std::vector<bool> seen = reachable(n, 0, m);
        for (int v : a)
            EXPECT_TRUE(seen[v]) << "round " << round;
        for (int v : b)
            EXPECT_TRUE(a.count(v)) << "round " << round;
        // Where the search already covers every cycle its covering set stays as it is.
        if (uncoveredCycles(*plain, m) == 0)
            EXPECT_EQ(a, b) << "round " << round;
        else
            ++repaired;
    }
    // Counts rounds where the search alone left a non-exempt cycle uncovered, so the second pass
    // is shown to be exercised.
    EXPECT_GT(repaired, 0);  // the generator does reach the cycles the search misses
}

// The second pass as it was first written: one location marked per round, the strongly
// connected parts of the whole open graph found afresh for each (naive closure over the
// matrix). Kept as the reference for the set that the pass must compute.
std::set<int> coveringByRounds(int n, const std::vector<uint8_t>& m, const std::vector<bool>& visited,
                               std::set<int> covering) {
    auto parts = [&](const std::vector<bool>& open, auto edgeOk) {
        std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
        for (int u = 0; u < n; ++u)
            for (int v = 0; v < n; ++v)
                reach[u][v] = u == v || (open[u] && open[v] && m[u * n + v] != 0 && edgeOk(u, v));
        for (int k = 0; k < n; ++k)
            for (int u = 0; u < n; ++u)
                for (int v = 0; v < n; ++v)
                    if (reach[u][k] && reach[k][v]) reach[u][v] = true;
        std::vector<int> comp(n, -1);
        for (int u = 0; u < n; ++u)
            for (int v = 0; v <= u && open[u]; ++v)
                if (open[v] && reach[u][v] && reach[v][u]) {
                    comp[u] = v;
                    break;
                }
        return comp;
    };
    for (;;) {
        std::vector<bool> open(n);
        for (int v = 0; v < n; ++v) open[v] = visited[v] && !covering.count(v);
        std::vector<int> comp = parts(open, [](int, int) { return true; });
        int mark = -1;
        for (int u = 0; u < n && mark < 0; ++u)
            for (int v = 0; v < n && open[u]; ++v)
                if (v != u && open[v] && m[u * n + v] == Process::kSending && comp[u] == comp[v]) {
                    mark = v;
                    break;
                }
        if (mark < 0) {
            comp = parts(open, [&](int u, int v) { return m[u * n + v] == Process::kInternal; });
            for (int v = 0; v < n && mark < 0; ++v)
                for (int w = 0; w < n; ++w)
                    if (w != v && comp[v] >= 0 && comp[w] == comp[v]) {
                        mark = v;
                        break;
                    }
        }
        if (mark < 0) return covering;
        covering.insert(mark);
    }
}

// Random graphs with 2 to 12 locations and up to 3n edges; rng() % 5 gives a send for 0, a receive
// for 1, and otherwise an internal edge. The reference set is taken from the search's result and
// visited before repair, which changes the covering marks.
TEST_F(ProcessTest, SecondPassMarksWhatMarkingOneLocationPerRoundMarks) {
    ChannelInfo::add(false, false, "c");
    std::mt19937 rng(20261216);
    int marked = 0, severalMarks = 0;
    for (int round = 0; round < 1500; ++round) {
        const int n = 2 + static_cast<int>(rng() % 11);
        const int edges = static_cast<int>(rng() % (3 * n + 1));
        std::vector<EdgeSpec> specs;
        for (int e = 0; e < edges; ++e) {
            int32_t kind = static_cast<int32_t>(rng() % 5);  // internal more often
            int32_t value = kind == 0 ? 1 : kind == 1 ? -1 : 0;
            specs.push_back({static_cast<int>(rng() % n), static_cast<int>(rng() % n), value, value});
        }
        Ref<SearchOnly> p(new SearchOnly(static_cast<int16_t>(n), "P"));
        p->setTransitions(edgesOf(specs));
        p->setInitial(0);
        p->search();
        const std::set<int> before = coveringSet(*p);
        const std::set<int> expected = coveringByRounds(n, p->edgeKindMatrix(), p->visited, before);
        p->repair();
        ASSERT_EQ(coveringSet(*p), expected) << "round " << round;
        // marked counts rounds where the second pass added any location; severalMarks counts
        // rounds where it added at least two.
        marked += expected.size() > before.size();
        severalMarks += expected.size() > before.size() + 1;
    }
    // The generator reaches the second pass, also where it marks more than once.
    EXPECT_GT(marked, 0);
    EXPECT_GT(severalMarks, 0);
}

// The indices of edge c are already set before analyse: process 1 from its place in the system,
// and edge 2 from its place in the list. Analysing twice must not duplicate the lists. Edges keep
// their list order, and the self-loop c is listed as both outgoing and incoming at location 0.
TEST_F(ProcessTest, AnalysisFillsEdgeListsOnce) {
    Ref<Transition> a = edge(0, 1), b = edge(1, 0), c = edge(0, 0);
    Ref<Process> p = process("P", 2, {a, b, c});
    Ref<System> s = system({process("Q", 1, {}), p});
    EXPECT_EQ(c->getProcessIndex(), 1);
    EXPECT_EQ(c->getIndex(), 2);
    s->analyse();
    s->analyse();
    EXPECT_EQ(a->getProcess(), p.get());
    ASSERT_EQ(p->getOutgoing(0).size(), 2u);
    EXPECT_EQ(p->getOutgoing(0)[0].get(), a.get());
    EXPECT_EQ(p->getOutgoing(0)[1].get(), c.get());
    ASSERT_EQ(p->getIncoming(0).size(), 2u);
    EXPECT_EQ(p->getIncoming(0)[0].get(), b.get());
    EXPECT_EQ(p->getIncoming(0)[1].get(), c.get());
    EXPECT_EQ(p->getOutgoing(1).size(), 1u);
    EXPECT_EQ(p->getIncoming(1).size(), 1u);
}

// A target of 2, a source of -1 and an initial location of 2 each lie outside the locations 0..1,
// and each makes analyse throw Bug.
TEST_F(ProcessTest, AnalysisRefusesEdgesOutsideTheProcess) {
    Ref<Process> p = process("P", 2, {edge(0, 2)});
    EXPECT_THROW(p->analyse(), Bug);
    Ref<Process> q = process("Q", 2, {edge(-1, 0)});
    EXPECT_THROW(q->analyse(), Bug);
    Ref<Process> r = process("R", 2, {}, 2);
    EXPECT_THROW(r->analyse(), Bug);
}

// The guard label of edge a is null and prints as "true". Edge a carries no assignment, and it
// does not appear in the output. Locations print their invariant label, and edges print the
// process and location names.
TEST_F(ProcessTest, PrintListsLocationsAndEdges) {
    Ref<Transition> a = edge(0, 1), b = edge(1, 0);
    b->setGuard(constant(1), alwaysTrue(), "x>1");
    b->setSync(sync(0), "tau");
    b->setAssign(Ref<Expression>(), "x = 0");
    a->setSync(sync(0), "tau");
    Ref<Process> p = process("P", 2, {a, b});
    p->getControlState(0)->setInvariant(alwaysTrue(), "x<=3");
    Ref<System> s = system({p});
    s->analyse();
    std::ostringstream out;
    s->print(out);
    EXPECT_EQ(out.str(),
              "The system has 1 processes.\n\n"
              "Process: P\n"
              "  Process with 2 states.\n"
              "States:\n"
              "  +L0+ { x<=3}\n\n"
              "  L1 { }\n\n"
              "Transitions: \n"
              "  P.L0->P.L1 { true, tau }\n"
              "  P.L1->P.L0 { x>1, tau, x = 0 }\n"
              "\n");
}

// Logs each visit so that the order of the whole walk can be compared as one string.
struct Recorder : ModelVisitor {
    std::string log;
    void visitSystem(System*) override { log += "S"; }
    void visitProcess(Process* p) override { log += std::string("P") + p->getName() + " "; }
    void visitControlState(ControlState* l) override { log += std::string(l->getName()) + " "; }
    void visitTransition(Transition* t) override {
        log += "T" + std::to_string(t->getIndex()) + " ";
    }
};

// Within each process, its locations are visited first, then its transitions, then the process
// itself; the system comes last. Transition indices start again at 0 for each process.
TEST_F(ProcessTest, WalkReportsElementsBeforeTheirProcessAndProcessesBeforeTheSystem) {
    Ref<System> s =
        system({process("A", 2, {edge(0, 1), edge(1, 0)}), process("B", 1, {edge(0, 0)})});
    Recorder r;
    s->accept(&r);
    EXPECT_EQ(r.log, "L0 L1 T0 T1 PA L0 T0 PB S");
}

}  // namespace
