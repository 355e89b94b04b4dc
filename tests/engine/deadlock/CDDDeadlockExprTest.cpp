#include "engine/deadlock/CDDDeadlockExpr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "engine/deadlock/DeadlockDetector.h"
#include "engine/deadlock/NotDeadlockExpr.h"
#include "engine/liveness/RestrictedDelayFilter.h"
#include "engine/reachability/QueryFilter.h"
#include "model/base/DiagramError.h"
#include "model/states/NewChunkAllocator.h"
#include "model/zones/RawBound.h"
#include "tests/constraints/EdgeBounds.h"
#include "tests/engine/liveness/LivenessFixture.h"

using namespace liveness;
using fixture::edge;
using fixture::process;
using fixture::sync;

namespace {

// One clock atom as data, for the model and for the oracle.
struct Atom {
    int i, j, c;
    bool strict;
    bool holds(const std::vector<double>& v) const {
        double d = v[i] - v[j];
        return strict ? d < c : d <= c;
    }
};
using Conj = std::vector<Atom>;

bool holdsAll(const Conj& atoms, const std::vector<double>& v) {
    for (const Atom& a : atoms)
        if (!a.holds(v)) return false;
    return true;
}

Formula formulaOf(const Conj& atoms) {
    Formula f = truth();
    for (const Atom& a : atoms) f = both(f, bound(a.i, a.j, a.c, a.strict));
    return f;
}

// An upper bound a and a lower bound b on random clocks with constants up to largest, as
// data and as formulas, with the deadlock atom and its negation.
struct RandomAtoms {
    Atom a, b;
    Formula fa, fb, deadlock, live;
};

RandomAtoms randomAtoms(std::mt19937& random, const Ref<System>& s, int largest) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const Atom a{pick(1, 2), 0, pick(1, largest), pick(0, 1) == 1};
    const Atom b{0, pick(1, 2), -pick(1, largest), pick(0, 1) == 1};
    Formula deadlock(new CDDDeadlockExpr(s));
    Formula live = deadlock->negate();
    return {a, b, formulaOf({a}), formulaOf({b}), deadlock, live};
}

bool inZone(const UnpackedRegion* z, const std::vector<double>& v) {
    int d = z->getDimension();
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j) {
            int32_t raw = z->get(i, j);
            if (i == j || raw == kNoBound) continue;
            double diff = v[i] - v[j];
            double c = rawConstant(raw);
            if (rawIsStrict(raw) ? !(diff < c) : !(diff <= c)) return false;
        }
    return true;
}

// Keeps a copy of the zone of every state the query puts out.
class ZoneKeeper : public Sink<GlobalState> {
public:
    ~ZoneKeeper() override { clear(); }
    bool put(GlobalState* s) override {
        zones.push_back(s->getUnpackedZone()->unpack());
        return true;
    }
    void clear() {
        for (UnpackedRegion* z : zones) Region::free(z);
        zones.clear();
    }
    bool covers(const std::vector<double>& v) const {
        for (const UnpackedRegion* z : zones)
            if (inZone(z, v)) return true;
        return false;
    }
    std::vector<UnpackedRegion*> zones;
};

// The same for what the restricted delay puts out; the states go back to the allocator.
class SuccessorZoneKeeper : public Sink<Successor> {
public:
    explicit SuccessorZoneKeeper(Allocator* allocator) : allocator(allocator) {}
    bool put(Successor* s) override {
        keeper.put(s->first);
        allocator->deallocate(s->first);
        return true;
    }
    ZoneKeeper keeper;
    Allocator* allocator;
};

struct EdgeSpec {
    Conj guard;
    std::vector<int> resets;
    int target;
};

// A one-process model over two clocks: location 0 (the examined one) and 1, invariants
// per location, and edges out of location 0.
struct ModelSpec {
    Conj invariant[2];
    std::vector<EdgeSpec> edges;
    bool committed = false;

    // Some edge can be taken from v, now or (when time may pass) after a delay.
    bool enabledFrom(std::vector<double> v) const {
        const double step = 0.125;
        const int delays = committed ? 1 : 160;
        for (int k = 0; k < delays; ++k) {
            std::vector<double> w = v;
            for (std::size_t c = 1; c < w.size(); ++c) w[c] += k * step;
            if (!holdsAll(invariant[0], w)) break;  // upper bounds: later delays fail too
            for (const EdgeSpec& e : edges) {
                if (!holdsAll(e.guard, w)) continue;
                std::vector<double> u = w;
                for (int r : e.resets) u[r] = 0;
                if (holdsAll(invariant[e.target], u)) return true;
            }
        }
        return false;
    }
};

class DeadlockTest : public EngineTest {
protected:
    Ref<System> build(const ModelSpec& m) {
        std::vector<Ref<Transition>> edges;
        for (const EdgeSpec& e : m.edges) {
            Ref<Expression> assign;
            for (int r : e.resets) assign = resetClock(r);  // at most one reset per edge
            edges.push_back(edge(0, e.target, sync(0), constant(1), formulaOf(e.guard), assign));
        }
        Ref<Process> p = process("P", 2, edges, 0, m.committed ? std::set<int>{0} : std::set<int>{});
        for (int l = 0; l < 2; ++l)
            if (!m.invariant[l].empty()) p->getControlState(l)->setInvariant(formulaOf(m.invariant[l]), "inv");
        return finish(fixture::system({p}));
    }

    // A compact copy of state in the allocator.
    GlobalState* compact(GlobalState* s) { return s->copyInto(allocator->allocate()); }

    void useAllocator(System& s) { allocator = NewChunkAllocator::create(s.stateSize()); }

    // A random model over two clocks, its system built and its allocator in use, and a
    // state of location 0 in st, closed and within its invariant; false when the state is
    // empty (the caller then tears the round down and skips it).
    bool randomRound(std::mt19937& random, ModelSpec& m, Ref<System>& s, fixture::State& st) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        auto atom = [&]() {
            int kind = pick(0, 4);
            int x = pick(1, 2);
            int c = pick(0, 6);
            bool strict = pick(0, 1) == 1;
            switch (kind) {
                case 0: case 1: return Atom{x, 0, c, strict};    // x <= c
                case 2: case 3: return Atom{0, x, -c, strict};   // x >= c
                default: return Atom{1, 2, c - 3, strict};       // x1 - x2 <= c - 3
            }
        };
        m.committed = pick(0, 3) == 0;
        if (pick(0, 1)) m.invariant[0].push_back(Atom{pick(1, 2), 0, pick(3, 8), false});
        if (pick(0, 1)) m.invariant[1].push_back(Atom{pick(1, 2), 0, pick(1, 5), pick(0, 1) == 1});
        int edges = pick(1, 3);
        for (int e = 0; e < edges; ++e) {
            EdgeSpec desc;
            int atoms = pick(1, 2);
            for (int a = 0; a < atoms; ++a) desc.guard.push_back(atom());
            if (pick(0, 1)) desc.resets.push_back(pick(1, 2));
            desc.target = pick(0, 1);
            m.edges.push_back(desc);
        }
        s = build(m);
        useAllocator(*s);

        int offset = pick(-2, 2);
        st.zone()->tighten(1, 2, offset, false);
        st.zone()->tighten(2, 1, -offset, false);
        // Committed states cannot delay; the others are sometimes given undelayed.
        if (m.committed || pick(0, 1)) st.zone()->tighten(1, 0, pick(2, 6), false);
        st.zone()->close();
        return s->checkInvariants(st) && st->closeNonEmpty();
    }

    // Runs body(random, model, system, state) on each of 40 random rounds whose state is
    // not empty, each on fresh tables; returns how many rounds ran.
    template <class Body>
    int forRandomRounds(unsigned seed, Body body) {
        std::mt19937 random(seed);
        int ran = 0;
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE("model " + std::to_string(round));
            SetUp();
            clocks(2);
            {
                ModelSpec m;
                Ref<System> s;
                fixture::State st({0});
                if (randomRound(random, m, s, st)) {
                    body(random, m, s, st);
                    ++ran;
                }
            }
            allocator = Ref<Allocator>();
            TearDown();
        }
        return ran;
    }

    Ref<Allocator> allocator;
};

TEST_F(DeadlockTest, KnownDeadlockedParts) {
    struct Case {
        const char* name;
        int guard;          // edge guard x >= guard
        bool committed;     // location committed (no delay), zone 0 <= x <= 10, no invariant
        int expectedBelow;  // deadlocked part is x < expectedBelow (strict) or x <= 5 (-1), none (0)
    };
    const Case cases[] = {
        {"guard 3 under x<=5: nothing deadlocked", 3, false, 0},
        {"guard 7 under x<=5: the whole zone", 7, false, -1},
        {"committed, guard 3: below 3", 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clocks(1);
        Ref<Process> p = process("P", 2, {edge(0, 1, sync(0), constant(1), lower(1, c.guard))}, 0,
                                 c.committed ? std::set<int>{0} : std::set<int>{});
        if (!c.committed) p->getControlState(0)->setInvariant(upper(1, 5), "x<=5");
        Ref<System> s = finish(fixture::system({p}));
        useAllocator(*s);
        fixture::State st({0});
        if (c.committed) st.zone()->tighten(1, 0, 10, false);
        else st->delay();
        ASSERT_TRUE(s->checkInvariants(st));
        Ref<AbstractTCTLExpression> deadlock(new CDDDeadlockExpr(s));
        EXPECT_EQ(deadlock->evaluate(st), c.expectedBelow != 0);
        EXPECT_EQ(deadlock->negate()->evaluate(st), c.expectedBelow == 0);

        AbstractTCTLExpression::StateList list{compact(st)};
        deadlock->constrain(list, allocator.get());
        if (c.expectedBelow == 0) {
            EXPECT_TRUE(list.empty());
        } else {
            ASSERT_EQ(list.size(), 1u);
            const UnpackedRegion* z = list.front()->getUnpackedZone();
            EXPECT_EQ(z->get(0, 1), kLessEqualZero);
            EXPECT_EQ(z->get(1, 1), kLessEqualZero);
            EXPECT_EQ(z->get(1, 0), c.expectedBelow < 0 ? rawBound(5, false) : rawBound(c.expectedBelow, true));
            allocator->deallocate(list.front());
        }
        allocator = Ref<Allocator>();
        TearDown();
    }
}

// x == 0 may still delay into the guard x >= 5: the edge counts as enabled.
TEST_F(DeadlockTest, AnEdgeEnabledOnlyLaterCounts) {
    clocks(1);
    Ref<System> s = finish(fixture::system({process("P", 2, {edge(0, 1, sync(0), constant(1), lower(1, 5))})}));
    fixture::State st({0});
    st.zone()->tighten(1, 0, 0, false);
    st.zone()->close();
    CDDDeadlockExpr deadlock(s);
    cdd part = deadlock.getHelper()->computeDeadlock(st);
    EXPECT_EQ(part.edge(), cdd_false);
    EXPECT_FALSE(deadlock.evaluate(st));
}

// A state whose invariant cannot be evaluated has no valuations: the search discards it,
// so nothing of it is deadlocked, and the pre-image of its edge is never taken (it would
// evaluate the invariant again and throw). The same invariant in the other process, and
// the state with the invariant evaluated, tell the rule from a deadlock test that ignores
// invariants or edges.
TEST_F(DeadlockTest, AStateWhoseInvariantCannotBeEvaluatedHasNoDeadlockedPart) {
    struct Case {
        const char* name;
        int failingProcess;  // the process whose location 0 gets the failing invariant, -1 none
        bool edge;           // P has an edge 0 -> 1 without guard
        bool deadlocked;
    };
    const Case cases[] = {
        {"failing invariant, with an edge", 0, true, false},
        {"failing invariant, without an edge", 0, false, false},
        {"failing invariant in the other process", 1, true, false},
        {"no failing invariant, without an edge", -1, false, true},
        {"no failing invariant, with an edge", -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clocks(1);
        std::vector<Ref<Transition>> edges;
        if (c.edge) edges.push_back(edge(0, 1));
        Ref<Process> p = process("P", 2, edges);
        Ref<Process> q = process("Q", 1, {});
        Ref<Process> failing = c.failingProcess == 0 ? p : q;
        if (c.failingProcess >= 0)
            failing->getControlState(0)->setInvariant(
                both(upper(1, 5), Formula(new TCTLExpressionAdaptor(new fixture::Probe(7, 7, 7, true)))), "bad");
        Ref<System> s = finish(fixture::system({p, q}));
        useAllocator(*s);
        fixture::State st({0, 0});
        st.zone()->tighten(1, 0, 3, false);
        st.zone()->close();
        CDDDeadlockExpr deadlock(s);
        EXPECT_EQ(deadlock.getHelper()->computeDeadlock(st).edge() != cdd_false, c.deadlocked);
        EXPECT_EQ(deadlock.evaluate(st), c.deadlocked);
        AbstractTCTLExpression::StateList list{compact(st)};
        deadlock.constrain(list, allocator.get());
        EXPECT_EQ(list.size(), c.deadlocked ? 1u : 0u);
        for (GlobalState* part : list) allocator->deallocate(part);
        // The client's zone is left as it was.
        EXPECT_EQ(st.zone()->get(1, 0), rawBound(3, false));
        allocator = Ref<Allocator>();
        TearDown();
    }
}

TEST_F(DeadlockTest, NegationsShareTheHelperAndPrint) {
    clocks(1);
    Ref<System> s = finish(fixture::system({process("P", 1, {})}));
    Ref<CDDDeadlockExpr> deadlock(new CDDDeadlockExpr(s));
    Ref<AbstractTCTLExpression> no = deadlock->negate();
    auto* notDeadlock = dynamic_cast<NotDeadlockExpr*>(no.get());
    ASSERT_NE(notDeadlock, nullptr);
    EXPECT_EQ(notDeadlock->getHelper().get(), deadlock->getHelper().get());
    auto* again = dynamic_cast<CDDDeadlockExpr*>(no->negate().get());
    ASSERT_NE(again, nullptr);
    std::ostringstream out;
    deadlock->print(out);
    no->print(out);
    EXPECT_EQ(out.str(), "not deadlock");
    EXPECT_EQ(deadlock->getType(), 4);
    EXPECT_EQ(no->getType(), 4);
    EXPECT_TRUE(deadlock->isAtomic());
    EXPECT_FALSE(no->isAtomic());
    EXPECT_THROW(deadlock->getHelper()->put(nullptr), Bug);
}

// Random one-process models over two clocks: the deadlocked zones and the zones that are
// not deadlocked split the state's zone exactly as a brute-force search over delays and
// edges at grid points says.
TEST_F(DeadlockTest, ZonesAgreeWithEnabledness) {
    // The random models must exercise both outcomes and a split state.
    int mixed = 0;
    const int checked = forRandomRounds(7, [&](std::mt19937&, const ModelSpec& m, Ref<System>& s,
                                               fixture::State& st) {
        Ref<AbstractTCTLExpression> deadlock(new CDDDeadlockExpr(s));
        Ref<AbstractTCTLExpression> live = deadlock->negate();
        AbstractTCTLExpression::StateList dead{compact(st)}, alive{compact(st)};
        deadlock->constrain(dead, allocator.get());
        live->constrain(alive, allocator.get());

        bool anyDeadlocked = false, anyLive = false;
        for (int a = 0; a <= 40; ++a)
            for (int b = 0; b <= 40; ++b) {
                std::vector<double> v{0, a * 0.25, b * 0.25};
                if (!inZone(st.zone(), v)) continue;
                bool expected = !m.enabledFrom(v);
                anyDeadlocked = anyDeadlocked || expected;
                anyLive = anyLive || !expected;
                int inDead = 0, inAlive = 0;
                for (GlobalState* g : dead) inDead += inZone(g->getUnpackedZone(), v);
                for (GlobalState* g : alive) inAlive += inZone(g->getUnpackedZone(), v);
                ASSERT_EQ(inDead > 0, expected) << "x1=" << v[1] << " x2=" << v[2];
                ASSERT_EQ(inAlive > 0, !expected) << "x1=" << v[1] << " x2=" << v[2];
            }
        if (anyDeadlocked && anyLive) ++mixed;
        EXPECT_EQ(deadlock->evaluate(st), anyDeadlocked);
        EXPECT_EQ(live->evaluate(st), !anyDeadlocked);
        for (GlobalState* g : dead) {
            EXPECT_FALSE(g->getUnpackedZone()->isTouched());
            allocator->deallocate(g);
        }
        for (GlobalState* g : alive) allocator->deallocate(g);
    });
    EXPECT_GE(checked, 20);
    EXPECT_GE(mixed, 5);
}

// States with one bound at an end of the int range, on either side of a clock or on the
// difference: the deadlocked zones lie inside the state and hold exactly the points that a
// search over delays and edges says are deadlocked, or the overflow flag is raised. A
// bound of one clock within 2^30 - 2 never raises it. The points lie around 0, around 5
// and around 2^30.
TEST_F(DeadlockTest, BoundsAtTheEndsOfTheRangeAreExactOrRaiseTheFlag) {
    const int32_t raws[] = {INT32_MIN,           INT32_MIN + 1,           INT32_MIN + 2,
                            INT32_MIN + 3,       kSmallestBound,          kSmallestBound + 1,
                            rawBound(-1 << 29, true), rawBound(1 << 29, false), kLargestBound - 1,
                            kLargestBound};
    const std::pair<int, int> sides[] = {{1, 0}, {0, 1}, {1, 2}, {2, 1}};
    ModelSpec models[2];
    models[0].invariant[0] = {Atom{1, 0, 5, false}};
    models[0].edges = {EdgeSpec{{Atom{0, 1, -3, false}}, {}, 1}};
    models[1].edges = {EdgeSpec{{Atom{1, 0, 5, false}}, {}, 1}};
    std::vector<double> values{0, 1, 2.5, 4, 5, 5.5, 6};
    for (double x = (1 << 30) - 3; x <= (1 << 30) + 3; x += 0.5) values.push_back(x);
    for (int model = 0; model < 2; ++model)
        for (const auto& [i, j] : sides)
            for (int32_t raw : raws) {
                SCOPED_TRACE(::testing::Message() << "model " << model << ", x" << i << " - x" << j << " raw " << raw);
                SetUp();
                clocks(2);
                {
                    Ref<System> s = build(models[model]);
                    useAllocator(*s);
                    fixture::State st({0});
                    OutOfRangeBounds::beginScope();
                    st.zone()->tightenRaw(i, j, raw);
                    st.zone()->close();
                    Ref<AbstractTCTLExpression> deadlock(new CDDDeadlockExpr(s));
                    AbstractTCTLExpression::StateList dead{compact(st)};
                    // Only the flag: the zone's clamped note stays for the deadlock test.
                    dbm_clear_overflow();
                    deadlock->constrain(dead, allocator.get());
                    const bool flagged = dbm_overflowed();
                    OutOfRangeBounds::beginScope();
                    if ((i == 0 || j == 0) && raw >= kSmallestBound) {
                        EXPECT_FALSE(flagged);
                    }
                    if (!flagged) {
                        for (double a : values)
                            for (double b : values) {
                                std::vector<double> v{0, a, b};
                                int in = 0;
                                for (GlobalState* g : dead) in += inZone(g->getUnpackedZone(), v);
                                const bool expected = inZone(st.zone(), v) && !models[model].enabledFrom(v);
                                ASSERT_EQ(in > 0, expected) << "x1=" << v[1] << " x2=" << v[2];
                            }
                    }
                    for (GlobalState* g : dead) allocator->deallocate(g);
                }
                allocator = Ref<Allocator>();
                TearDown();
            }
}

// The table of implied bounds at the edge of the range (tests/constraints/EdgeBounds.h),
// each case closed into a state's zone (clamped where the bound lies beyond the range),
// through the deadlock atom of three models whose guards compare x - base and y - base with
// constants at the edge: a committed location with x - base < 2^30 - 2; a location that
// may delay with x - base >= 2^30 - 2 and y - base <= 2^29; and one that may delay with
// x - base <= 2^30 - 2, resetting y into a target whose invariant is x - y < 2^30 - 2
// (which the reset makes x's own bound). The deadlocked zones hold
// exactly the points of the state's zone from which no delay reaches the guard (decided
// exactly, in halves), and within the range those of the constraints as given.
TEST_F(DeadlockTest, ImpliedBoundsAtTheEdgeOfTheRange) {
    namespace eb = edge_bounds;
    const int d = 4;
    const int K = int(eb::kLoadable), b = 1 << 29;
    struct Model {
        bool committed;
        std::vector<Atom> guard;  // base 0 stands for the case's base clock
        std::vector<int> resets;
        std::vector<Atom> target;  // the target's invariant
    };
    const Model models[] = {{true, {Atom{1, 0, K, true}}, {}, {}},
                            {false, {Atom{0, 1, -K, false}, Atom{2, 0, b, false}}, {}, {}},
                            {false, {Atom{1, 0, K, false}}, {2}, {Atom{1, 2, K, true}}}};
    auto wideOf = [&](const UnpackedRegion* z) {
        eb::Wide m(d * d);
        for (int e = 0; e < d * d; ++e) m[e] = z->getBounds()[e] == kNoBound ? eb::kOpen : z->getBounds()[e];
        return m;
    };
    // Whether some delay t >= 0 (none when committed) from p satisfies the guard and, after
    // the resets, the target's invariant, in halves. A reset clock is 0 there: the
    // invariant's atoms bound the clocks that were not reset as of the delay.
    auto enabled = [](const Model& m, const std::vector<Atom>& guard, const eb::Point& p) {
        int64_t lo = 0, hi = m.committed ? 0 : INT64_MAX;
        bool loOpen = false, hiOpen = false;
        std::vector<Atom> atoms = guard;
        for (Atom a : m.target) {
            for (int r : m.resets) {
                if (a.i == r) a.i = 0;
                if (a.j == r) a.j = 0;
            }
            atoms.push_back(a);
        }
        for (const Atom& a : atoms) {
            const int64_t r = eb::raw(a.c, a.strict);
            if (a.i == 0 && a.j == 0) {
                if (!eb::meets(0, r)) return false;
            } else if (a.i != 0 && a.j != 0) {
                if (!eb::meets(p[a.i] - p[a.j], r)) return false;
            } else if (a.j == 0) {  // x_i + t <= c
                const int64_t top = 2 * int64_t(a.c) - p[a.i];
                if (top < hi || (top == hi && a.strict)) hi = top, hiOpen = a.strict;
            } else {  // -(x_j + t) <= c
                const int64_t bottom = -2 * int64_t(a.c) - p[a.j];
                if (bottom > lo || (bottom == lo && a.strict)) lo = bottom, loOpen = a.strict;
            }
        }
        return lo < hi || (lo == hi && !loOpen && !hiOpen);
    };
    int deadPoints[3] = {0, 0, 0}, livePoints[3] = {0, 0, 0};
    for (const eb::Case& k : eb::cases(1, 2, 3))
        for (int model = 0; model < 3; ++model) {
            SCOPED_TRACE(::testing::Message() << k.name << ", model " << model);
            const Model& m = models[model];
            std::vector<Atom> guard = m.guard;
            for (Atom& a : guard) {
                if (a.i == 0) a.i = k.base;
                if (a.j == 0) a.j = k.base;
            }
            SetUp();
            clocks(3);
            {
                ModelSpec shape;
                shape.committed = m.committed;
                shape.edges = {EdgeSpec{guard, m.resets, 1}};
                shape.invariant[1] = m.target;
                Ref<System> s = build(shape);
                useAllocator(*s);
                fixture::State st({0});
                OutOfRangeBounds::beginScope();
                for (const eb::Bound& bound : k.all()) st.zone()->tightenRaw(bound.i, bound.j, int32_t(bound.raw));
                st.zone()->close();
                EXPECT_EQ(OutOfRangeBounds::clamped, k.clamps);
                Ref<AbstractTCTLExpression> deadlock(new CDDDeadlockExpr(s));
                AbstractTCTLExpression::StateList dead{compact(st)};
                deadlock->constrain(dead, allocator.get());
                EXPECT_FALSE(dbm_overflowed());
                std::vector<eb::Wide> parts;
                for (GlobalState* g : dead) {
                    parts.push_back(wideOf(g->getUnpackedZone()));
                    for (int64_t v : parts.back()) ASSERT_TRUE(v == eb::kOpen || eb::withinRange(v));
                    allocator->deallocate(g);
                }
                const eb::Wide exact = eb::given(d, k.all()), zone = wideOf(st.zone());
                for (const eb::Point& p : eb::points(k, d)) {
                    bool in = false;
                    for (const eb::Wide& part : parts) in |= eb::holds(part, d, p);
                    const bool live = enabled(m, guard, p);
                    if (eb::holds(zone, d, p)) ++(live ? livePoints : deadPoints)[model];
                    ASSERT_EQ(in, eb::holds(zone, d, p) && !live) << "x " << p[1] << ", y " << p[2] << ", z " << p[3] << " (halves)";
                    if (!eb::beyond(p)) {
                        ASSERT_EQ(in, eb::holds(exact, d, p) && !live) << "x " << p[1] << ", y " << p[2] << ", z " << p[3];
                    }
                }
                OutOfRangeBounds::beginScope();
            }
            allocator = Ref<Allocator>();
            TearDown();
        }
    // Both models split the zones: the table reaches both answers of the atom.
    for (int model = 0; model < 3; ++model) {
        EXPECT_GT(deadPoints[model], 100) << model;
        EXPECT_GT(livePoints[model], 100) << model;
    }
}

// Random models and states as above, through the query stage: for each of the formulas
// below the states put out cover exactly the points of the state's zone where the formula
// holds, whatever the order of the operands. The deadlock atoms must cut the zone down,
// not only test it.
TEST_F(DeadlockTest, TheQueryCutsStatesToTheDeadlockedPart) {
    int splitChecked = 0;
    const int checked = forRandomRounds(11, [&](std::mt19937& random, const ModelSpec& m, Ref<System>& s,
                                                fixture::State& st) {
        const auto [a, b, fa, fb, deadlock, live] = randomAtoms(random, s, 5);

        struct Case {
            const char* name;
            Formula formula;
            int expect;  // 0: a and deadlocked, 1: a and not deadlocked, 2: a or deadlocked,
                         // 3: (a and deadlocked) or (b and not deadlocked)
        };
        const Case cases[] = {
            {"deadlock and a", both(deadlock, fa), 0},
            {"a and deadlock", both(fa, deadlock), 0},
            {"not deadlock and a", both(live, fa), 1},
            {"a and not deadlock", both(fa, live), 1},
            {"a or deadlock", either(fa, deadlock), 2},
            {"deadlock or a", either(deadlock, fa), 2},
            {"two disjuncts with both atoms", either(both(deadlock, fa), both(fb, live)), 3},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QueryFilter query;
            query.setProperty("allocator", static_cast<Allocator*>(allocator.get()));
            query.setProperty("expression", c.formula.get());
            ZoneKeeper keeper;
            query.connect(&keeper);
            EXPECT_TRUE(query.put(compact(st)));
            bool anySplit = false;
            for (int i = 0; i <= 36; ++i)
                for (int j = 0; j <= 36; ++j) {
                    std::vector<double> v{0, i * 0.25, j * 0.25};
                    if (!inZone(st.zone(), v)) continue;
                    const bool dead = !m.enabledFrom(v);
                    const bool holdsA = a.holds(v);
                    bool expected = false;
                    switch (c.expect) {
                        case 0: expected = holdsA && dead; break;
                        case 1: expected = holdsA && !dead; break;
                        case 2: expected = holdsA || dead; break;
                        default: expected = (holdsA && dead) || (b.holds(v) && !dead); break;
                    }
                    anySplit = anySplit || (dead != expected);
                    ASSERT_EQ(keeper.covers(v), expected) << "x1=" << v[1] << " x2=" << v[2];
                }
            if (anySplit) ++splitChecked;
        }
    });
    EXPECT_GE(checked, 20);
    EXPECT_GE(splitChecked, 20);
}

// Deadlocked and within the invariant of location 0, on a grid of eighths over [0, 8]^2.
struct DelayGrid {
    static constexpr int n = 65;
    explicit DelayGrid(const ModelSpec& m) : dead(n * n), inside(n * n) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                std::vector<double> w{0, i / 8.0, j / 8.0};
                dead[i * n + j] = !m.enabledFrom(w);
                inside[i * n + j] = holdsAll(m.invariant[0], w);
            }
    }
    std::vector<char> dead, inside;
};

// Puts the state through the restricted delay of formula and compares what comes out with
// the points that some point of the state's zone reaches by delaying while holds(dead, w)
// and the invariant hold all the way (no delay where the location is committed). The
// random states keep x1 - x2 an integer, so every change along a delay line lies on the
// quarter grid and eighths see it. Returns kDelayed when some expected point needs a
// delay, kMixed when such a delay passes deadlocked and live points, and kCut when a point
// where the formula holds, reached by delay from one where it holds, is not expected (the
// formula fails in between).
constexpr int kDelayed = 1, kMixed = 2, kCut = 4;
template <class Holds>
int checkRestrictedDelay(const ModelSpec& m, System* s, Allocator* allocator, fixture::State& st,
                          const DelayGrid& grid, const Formula& formula, Holds holds) {
    constexpr int n = DelayGrid::n;
    auto at = [&](int i, int j) {
        std::vector<double> w{0, i / 8.0, j / 8.0};
        return grid.inside[i * n + j] && holds(grid.dead[i * n + j] != 0, w);
    };
    RestrictedDelayFilter delay;
    delay.setProperty("system", s);
    delay.setProperty("allocator", allocator);
    delay.setProperty("expression", formula.get());
    SuccessorZoneKeeper out(allocator);
    delay.connect(&out);
    const Transition* none[] = {nullptr};
    Successor item{st->copyInto(allocator->allocate()), none};
    EXPECT_TRUE(delay.put(&item));
    int seen = 0;
    for (int i = 0; i < n; i += 2)
        for (int j = 0; j < n; j += 2) {
            // Reached from a point a quarter-grid delay back, the formula holding at every
            // eighth of the way.
            bool expected = false, ends = false;
            const int delays = m.committed ? 0 : std::min(i, j);
            for (int k = 0; k <= delays && !expected; k += 2) {
                if (!inZone(st.zone(), {0, (i - k) / 8.0, (j - k) / 8.0})) continue;
                ends = ends || (at(i - k, j - k) && at(i, j));
                bool all = true;
                int deadPoints = 0;
                for (int h = 0; h <= k && all; ++h) {
                    all = at(i - k + h, j - k + h);
                    deadPoints += grid.dead[(i - k + h) * n + j - k + h];
                }
                expected = all;
                if (all && k > 0) seen |= kDelayed;
                if (all && deadPoints > 0 && deadPoints <= k) seen |= kMixed;
            }
            if (ends && !expected) seen |= kCut;
            const bool covered = out.keeper.covers({0, i / 8.0, j / 8.0});
            EXPECT_EQ(covered, expected) << "x1=" << i / 8.0 << " x2=" << j / 8.0;
            if (covered != expected) {
                std::ostringstream o;
                o << "covered " << covered << " zone ";
                st.zone()->print(o);
                o << " committed " << m.committed << " inv0 ";
                for (auto& x : m.invariant[0]) o << x.i << "-" << x.j << (x.strict ? "<" : "<=") << x.c << " ";
                o << " inv1 ";
                for (auto& x : m.invariant[1]) o << x.i << "-" << x.j << (x.strict ? "<" : "<=") << x.c << " ";
                for (auto& e : m.edges) {
                    o << "\n edge to " << e.target << " guard ";
                    for (auto& x : e.guard) o << x.i << "-" << x.j << (x.strict ? "<" : "<=") << x.c << " ";
                    for (int r : e.resets) o << " reset " << r;
                }
                o << "\n out:";
                for (auto* z : out.keeper.zones) { o << "\n  "; z->print(o); }
                ADD_FAILURE() << o.str();
                return seen;
            }
        }
    return seen;
}

// Random models and states as above, through the restricted delay of E[]: the states put
// out cover exactly the points that some point of the state's zone reaches by delaying
// while the formula and the invariant hold all the way. The deadlock atoms must stand for
// the deadlocked part before and after the delay, not for a test of the undelayed state.
TEST_F(DeadlockTest, TheRestrictedDelayStaysInTheDeadlockedPart) {
    int delayedChecked = 0;
    const int checked = forRandomRounds(13, [&](std::mt19937& random, const ModelSpec& m, Ref<System>& s,
                                                fixture::State& st) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        const Atom a = pick(0, 1) ? Atom{pick(1, 2), 0, pick(1, 6), pick(0, 1) == 1}
                                  : Atom{0, pick(1, 2), -pick(0, 4), pick(0, 1) == 1};
        Ref<AbstractTCTLExpression> deadlock(new CDDDeadlockExpr(s));
        Ref<AbstractTCTLExpression> live = deadlock->negate();
        const Formula fa = formulaOf({a});
        struct Case {
            const char* name;
            Formula formula;
            int expect;  // 0: deadlocked, 1: not deadlocked, 2: a and deadlocked, 3: a and not
        };
        const Case cases[] = {
            {"deadlock", deadlock, 0},
            {"not deadlock", live, 1},
            {"deadlock and a", both(deadlock, fa), 2},
            {"a and deadlock", both(fa, deadlock), 2},
            {"not deadlock and a", both(live, fa), 3},
            {"a and not deadlock", both(fa, live), 3},
        };
        const DelayGrid grid(m);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto holds = [&](bool dead, const std::vector<double>& w) {
                return (c.expect < 2 || a.holds(w)) && dead == (c.expect % 2 == 0);
            };
            if (checkRestrictedDelay(m, s.get(), allocator.get(), st, grid, c.formula, holds) & kDelayed)
                ++delayedChecked;
        }
    });
    EXPECT_GE(checked, 20);
    EXPECT_GE(delayedChecked, 20);
}

// The same for formulas of several disjuncts with deadlock atoms, in both operand orders:
// a delay may pass from one disjunct into another and back, and a hole (b fails where the
// state is not deadlocked) may cut a delay line in two.
TEST_F(DeadlockTest, TheRestrictedDelayStaysInAUnionWithDeadlockAtoms) {
    int delayedChecked = 0, crossed = 0, cut = 0;
    const int checked = forRandomRounds(17, [&](std::mt19937& random, const ModelSpec& m, Ref<System>& s,
                                                fixture::State& st) {
        const auto [a, b, fa, fb, deadlock, live] = randomAtoms(random, s, 6);
        const Formula here = at(0, 0), elsewhere = at(0, 1);
        struct Case {
            const char* name;
            Formula formula;
            int expect;
        };
        const Case cases[] = {
            {"not deadlock or a", either(live, fa), 0},
            {"a or not deadlock", either(fa, live), 0},
            {"deadlock or b", either(deadlock, fb), 1},
            {"b or deadlock", either(fb, deadlock), 1},
            {"(deadlock and a) or (not deadlock and b)", either(both(deadlock, fa), both(live, fb)), 2},
            {"(b and not deadlock) or (a and deadlock)", either(both(fb, live), both(fa, deadlock)), 2},
            {"(deadlock and b) or a", either(both(deadlock, fb), fa), 3},
            {"a or (b and deadlock)", either(fa, both(fb, deadlock)), 3},
            {"(not deadlock and a) or b", either(both(live, fa), fb), 4},
            {"deadlock or elsewhere", either(deadlock, elsewhere), 5},
            {"elsewhere or not deadlock", either(elsewhere, live), 6},
            {"(a and deadlock) or here", either(both(fa, deadlock), here), 7},
            {"(deadlock and not deadlock) or a", either(both(deadlock, live), fa), 8},
            {"not deadlock or deadlock", either(live, deadlock), 7},
        };
        const DelayGrid grid(m);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto holds = [&](bool dead, const std::vector<double>& w) {
                switch (c.expect) {
                    case 0: return !dead || a.holds(w);
                    case 1: return dead || b.holds(w);
                    case 2: return (dead && a.holds(w)) || (!dead && b.holds(w));
                    case 3: return (dead && b.holds(w)) || a.holds(w);
                    case 4: return (!dead && a.holds(w)) || b.holds(w);
                    case 5: return dead;
                    case 6: return !dead;
                    case 7: return true;
                    default: return a.holds(w);
                }
            };
            const int seen = checkRestrictedDelay(m, s.get(), allocator.get(), st, grid, c.formula, holds);
            if (seen & kDelayed) ++delayedChecked;
            if (seen & kMixed) ++crossed;
            if (seen & kCut) ++cut;
        }
    });
    EXPECT_GE(checked, 20);
    EXPECT_GE(delayedChecked, 100);
    EXPECT_GE(crossed, 10);
    EXPECT_GE(cut, 5);
}

// Hands each state to a sink and returns it to the allocator.
class ThenRelease : public Sink<Successor> {
public:
    ThenRelease(Sink<Successor>* next, Allocator* allocator) : next(next), allocator(allocator) {}
    bool put(Successor* s) override {
        next->put(s);
        allocator->deallocate(s->first);
        return true;
    }
    Sink<Successor>* next;
    Allocator* allocator;
};

// Through the restricted delay into the deadlock detector from the state: whether the
// detector puts a witness, checked against the points of the state's zone (a quarter grid
// to 16) from which the formula holds at every point that delay reaches within the
// invariant (only the point itself where the location is committed) and one of them is
// deadlocked; that expectation is returned.
template <class Holds>
bool searchDeadlockIn(Allocator* allocator, const ModelSpec& m, const Ref<System>& s, fixture::State& st,
                      const Formula& formula, Holds holds) {
    bool expected = false;
    for (int i = 0; i <= 64 && !expected; ++i)
        for (int j = 0; j <= 64 && !expected; ++j) {
            const std::vector<double> v{0, i / 4.0, j / 4.0};
            if (!inZone(st.zone(), v)) continue;
            bool all = true, anyDead = false;
            for (int k = 0; all && (k == 0 || !m.committed) && std::max(i, j) * 2 + k <= 128; ++k) {
                const std::vector<double> w{0, v[1] + k / 8.0, v[2] + k / 8.0};
                if (!holdsAll(m.invariant[0], w)) break;
                const bool dead = !m.enabledFrom(w);
                anyDead = anyDead || dead;
                all = holds(dead, w);
            }
            expected = all && anyDead;
        }
    RestrictedDelayFilter delay;
    delay.setProperty("system", s.get());
    delay.setProperty("allocator", allocator);
    delay.setProperty("expression", formula.get());
    DeadlockDetector detector;
    RecordingSink witnesses;
    detector.connect(&witnesses);
    detector.setProperty("system", s.get());
    detector.setProperty("allocator", allocator);
    detector.setProperty("expression", formula.get());
    detector.init();
    ThenRelease feed(&detector, allocator);
    delay.connect(&feed);
    const Transition* none[] = {nullptr};
    Successor item{st->copyInto(allocator->allocate()), none};
    EXPECT_TRUE(delay.put(&item));
    EXPECT_EQ(!witnesses.witnesses.empty(), expected);
    return expected;
}

// The restricted delay feeding the liveness search's deadlock test, which takes the
// negation of the formula. Random models and states as above (a segment of one delay
// line), formulas of several disjuncts: a witness exactly when from some point of the
// zone the formula holds at every point that delay reaches within the invariant (only the
// point itself where the location is committed) and one of them is deadlocked. The grid
// runs to 16, beyond which no constant of the models changes anything.
TEST_F(DeadlockTest, TheSearchFindsADeadlockOnlyWhereTheFormulaHoldsForEver) {
    int found = 0, refuted = 0;
    forRandomRounds(19, [&](std::mt19937& random, const ModelSpec& m, Ref<System>& s, fixture::State& st) {
        const auto [a, b, fa, fb, deadlock, live] = randomAtoms(random, s, 6);
        struct Case {
            const char* name;
            Formula formula;
            int expect;  // 0: not deadlock or a, 1: (deadlock and a) or b, 2: (deadlock and b) or (a and not deadlock)
        };
        const Case cases[] = {
            {"not deadlock or a", either(live, fa), 0},
            {"a or not deadlock", either(fa, live), 0},
            {"(deadlock and a) or b", either(both(deadlock, fa), fb), 1},
            {"b or (a and deadlock)", either(fb, both(fa, deadlock)), 1},
            {"(deadlock and b) or (a and not deadlock)", either(both(deadlock, fb), both(fa, live)), 2},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto holds = [&](bool dead, const std::vector<double>& w) {
                switch (c.expect) {
                    case 0: return !dead || a.holds(w);
                    case 1: return (dead && a.holds(w)) || b.holds(w);
                    default: return (dead && b.holds(w)) || (a.holds(w) && !dead);
                }
            };
            const bool expected = searchDeadlockIn(allocator.get(), m, s, st, c.formula, holds);
            (expected ? found : refuted) += 1;
        }
    });
    EXPECT_GE(found, 20);
    EXPECT_GE(refuted, 20);
}

// A negated union of boxes, not (B0 or ... or Bk-1), as a formula and as an oracle. Each
// box bounds both clocks from both sides (strict or not, constants 0 to 6, so boxes of
// several rounds touch and overlap) and may carry a difference bound, the location atom of
// the examined location or of the other, or a deadlock atom or its negation. Its normal
// form has a disjunct per choice of one atom in every box, so the stages hold it as a tree.
struct NegatedUnion {
    struct Box {
        Conj atoms;
        int extra = 0;  // 0 none, 1 here, 2 elsewhere, 3 deadlock, 4 not deadlock
        bool holds(bool dead, const std::vector<double>& v) const {
            if (extra == 2 || (extra == 3 && !dead) || (extra == 4 && dead)) return false;
            return holdsAll(atoms, v);
        }
    };
    std::vector<Box> boxes;
    // not (B0 or ... or Bk-1), and the union itself.
    Formula formula, unionOf;
    bool holds(bool dead, const std::vector<double>& v) const {
        for (const Box& b : boxes)
            if (b.holds(dead, v)) return false;
        return true;
    }
};

NegatedUnion randomNegatedUnion(std::mt19937& random, const Ref<System>& s, bool withDeadlock, int extra = -1) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    NegatedUnion u;
    Formula deadlock(new CDDDeadlockExpr(s));
    Formula unionOf;
    const int k = pick(3, 5);
    for (int b = 0; b < k; ++b) {
        NegatedUnion::Box box;
        for (int x = 1; x <= 2; ++x) {
            const int lo = pick(0, 5), hi = lo + pick(1, 2);
            box.atoms.push_back(Atom{0, x, -lo, pick(0, 1) == 1});
            box.atoms.push_back(Atom{x, 0, hi, pick(0, 1) == 1});
        }
        if (pick(0, 2) == 0) box.atoms.push_back(Atom{1, 2, pick(-2, 2), pick(0, 1) == 1});
        box.extra = extra >= 0 ? extra : pick(0, withDeadlock ? 6 : 3);
        if (box.extra > 4) box.extra = 0;
        Formula f = formulaOf(box.atoms);
        if (box.extra == 1) f = both(f, at(0, 0));
        if (box.extra == 2) f = both(at(0, 1), f);
        if (box.extra == 3) f = both(f, deadlock);
        if (box.extra == 4) f = both(deadlock->negate(), f);
        unionOf = unionOf ? either(unionOf, f) : f;
        u.boxes.push_back(box);
    }
    u.unionOf = unionOf;
    u.formula = unionOf->negate();
    return u;
}

// A negated union of boxes of the other location only, so true here, and a box c: on
// location 0 only c's atoms are left, one convex set, cut in place.
NegatedUnion convexResidue(std::mt19937& random, const Ref<System>& s) {
    NegatedUnion elsewhere = randomNegatedUnion(random, s, false, 2);
    NegatedUnion c = randomNegatedUnion(random, s, false, 0);
    NegatedUnion::Box box = c.boxes[0];
    // The oracle's boxes are what the formula excludes: every point but c's.
    NegatedUnion u;
    u.formula = both(elsewhere.formula, formulaOf(box.atoms));
    for (const Atom& a : box.atoms) {
        NegatedUnion::Box outside;
        outside.atoms = {Atom{a.j, a.i, -a.c, !a.strict}};
        u.boxes.push_back(outside);
    }
    return u;
}

// Random models and states as above: the query stage puts out states that cover exactly
// the points of the state's zone outside every box, where each box's strict and non-strict
// bounds, touching and overlapping boxes, location and deadlock atoms decide. Every fourth
// formula leaves one conjunction on the location, which cuts the state in place.
TEST_F(DeadlockTest, TheQueryCutsStatesToANegatedUnion) {
    int split = 0;
    const int checked = forRandomRounds(23, [&](std::mt19937& random, const ModelSpec& m, Ref<System>& s,
                                                fixture::State& st) {
        for (int round = 0; round < 4; ++round) {
            const NegatedUnion u = round < 3 ? randomNegatedUnion(random, s, true) : convexResidue(random, s);
            QueryFilter query;
            query.setProperty("allocator", static_cast<Allocator*>(allocator.get()));
            query.setProperty("expression", u.formula.get());
            ASSERT_TRUE(query.holdsTree());
            ZoneKeeper keeper;
            query.connect(&keeper);
            EXPECT_TRUE(query.put(compact(st)));
            bool in = false, out = false;
            for (int i = 0; i <= 36; ++i)
                for (int j = 0; j <= 36; ++j) {
                    std::vector<double> v{0, i * 0.25, j * 0.25};
                    if (!inZone(st.zone(), v)) continue;
                    const bool expected = u.holds(!m.enabledFrom(v), v);
                    (expected ? in : out) = true;
                    ASSERT_EQ(keeper.covers(v), expected) << "x1=" << v[1] << " x2=" << v[2];
                }
            if (in && out) ++split;
        }
    });
    EXPECT_GE(checked, 20);
    EXPECT_GE(split, 20);
}

// The same formulas through the restricted delay of E[]: a delay stays inside the formula
// exactly while it meets no box, whatever the boxes' shapes and bounds; a convex residue
// is cut before and after the delay.
TEST_F(DeadlockTest, TheRestrictedDelayAvoidsANegatedUnion) {
    int delayed = 0, cut = 0;
    const int checked = forRandomRounds(29, [&](std::mt19937& random, const ModelSpec& m, Ref<System>& s,
                                                fixture::State& st) {
        const DelayGrid grid(m);
        for (int round = 0; round < 4; ++round) {
            const NegatedUnion u = round < 3 ? randomNegatedUnion(random, s, true) : convexResidue(random, s);
            auto holds = [&](bool dead, const std::vector<double>& w) { return u.holds(dead, w); };
            const int seen = checkRestrictedDelay(m, s.get(), allocator.get(), st, grid, u.formula, holds);
            if (seen & kDelayed) ++delayed;
            if (seen & kCut) ++cut;
        }
    });
    EXPECT_GE(checked, 20);
    EXPECT_GE(delayed, 20);
    EXPECT_GE(cut, 5);
}

// A package too narrow for the deadlocked part reports the failure; the deadlock atoms
// must then throw rather than read the null diagram as an answer, and keep the list whole.
TEST_F(DeadlockTest, AFailedDiagramIsAnErrorNotAVerdict) {
    clocks(1);
    // Committed, zone 0 <= x <= 10, edge x == 2: the zone takes three intervals on the
    // level of x, the deadlocked part x < 2 or x > 2 five.
    Ref<System> s = finish(fixture::system({process(
        "P", 2, {edge(0, 1, sync(0), constant(1), both(lower(1, 2), upper(1, 2)))}, 0, std::set<int>{0})}));
    useAllocator(*s);
    fixture::State st({0});
    st.zone()->tighten(1, 0, 10, false);
    st.zone()->close();
    cdd_done();
    ASSERT_EQ(cdd_init(3, 10000, 10000), 0);
    cdd_add_clocks(ClockInfo::size());
    ASSERT_NE(st.zone()->asCDD().edge(), cdd_null);
    Ref<AbstractTCTLExpression> deadlock(new CDDDeadlockExpr(s));
    Ref<AbstractTCTLExpression> live = deadlock->negate();
    EXPECT_THROW(deadlock->evaluate(st), DiagramError);
    EXPECT_THROW(live->evaluate(st), DiagramError);
    for (const Formula& atom : {deadlock, live}) {
        AbstractTCTLExpression::StateList list{compact(st)};
        EXPECT_THROW(atom->constrain(list, allocator.get()), DiagramError);
        ASSERT_EQ(list.size(), 1u);
        allocator->deallocate(list.front());
    }
    QueryFilter query;
    query.setProperty("allocator", static_cast<Allocator*>(allocator.get()));
    query.setProperty("expression", deadlock.get());
    ZoneKeeper keeper;
    query.connect(&keeper);
    EXPECT_THROW(query.put(compact(st)), DiagramError);
    EXPECT_TRUE(keeper.zones.empty());
    allocator = Ref<Allocator>();
}

}  // namespace

namespace {

// The deadlock test of E[] over a union of boxes takes the formula's negation, a negated
// union, and over a negated union the union: either way a witness exactly where a run can
// stay deadlocked inside the formula.
TEST_F(DeadlockTest, TheSearchFindsADeadlockInsideAUnionOrItsNegation) {
    int found = 0, refuted = 0;
    forRandomRounds(31, [&](std::mt19937& random, const ModelSpec& m, Ref<System>& s, fixture::State& st) {
        for (int round = 0; round < 4; ++round) {
            const NegatedUnion u = randomNegatedUnion(random, s, true);
            const bool negated = round % 2 == 1;
            SCOPED_TRACE(negated ? "negated union" : "union");
            auto holds = [&](bool dead, const std::vector<double>& w) { return u.holds(dead, w) == negated; };
            const bool expected =
                searchDeadlockIn(allocator.get(), m, s, st, negated ? u.formula : u.unionOf, holds);
            (expected ? found : refuted) += 1;
        }
    });
    EXPECT_GE(found, 10);
    EXPECT_GE(refuted, 10);
}

}  // namespace
