/*
 * Checks System's queries on a global state: the delay rule (urgent locations, committed
 * locations, urgent synchronisation), urgent synchronisation across processes, the initial state,
 * invariant checks, predecessor zones of transition lists, transient states, synchronisation
 * pairs, state size, system-level updates, the depth counter and the debug printers. The sampling
 * tests compare zone results point by point on ZoneOracle's quarter grid. Atom describes a
 * difference constraint that is both built into a ClockExpr formula and evaluated directly on grid
 * points. Clocks, variables and channels are global tables read by analyse, so tests that build
 * several systems call ModelTest::clear before each one.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "model/expressions/CommaExpression.h"
#include "model/expressions/Dereference.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/ClockExpr.h"
#include "model/runtime/ClockAssign.h"
#include "model/runtime/IntegerAssign.h"
#include "model/zones/RawBound.h"
#include "tests/model/zones/ZoneOracle.h"

namespace {

using namespace fixture;

// Ids are given in the order of adding, starting at 1, so addChannels must follow a clear for the
// ids in the comment to hold.
class SystemTest : public ModelTest {
protected:
    // Channel ids: 1 urgent binary, 2 urgent broadcast, 3 binary, 4 urgent binary.
    static void addChannels() {
        ChannelInfo::add(true, false, "u");
        ChannelInfo::add(true, true, "ub");
        ChannelInfo::add(false, false, "c");
        ChannelInfo::add(true, false, "v");
    }
};

// x_i - x_j < c (strict) or <= c.
struct Atom {
    int i, j, c;
    bool strict;
    // Grid coordinates are scaled by oracle::kUnit, so c is scaled the same way. The difference
    // and the bound are computed in 64 bits.
    bool holds(const oracle::Point& p) const {
        int64_t d = int64_t(p[i]) - p[j], bound = int64_t(c) * oracle::kUnit;
        return strict ? d < bound : d <= bound;
    }
};

// Starts from alwaysTrue and adds one AndExpr per atom, so an empty list gives a formula that is
// always true.
Ref<AbstractTCTLExpression> formula(const std::vector<Atom>& atoms) {
    Ref<AbstractTCTLExpression> f = alwaysTrue();
    for (const Atom& a : atoms)
        f = new AndExpr(f, new ClockExpr(constant(a.i), constant(a.j), constant(a.c), a.strict));
    return f;
}

bool all(const std::vector<Atom>& atoms, const oracle::Point& p) {
    for (const Atom& a : atoms)
        if (!a.holds(p)) return false;
    return true;
}

// Each case fixes A's location, whether B's send guard holds, the expected isUrgent,
// countCommitted and hasUrgentSync, whether mayDelay allows delay, and whether mayDelay evaluated
// the send. At the urgent location 1 and the committed location 2, delay is refused before any
// synchronisation is evaluated. At location 0 the send is tested, and delay is refused only when
// it is enabled.
TEST_F(SystemTest, DelayRuleTestsUrgentThenCommittedThenUrgentSynchronisation) {
    addChannels();
    // A's locations: 0 plain, 1 urgent, 2 committed; each receives on u. B sends on u.
    std::vector<Ref<Probe>> receives;
    std::vector<Ref<Transition>> edges;
    for (int l = 0; l < 3; ++l) {
        receives.push_back(new Probe(-1, -1, -1));
        edges.push_back(edge(l, l, receives.back()));
    }
    Ref<Probe> send(new Probe(1, 1, 1));
    // Range 0..1 lets the same guard act as enabled (1) or disabled (0) by changing value between
    // cases.
    Ref<Probe> sendGuard(new Probe(1, 0, 1));
    Ref<System> s = system(
        {process("A", 3, edges, 0, {2}, {1}), process("B", 1, {edge(0, 0, send, sendGuard)})});
    s->analyse();

    struct Case {
        int location;
        bool enabled;
        bool urgent;
        int committed;
        bool urgentSync;
        bool delay;
        bool syncTested;
    };
    const Case cases[] = {
        {0, true, false, 0, true, false, true},    {0, false, false, 0, false, true, true},
        {1, true, true, 0, true, false, false},    {2, true, false, 1, true, false, false},
        {2, false, false, 1, false, false, false},
    };
    for (const Case& c : cases) {
        State state({c.location, 0});
        sendGuard->value = c.enabled ? 1 : 0;
        EXPECT_EQ(s->isUrgent(state), c.urgent) << c.location;
        EXPECT_EQ(s->countCommitted(state), c.committed) << c.location;
        EXPECT_EQ(s->hasUrgentSync(state), c.urgentSync) << c.location;
        // The rule stops at the first test that forbids delay.
        send->evaluations = 0;
        EXPECT_EQ(s->mayDelay(state), c.delay) << c.location;
        EXPECT_EQ(send->evaluations > 0, c.syncTested) << c.location;
    }
}

// Each process has at most one self-loop with the given synchronisation and guard; 0 means it has
// no edge. Channel 1 is urgent binary, 2 urgent broadcast, 3 plain binary and 4 urgent binary. An
// enabled urgent broadcast send alone suffices, while a broadcast receive alone does not; a binary
// pair needs the same urgent channel and both guards enabled.
TEST_F(SystemTest, UrgentSynchronisationTable) {
    struct Case {
        const char* what;
        int32_t a, aGuard, b, bGuard;  // synchronisation of each process's edge (0: no edge)
        bool expected;
    };
    const Case cases[] = {
        {"binary send and receive", 1, 1, -1, 1, true},
        {"receive and send", -1, 1, 1, 1, true},
        {"receiver disabled", 1, 1, -1, 0, false},
        {"sender disabled", 1, 0, -1, 1, false},
        {"two senders", 1, 1, 1, 1, false},
        {"two receivers", -1, 1, -1, 1, false},
        {"broadcast send alone", 2, 1, 0, 1, true},
        {"broadcast send disabled", 2, 0, -2, 1, false},
        {"broadcast receive alone", 0, 1, -2, 1, false},
        {"binary channel not urgent", 3, 1, -3, 1, false},
        {"different urgent channels", 1, 1, -4, 1, false},
        {"receive first in later process", 0, 1, 4, 1, false},
    };
    for (const Case& c : cases) {
        // Clears the tables so that addChannels gives ids 1..4 again instead of appending after
        // the previous case's channels.
        ModelTest::clear();
        addChannels();
        auto edges = [](int32_t value, int32_t guard) {
            std::vector<Ref<Transition>> e;
            if (value != 0) e.push_back(edge(0, 0, sync(value), constant(guard)));
            return e;
        };
        Ref<System> s =
            system({process("A", 1, edges(c.a, c.aGuard)), process("B", 1, edges(c.b, c.bGuard))});
        s->analyse();
        State state({0, 0});
        EXPECT_EQ(s->hasUrgentSync(state), c.expected) << c.what;
    }
}

// With an empty channel table, the synchronisation of two edges with value 1 is never evaluated.
// Once channels exist, a sender and a receiver in the same process still do not make an urgent
// synchronisation.
TEST_F(SystemTest, UrgentSynchronisationNeedsTwoProcessesAndChannels) {
    // Without channels nothing is evaluated.
    Ref<Probe> value(new Probe(1, 1, 1));
    Ref<System> none =
        system({process("A", 1, {edge(0, 0, value)}), process("B", 1, {edge(0, 0, value)})});
    none->analyse();
    State two({0, 0});
    EXPECT_FALSE(none->hasUrgentSync(two));
    EXPECT_EQ(value->evaluations, 0);

    // Sender and receiver in one process do not synchronise.
    addChannels();
    Ref<System> one = system({process("A", 1, {edge(0, 0, sync(1)), edge(0, 0, sync(-1))})});
    one->analyse();
    State single({0});
    EXPECT_FALSE(one->hasUrgentSync(single));
}

// A's first edge throws on evaluation and produces one warning on stderr. A's second edge still
// pairs with B's receive on channel 1.
TEST_F(SystemTest, SynchronisationThatCannotBeEvaluatedSkipsOnlyItsEdge) {
    addChannels();
    Ref<System> s =
        system({process("A", 1, {edge(0, 0, new Probe(1, 1, 1, true)), edge(0, 0, sync(1))}),
                process("B", 1, {edge(0, 0, sync(-1))})});
    s->analyse();
    State state({0, 0});
    // The fixture turns warnings off, so they are turned on here for the message to reach stderr;
    // TearDown turns them off again.
    Warnings::setEnabled(true);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(s->hasUrgentSync(state));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot evaluate synchronisation: probe 1 fails\n");
}

// Sender and receiver need not stand next to each other in the system line, and either
// may come first; a third process in between takes no part.
TEST_F(SystemTest, UrgentSynchronisationBetweenProcessesThatAreNotNeighbours) {
    // B's internal edge stands between A and C. No location is urgent or committed, so mayDelay is
    // expected to be exactly the negation of hasUrgentSync.
    struct Case {
        const char* what;
        int32_t first, last;  // synchronisations of the first and the third process
        bool expected;
    };
    const Case cases[] = {
        {"send first", 1, -1, true},
        {"receive first", -1, 1, true},
        {"two senders", 1, 1, false},
        {"other channel", 1, -4, false},
    };
    for (const Case& c : cases) {
        ModelTest::clear();
        addChannels();
        Ref<System> s = system({process("A", 1, {edge(0, 0, sync(c.first))}),
                                process("B", 1, {edge(0, 0, sync(0))}),
                                process("C", 1, {edge(0, 0, sync(c.last))})});
        s->analyse();
        State state({0, 0, 0});
        EXPECT_EQ(s->hasUrgentSync(state), c.expected) << c.what;
        EXPECT_EQ(s->mayDelay(state), !c.expected) << c.what;
    }
}

// A receiver whose synchronisation cannot be evaluated is not enabled, and the
// receivers after it are still tried, as the transition stage pairs them.
TEST_F(SystemTest, AReceiverThatCannotBeEvaluatedSkipsOnlyItsEdge) {
    struct Case {
        const char* what;
        bool laterReceiver;
        bool expected;
    };
    // B's first receiver throws on evaluation. Only when a second receiver on channel 1 follows is
    // A's send still paired.
    for (const Case& c : {Case{"a later receiver pairs", true, true},
                          Case{"no other receiver", false, false}}) {
        ModelTest::clear();
        addChannels();
        std::vector<Ref<Transition>> receivers{edge(0, 0, new Probe(-1, -1, -1, true))};
        if (c.laterReceiver) receivers.push_back(edge(0, 0, sync(-1)));
        Ref<System> s = system({process("A", 1, {edge(0, 0, sync(1))}), process("B", 1, receivers)});
        s->analyse();
        State state({0, 0});
        EXPECT_EQ(s->hasUrgentSync(state), c.expected) << c.what;
    }
}

// Each process starts in its initial location, and variables v and w take their initial values 3
// and -1. The second pass through the loop adds "#tau" as clock 3 and sets the tau index, which
// grows the zone to four clocks. In the zone, all clocks equal 0, except that "#tau" may run ahead
// of the others. With three clocks, late moves y instead, so that point lies outside the zone.
TEST_F(SystemTest, InitialState) {
    ClockInfo::addClock("t(0)");
    ClockInfo::addClock("x");
    ClockInfo::addClock("y");
    IntegerInfo::addVariable("v", 0, 5, 3);
    IntegerInfo::addVariable("w", -2, 2, -1);
    Ref<System> s = system({process("A", 2, {}, 1), process("B", 3, {}, 2)});
    s->analyse();
    for (int tau : {-1, 3}) {
        if (tau == 3) ClockInfo::setTauIndex(ClockInfo::addClock("#tau"));
        GlobalState* init = s->initialState();
        EXPECT_EQ(init->location(0), 1);
        EXPECT_EQ(init->location(1), 2);
        EXPECT_EQ(init->recordIndex, -1);
        ASSERT_EQ(init->getValuation()->size(), 2);
        EXPECT_EQ((*init->getValuation())[0], 3);
        EXPECT_EQ((*init->getValuation())[1], -1);
        const UnpackedRegion& z = *init->getUnpackedZone();
        ASSERT_EQ(z.getDimension(), ClockInfo::size());
        // Every clock 0; "#tau" only bounded below by the others.
        const int d = z.getDimension();
        oracle::Point zero(d, 0), late(d, 0), moved(d, 0);
        late[d - 1] = 8;
        moved[1] = 8;
        EXPECT_TRUE(oracle::contains(z, zero));
        EXPECT_EQ(oracle::contains(z, late), tau == 3);
        EXPECT_FALSE(oracle::contains(z, moved));
        EXPECT_FALSE(z.isEmpty());
        // initialState returns a heap state that the caller releases with destroy.
        init->destroy();
    }
}

TEST_F(SystemTest, InvariantsConstrainTheZoneOrFail) {
    ClockInfo::addClock("t(0)");
    const int x = ClockInfo::addClock("x");
    ClockInfo::addClock("y");
    Ref<Process> p = process("A", 2, {});
    Ref<System> s = system({p});
    s->analyse();

    // Without invariants: closes and answers non-emptiness.
    {
        // tighten(i, j, c, strict) bounds x_i - x_j by c, so (x, 0, 1) means x <= 1 and (0, x, -2)
        // means x >= 2. Together they leave the zone empty, which checkInvariants reports as
        // false.
        State state({1});
        state.zone()->tighten(x, 0, 1, false);
        EXPECT_TRUE(s->checkInvariants(state));
        EXPECT_FALSE(state.zone()->isTouched());
        state.zone()->tighten(0, x, -2, false);
        EXPECT_FALSE(s->checkInvariants(state));
    }
    // x <= 3 against x >= 5.
    p->getControlState(0)->setInvariant(formula({{x, 0, 3, false}}), "x <= 3");
    {
        State state({0});
        // x >= 5 meets location 0's invariant x <= 3, so the result is an empty zone and false.
        state.zone()->tighten(0, x, -5, false);
        state.zone()->close();
        EXPECT_FALSE(s->checkInvariants(state));
    }
    // An invariant that cannot be evaluated fails the state, with its warning.
    p->getControlState(1)->setInvariant(new TCTLExpressionAdaptor(new Probe(2, 2, 2, true)), "bad");
    {
        State state({1});
        Warnings::setEnabled(true);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(s->checkInvariants(state));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Cannot evaluate invariant: probe 2 fails\n");
    }
}

// Whether every invariant of the current locations can be evaluated, with the zone left
// alone: a violated invariant can be evaluated, a failing one in any process cannot, and
// the failure is warned about like in checkInvariants.
TEST_F(SystemTest, InvariantsThatCannotBeEvaluatedAreFoundWithoutTouchingTheZone) {
    // Location 1 of B has x <= 1 and'ed with a Probe that throws. The cases show that any process
    // standing in that location makes the answer false, while A's violated x <= 3 does not. The
    // zone keeps exactly its own bounds: no upper bound on x, and x >= 5.
    ClockInfo::addClock("t(0)");
    const int x = ClockInfo::addClock("x");
    Ref<Process> p = process("A", 2, {});
    Ref<Process> q = process("B", 2, {});
    p->getControlState(0)->setInvariant(formula({{x, 0, 3, false}}), "x <= 3");
    q->getControlState(1)->setInvariant(
        new AndExpr(formula({{x, 0, 1, false}}), new TCTLExpressionAdaptor(new Probe(4, 4, 4, true))), "bad");
    Ref<System> s = system({p, q});
    s->analyse();
    struct Case {
        int p, q;
        bool evaluates;
    };
    for (const Case& c : {Case{0, 0, true}, Case{1, 0, true}, Case{0, 1, false}, Case{1, 1, false}}) {
        SCOPED_TRACE("locations " + std::to_string(c.p) + " " + std::to_string(c.q));
        State state({c.p, c.q});
        state.zone()->tighten(0, x, -5, false);  // x >= 5 violates x <= 3
        state.zone()->close();
        Warnings::setEnabled(true);
        testing::internal::CaptureStderr();
        EXPECT_EQ(s->canEvaluateInvariants(state), c.evaluates);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.evaluates ? "" : "Cannot evaluate invariant: probe 4 fails\n");
        EXPECT_EQ(state.zone()->get(x, 0), kNoBound);
        EXPECT_EQ(state.zone()->get(0, x), rawBound(-5, false));
    }
}

// Each round draws zero to two atoms for each of A's and B's invariants, dropping atoms with i ==
// j; B gets no invariant when it has no atoms. checkInvariants must be true exactly when some grid
// point lies in the random zone and satisfies both sets of atoms. When it is true, the narrowed
// zone must contain exactly those points.
TEST_F(SystemTest, InvariantsBySampling) {
    ClockInfo::addClock("t(0)");
    ClockInfo::addClock("x");
    ClockInfo::addClock("y");
    const int d = 3;
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<Atom> a, b;
        // This local constant hides fixture::constant inside the loop; formula, defined outside,
        // still uses the fixture's.
        std::uniform_int_distribution<int> clock(0, d - 1), constant(-1, 4), coin(0, 1);
        for (auto* atoms : {&a, &b})
            for (int k = coin(rng) + coin(rng); k > 0; --k) {
                int i = clock(rng), j = clock(rng);
                if (i != j) atoms->push_back({i, j, constant(rng), coin(rng) == 1});
            }
        // Clears and adds the three clocks again because each round builds a new system over the
        // global tables.
        ModelTest::clear();
        ClockInfo::addClock("t(0)");
        ClockInfo::addClock("x");
        ClockInfo::addClock("y");
        Ref<Process> pa = process("A", 1, {}), pb = process("B", 1, {});
        pa->getControlState(0)->setInvariant(formula(a), "a");
        if (!b.empty()) pb->getControlState(0)->setInvariant(formula(b), "b");
        Ref<System> s = system({pa, pb});
        s->analyse();

        UnpackedRegion* z = oracle::randomNonEmptyZone(rng, d, 3);
        State state({0, 0});
        z->copyTo(state.zone());
        const bool result = s->checkInvariants(state);
        bool any = false;
        for (const oracle::Point& p : oracle::quarterGrid(d)) {
            const bool in = oracle::contains(*z, p) && all(a, p) && all(b, p);
            any = any || in;
            if (result) {
                ASSERT_EQ(oracle::contains(*state.zone(), p), in) << "round " << round;
            }
        }
        EXPECT_EQ(result, any) << "round " << round;
        Region::free(z);
    }
}

// The guard 0 - x <= -2 means x >= 2, and the update resets x to 0. The target zone is x == 0 with
// 3 <= y <= 5. Undoing the reset frees x, the guard then bounds it below by 2, and y keeps its
// bounds. The captured stdout checks that predecessor prints nothing.
TEST_F(SystemTest, PredecessorOfGuardAndReset) {
    ClockInfo::addClock("t(0)");
    const int x = ClockInfo::addClock("x");
    const int y = ClockInfo::addClock("y");
    Ref<Transition> t = edge(0, 1, sync(0), constant(1), formula({{0, x, -2, false}}),
                             new ClockAssign(constant(x), 0));
    Ref<System> s = system({process("A", 2, {t})});
    s->analyse();
    State state({0});
    UnpackedRegion* zone = UnpackedRegion::create(3, true);
    zone->tighten(x, 0, 0, false);
    zone->tighten(y, 0, 5, false);
    zone->tighten(0, y, -3, false);
    zone->close();
    const Transition* list[] = {t.get(), nullptr};
    testing::internal::CaptureStdout();
    s->predecessor(state, list, zone);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // x >= 2, 3 <= y <= 5, nothing else.
    UnpackedRegion* expected = UnpackedRegion::create(3, true);
    expected->tighten(0, x, -2, false);
    expected->tighten(y, 0, 5, false);
    expected->tighten(0, y, -3, false);
    expected->close();
    EXPECT_EQ(zone->relation(*expected), Zone::Equal);
    Region::free(zone);
    Region::free(expected);
}

// A's update sets v, variable 0, to 3, and B then resets x to the value of v. The target x == 3 is
// therefore met from every point, and the predecessor is the unconstrained zone. The state's
// valuation keeps v at 0 afterwards.
TEST_F(SystemTest, PredecessorSeesUpdatesOfEarlierEdgesAndLeavesTheStateAlone) {
    ClockInfo::addClock("t(0)");
    const int x = ClockInfo::addClock("x");
    IntegerInfo::addVariable("v", 0, 5, 0);
    // A sets v := 3, then B resets x := v: the target x == 3 is reached from everywhere.
    Ref<Transition> a =
        edge(0, 0, sync(1), constant(1), alwaysTrue(), new IntegerAssign(constant(0), constant(3)));
    Ref<Transition> b = edge(0, 0, sync(-1), constant(1), alwaysTrue(),
                             new ClockAssign(constant(x), new Dereference(constant(0))));
    Ref<System> s = system({process("A", 1, {a}), process("B", 1, {b})});
    s->analyse();
    State state({0, 0});
    UnpackedRegion* zone = UnpackedRegion::create(2, true);
    zone->tighten(x, 0, 3, false);
    zone->tighten(0, x, -3, false);
    zone->close();
    const Transition* list[] = {a.get(), b.get(), nullptr};
    s->predecessor(state, list, zone);
    UnpackedRegion* fresh = UnpackedRegion::create(2, true);
    EXPECT_EQ(zone->relation(*fresh), Zone::Equal);
    EXPECT_EQ((*state->getValuation())[0], 0);

    // An update that cannot be evaluated reaches the caller.
    Ref<Transition> bad = edge(0, 0, sync(0), constant(1), alwaysTrue(), new Probe(0, 0, 0, true));
    // An update whose Probe throws is not caught by predecessor; CannotEvaluateExpression reaches
    // the test.
    const Transition* badList[] = {bad.get(), nullptr};
    EXPECT_THROW(s->predecessor(state, badList, zone), CannotEvaluateExpression);
    Region::free(zone);
    Region::free(fresh);
}

TEST_F(SystemTest, PredecessorBySampling) {
    const int d = 3;
    std::mt19937 rng(11);
    // fixture::constant is named in full below because the distribution called constant hides it
    // in this scope.
    std::uniform_int_distribution<int> clock(0, d - 1), realClock(1, d - 1), constant(-1, 3),
        coin(0, 1), value(0, 2);
    auto atoms = [&](int most) {
        std::vector<Atom> out;
        for (int k = static_cast<int>(rng() % (most + 1)); k > 0; --k) {
            int i = clock(rng), j = clock(rng);
            if (i != j) out.push_back({i, j, constant(rng), coin(rng) == 1});
        }
        return out;
    };
    // Each round uses one or two processes, each with one self-loop carrying a random clock guard
    // and up to two resets of x or y to 0..2, and an invariant on A's location. A grid point p
    // belongs to the predecessor exactly when the invariant and every guard hold at p and, after
    // applying all resets in edge order with later ones overriding, the point lies in the target.
    for (int round = 0; round < 300; ++round) {
        ModelTest::clear();
        ClockInfo::addClock("t(0)");
        ClockInfo::addClock("x");
        ClockInfo::addClock("y");
        const std::vector<Atom> invariant = atoms(2);
        const int edgeCount = 1 + coin(rng);
        std::vector<std::vector<Atom>> guards;
        std::vector<std::vector<std::pair<int, int>>> resets;
        std::vector<Ref<Process>> processes;
        std::vector<Ref<Transition>> edges;
        for (int e = 0; e < edgeCount; ++e) {
            guards.push_back(atoms(2));
            resets.emplace_back();
            Ref<Expression> update;
            for (int k = static_cast<int>(rng() % 3); k > 0; --k) {
                resets.back().push_back({realClock(rng), value(rng)});
                Ref<Expression> r(new ClockAssign(fixture::constant(resets.back().back().first),
                                                  resets.back().back().second));
                update = update ? Ref<Expression>(new CommaExpression(update, r)) : r;
            }
            edges.push_back(
                edge(0, 0, sync(0), fixture::constant(1), formula(guards.back()), update));
            processes.push_back(process(e == 0 ? "A" : "B", 1, {edges.back()}));
        }
        processes[0]->getControlState(0)->setInvariant(formula(invariant), "inv");
        Ref<System> s = system(processes);
        s->analyse();

        UnpackedRegion* target = oracle::randomNonEmptyZone(rng, d, 3);
        UnpackedRegion* zone = target->copy();
        State state(std::vector<int>(edges.size(), 0));
        std::vector<const Transition*> list;
        for (auto& t : edges)
            list.push_back(t.get());
        list.push_back(nullptr);
        s->predecessor(state, list.data(), zone);

        for (const oracle::Point& p : oracle::quarterGrid(d)) {
            bool in = all(invariant, p);
            for (const auto& g : guards)
                in = in && all(g, p);
            // Reset values are multiplied by kUnit to match the scaled grid coordinates.
            oracle::Point q = p;
            for (const auto& r : resets)
                for (auto [c, v] : r)
                    q[c] = v * oracle::kUnit;
            in = in && oracle::contains(*target, q);
            ASSERT_EQ(oracle::contains(*zone, p), in) << "round " << round;
        }
        Region::free(target);
        Region::free(zone);
    }
}

// The expectations: isTransient is false for a null or empty list and for any list with an edge
// entering a covering location, and true when every edge enters a location that is not covering.
// B's edge enters B's location 1, which is not covering, so it cannot make a list false by itself.
TEST_F(SystemTest, TransientStatesMovedOnlyIntoLocationsThatAreNotCovering) {
    // A's location 0 is covering (internal self-loop), 1 is not; B has no covering location.
    Ref<Transition> loop = edge(0, 0), away = edge(0, 1), b = edge(0, 1);
    Ref<System> s = system({process("A", 2, {loop, away}), process("B", 2, {b})});
    s->analyse();
    ASSERT_TRUE(s->getProcess(0)->isCovering(0));
    ASSERT_FALSE(s->getProcess(0)->isCovering(1));

    const Transition* empty[] = {nullptr};
    const Transition* viaLoop[] = {loop.get(), nullptr};
    const Transition* viaAway[] = {away.get(), nullptr};
    const Transition* both[] = {away.get(), b.get(), nullptr};
    const Transition* bothCovering[] = {b.get(), loop.get(), nullptr};
    State covering({0, 1}), open({1, 1});
    EXPECT_FALSE(s->isTransient(nullptr, open));
    EXPECT_FALSE(s->isTransient(empty, open));
    EXPECT_FALSE(s->isTransient(viaLoop, covering));
    EXPECT_TRUE(s->isTransient(viaAway, open));
    EXPECT_TRUE(s->isTransient(both, open));
    EXPECT_FALSE(s->isTransient(bothCovering, covering));
}

// With an empty channel table, the pair 1, 1 is accepted and 0, 1 is not. With channel c, A's send
// pairs with B's receive, and B pairs with C's send, but the two senders A and C do not.
TEST_F(SystemTest, CanSynchronise) {
    Ref<System> none =
        system({process("A", 1, {edge(0, 0, sync(1))}), process("B", 1, {edge(0, 0, sync(-1))})});
    none->analyse();
    State state({0, 0});
    EXPECT_TRUE(none->canSynchronise(state, 1, 1));
    EXPECT_FALSE(none->canSynchronise(state, 0, 1));

    ChannelInfo::add(false, false, "c");
    Ref<System> s =
        system({process("A", 1, {edge(0, 0, sync(1))}), process("B", 1, {edge(0, 0, sync(-1))}),
                process("C", 1, {edge(0, 0, sync(1))})});
    s->analyse();
    State three({0, 0, 0});
    EXPECT_TRUE(s->canSynchronise(three, 0, 1));
    EXPECT_TRUE(s->canSynchronise(three, 1, 2));
    EXPECT_FALSE(s->canSynchronise(three, 0, 2));
}

// The size is built from the two processes, three variables and two clocks of the tables as they
// stand; no analyse is needed.
TEST_F(SystemTest, StateSizeIsTheCompactBlock) {
    ClockInfo::addClock("t(0)");
    ClockInfo::addClock("x");
    for (const char* v : {"a", "b", "c"})
        IntegerInfo::addVariable(v, 0, 1, 0);
    Ref<System> s = system({process("A", 1, {}), process("B", 1, {})});
    EXPECT_EQ(s->stateSize(), static_cast<int>(GlobalState::compactBytes(2, 3, 2)));
}

// Both updates are empty on a new system. The three after updates run in the order they were
// added, and the before update is kept apart from them.
TEST_F(SystemTest, AfterUpdatesRunInTheOrderAdded) {
    Ref<System> s = system({process("A", 1, {})});
    EXPECT_FALSE(s->getBeforeUpdate());
    EXPECT_FALSE(s->getAfterUpdate());
    std::string log;
    s->addAfterUpdate(new Logger(&log, 'a'));
    s->addAfterUpdate(new Logger(&log, 'b'));
    s->addAfterUpdate(new Logger(&log, 'c'));
    s->addBeforeUpdate(new Logger(&log, 'x'));
    State state({0});
    int32_t out = 0;
    s->getAfterUpdate()->eval(state, &out);
    EXPECT_EQ(log, "abc");
    s->getBeforeUpdate()->eval(state, &out);
    EXPECT_EQ(log, "abcx");
}

// A second call adds nothing, so "#depth" is the one hidden variable, at index 1, and the after
// update stays a single expression rather than a CommaExpression. Two evaluations raise the
// counter to 2 in a fresh state while v keeps its initial 2. Once the counter reaches INT32_MAX it
// stays there instead of wrapping.
TEST_F(SystemTest, DepthCounterIsAddedOnceAndCountsSteps) {
    IntegerInfo::addVariable("v", 0, 3, 2);
    Ref<System> s = system({process("A", 1, {})});
    s->addDepthCounter();
    s->addDepthCounter();
    ASSERT_EQ(IntegerInfo::size(), 2);
    EXPECT_EQ(IntegerInfo::find("#depth"), 1);
    EXPECT_TRUE(IntegerInfo::get(1).hidden);
    EXPECT_EQ(IntegerInfo::nonHiddenCount(), 1);
    EXPECT_EQ(dynamic_cast<CommaExpression*>(s->getAfterUpdate().get()), nullptr);

    State state({0});
    int32_t out = 0;
    s->getAfterUpdate()->eval(state, &out);
    s->getAfterUpdate()->eval(state, &out);
    EXPECT_EQ((*state->getValuation())[1], 2);
    EXPECT_EQ((*state->getValuation())[0], 2);
    // Saturates at the largest int.
    (*state->getValuation())[1] = INT32_MAX;
    s->getAfterUpdate()->eval(state, &out);
    EXPECT_EQ((*state->getValuation())[1], INT32_MAX);
}

// printLocations writes each process's location as Process.Location inside parentheses. printState
// adds a leading blank line and then the zone and variable values; printClockName writes a space
// and the clock name to stderr.
TEST_F(SystemTest, DebugPrinters) {
    ClockInfo::addClock("t(0)");
    const int x = ClockInfo::addClock("x");
    IntegerInfo::addVariable("v", 0, 5, 3);
    Ref<System> s = system({process("P", 2, {}), process("Q", 2, {})});
    State state({0, 1});
    std::ostringstream locations;
    s->printLocations(locations, state);
    EXPECT_EQ(locations.str(), "( P.L0 Q.L1 )\n");

    state.zone()->tighten(x, 0, 3, false);
    state.zone()->close();
    std::ostringstream full;
    s->printState(full, state);
    EXPECT_EQ(full.str(), "\n( P.L0 Q.L1 )\nx<=3 v=3 \n");

    testing::internal::CaptureStderr();
    System::printClockName(x);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " x");
}

}  // namespace
