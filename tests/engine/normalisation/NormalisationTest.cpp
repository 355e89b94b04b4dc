// Maximal constants and difference constraints, the split, active-clock and local
// normalisation stages.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>
#include <vector>

#include "engine/normalisation/ActiveClockReductionFilter.h"
#include "engine/normalisation/LocalNormalisationFilter.h"
#include "engine/normalisation/NormalisationFilter.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "engine/normalisation/SplitFilter.h"
#include "model/formulas/ClockExpr.h"
#include "model/states/NewChunkAllocator.h"
#include "model/zones/RawBound.h"
#include "tests/model/runtime/ModelFixture.h"

using namespace fixture;

namespace {

constexpr int32_t kInf = NormalisationInfo::kInfinite;
constexpr int32_t kOff = NormalisationInfo::kInactive;

Ref<AbstractTCTLExpression> atom(Ref<Expression> x, Ref<Expression> y, Ref<Expression> c, bool strict) {
    return new ClockExpr(x, y, c, strict);
}
Ref<AbstractTCTLExpression> atom(int x, int y, int c, bool strict = false) {
    return atom(constant(x), constant(y), constant(c), strict);
}
// x - y bounded by a value of the range [lo, hi] that loading found to take only these.
Ref<AbstractTCTLExpression> atomOver(int x, int y, int lo, int hi, std::vector<int32_t> values, bool strict = false) {
    Ref<ClockExpr> c(new ClockExpr(constant(x), constant(y), new Probe(lo, lo, hi), strict));
    c->setBoundValues(std::move(values));
    return c;
}

class NormalisationTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ClockInfo::addClock("t(0)");
        ClockInfo::addClock("x");
        ClockInfo::addClock("y");
    }
};

struct InfoRow {
    const char* what;
    Ref<AbstractTCTLExpression> formula;
    std::vector<int32_t> maxima;
    std::vector<Zone::Constraint> constraints;
};

TEST_F(NormalisationTest, ClockConstraintsRaiseMaximaAndCollectDifferences) {
    const std::vector<InfoRow> rows = {
        {"x <= 5", atom(1, 0, 5), {kInf, 5, kOff}, {}},
        {"x >= 3", atom(0, 1, -3), {kInf, 3, kOff}, {}},
        {"x - y < 2", atom(1, 2, 2, true), {kInf, 2, kOff}, {{1, 2, 4}}},
        {"x - y <= -1", atom(1, 2, -1), {kInf, kOff, 1}, {{2, 1, 2}}},
        {"x - y <= 0", atom(1, 2, 0), {kInf, 0, 0}, {{1, 2, 1}, {2, 1, 0}}},
        {"x - y <= [1,2]", atom(constant(1), constant(2), new Probe(1, 1, 2), false), {kInf, 2, kOff},
         {{1, 2, 3}, {1, 2, 5}}},
        {"x <= INT_MAX", atom(1, 0, INT_MAX), {kInf, kInf, kOff}, {}},
        {"x >= -INT_MIN", atom(0, 1, INT_MIN), {kInf, kInf, kOff}, {}},
        {"[x,y] <= 4", atom(new Probe(1, 1, 2), constant(0), constant(4), false), {kInf, 4, 4}, {}},
        // Known values constrain at those alone: 2 bounds each way, not 65; the maxima
        // stay those of the range.
        {"x - y <= {0, 64}", atomOver(1, 2, 0, 64, {0, 64}), {kInf, 64, 0},
         {{1, 2, 1}, {1, 2, 129}, {2, 1, -128}, {2, 1, 0}}},
        {"x - y < {-3, 5}", atomOver(1, 2, -3, 5, {-3, 5}, true), {kInf, 5, 3},
         {{1, 2, -6}, {1, 2, 10}, {2, 1, -9}, {2, 1, 7}}},
        {"x - y <= {-6, -4} of [-6, 0]", atomOver(1, 2, -6, 0, {-6, -4}), {kInf, 0, 6},
         {{1, 2, -11}, {1, 2, -7}, {2, 1, 8}, {2, 1, 12}}},
        // x - x is 0 everywhere: no clock is paired with itself.
        {"[x,y] - [x,y] <= 1", atom(new Probe(1, 1, 2), new Probe(1, 1, 2), constant(1), false), {kInf, 1, 1},
         {{1, 2, 3}, {2, 1, 3}}},
    };
    for (const InfoRow& row : rows) {
        NormalisationInfo info;
        info.collect(*row.formula);
        EXPECT_EQ(info.getMaxima(), row.maxima) << row.what;
        EXPECT_EQ(info.getConstraints().expand(), row.constraints)
            << row.what;
    }
}

TEST_F(NormalisationTest, TauIsNeverExtrapolatedAndTheInfoPrints) {
    ClockInfo::setTauIndex(2);
    NormalisationInfo info;
    info.collect(*atom(1, 2, 2, true));
    EXPECT_EQ(info.getMaxima(), (std::vector<int32_t>{kInf, 2, kInf}));
    std::ostringstream out;
    info.print(out);
    EXPECT_EQ(out.str(), "Maximum constants: 1073741823 2 1073741823 \nDifference constraints: x-y<2 \n");
    NormalisationInfo other;
    EXPECT_TRUE(other != info);
    other.collect(*atom(1, 2, 2, true));
    EXPECT_TRUE(other == info);
}

TEST_F(NormalisationTest, TheModelContributesInvariantsAndClockGuards) {
    Ref<Process> p = process("P", 2, {edge(0, 1, sync(0), constant(1), atom(0, 2, -7))});
    p->getControlState(1)->setInvariant(atom(1, 0, 4), "x <= 4");
    Ref<System> s = fixture::system({p});
    s->analyse();
    NormalisationInfo info;
    info.collect(*s);
    EXPECT_EQ(info.getMaxima(), (std::vector<int32_t>{kInf, 4, 7}));
}

// A pipeline end that keeps the zones it receives.
class Zones : public Sink<Successor> {
public:
    bool put(Successor* s) override {
        const UnpackedRegion* z = s->first->getUnpackedZone();
        zones.emplace_back(z->getBounds(), z->getBounds() + z->getDimension() * z->getDimension());
        allocator->deallocate(s->first);
        return true;
    }
    int32_t at(std::size_t n, int i, int j) const { return zones[n][std::size_t(i * 3 + j)]; }
    Allocator* allocator = nullptr;
    std::vector<std::vector<int32_t>> zones;
};

class NormalisationStageTest : public NormalisationTest {
protected:
    void build(Ref<System> s) {
        system = s;
        system->analyse();
        allocator = NewChunkAllocator::create(std::size_t(system->stateSize()));
        zones.allocator = allocator.get();
    }
    // x in [xl, xh], y in [yl, yh], nothing else.
    GlobalState* state(const std::vector<int>& locations, int xl, int xh, int yl, int yh) {
        State heap(locations);
        UnpackedRegion* z = heap.zone();
        z->tightenRaw(0, 1, rawBound(-xl, false));
        z->tightenRaw(1, 0, rawBound(xh, false));
        z->tightenRaw(0, 2, rawBound(-yl, false));
        z->tightenRaw(2, 0, rawBound(yh, false));
        z->close();
        return heap->copyInto(allocator->allocate());
    }
    // The difference normalisation over info into zones; keepActive also takes info as the
    // query's, so that its clocks are never freed.
    Ref<NormalisationFilter> normaliser(const NormalisationInfo& info, bool keepActive = true) {
        Ref<NormalisationFilter> filter(new NormalisationFilter());
        filter->setProperty("system", system.get());
        filter->setProperty("allocator", static_cast<Allocator*>(allocator.get()));
        filter->setProperty("normalisation_info", &info);
        if (keepActive) filter->setProperty("expression_info", &info);
        filter->connect(&zones);
        filter->init();
        return filter;
    }
    Ref<System> system;
    Ref<NewChunkAllocator> allocator;
    Zones zones;
};

TEST_F(NormalisationStageTest, SplitEmitsTheConstraintSideFirst) {
    build(fixture::system({process("P", 1, {})}));
    const Zone::Constraint c{1, 2, rawBound(1, false)};  // x - y <= 1
    Ref<SplitFilter> split(new SplitFilter(system, allocator.get(), c, &zones));
    const Transition* none[] = {nullptr};
    Successor both(state({0}, 0, 4, 0, 4), none);
    split->put(&both);
    ASSERT_EQ(zones.zones.size(), 2u);
    EXPECT_EQ(zones.at(0, 1, 2), rawBound(1, false));
    EXPECT_EQ(zones.at(1, 2, 1), rawBound(-1, true));  // y - x < -1
    Successor oneSide(state({0}, 3, 4, 0, 1), none);
    split->put(&oneSide);
    ASSERT_EQ(zones.zones.size(), 3u);
    EXPECT_EQ(zones.at(2, 2, 1), rawBound(-2, false));  // unchanged: y - x <= -2
    // The complement of the range's bottom is its top; below the bottom it saturates.
    const struct {
        int32_t bound, negated;
        bool overflows;
    } negations[] = {{kNoBound, kNoBound, false},
                     {kSmallestBound, kLargestBound, false},
                     {kSmallestBound - 1, kNoBound, true}};
    for (const auto& n : negations) {
        OutOfRangeBounds::beginScope();
        EXPECT_EQ(SplitFilter::negation({1, 2, n.bound}).bound, n.negated) << n.bound;
        EXPECT_EQ(OutOfRangeBounds::saturated(), n.overflows) << n.bound;
    }
    OutOfRangeBounds::beginScope();
}

TEST_F(NormalisationStageTest, DifferenceNormalisationSplitsThenExtrapolates) {
    build(fixture::system({process("P", 1, {})}));
    NormalisationInfo info;
    info.collect(*atom(1, 2, 1));   // x - y <= 1 (and its negation)
    info.collect(*atom(1, 0, 2));   // x <= 2
    info.collect(*atom(2, 0, 10));  // y <= 10
    Ref<NormalisationFilter> filter = normaliser(info);
    const Transition* none[] = {nullptr};
    // x in [5, 9], y in [0, 9]: x - y ranges over [-4, 9], so both sides of x - y <= 1 (and of
    // y - x < 0... the set holds (1,2,3) and (2,1,0)).
    Successor item(state({0}, 5, 9, 0, 9), none);
    filter->put(&item);
    ASSERT_GE(zones.zones.size(), 2u);
    // Every part forgets x <= 9 (beyond 2) but keeps its side of x - y <= 1, which with
    // y <= 9 bounds x by 10 in the first part.
    EXPECT_EQ(zones.at(0, 1, 2), rawBound(1, false));
    EXPECT_EQ(zones.at(0, 1, 0), rawBound(10, false));
    for (std::size_t n = 1; n < zones.zones.size(); ++n) EXPECT_EQ(zones.at(n, 1, 0), kNoBound) << n;
}

// x - y <= 2 raises only x's maximum, so extrapolation frees y altogether and with it
// every difference; the side of x - y <= 2 that the zone was on is put back afterwards.
TEST_F(NormalisationStageTest, ExtrapolationKeepsTheSideOfEveryDifference) {
    build(fixture::system({process("P", 1, {})}));
    NormalisationInfo info;
    info.collect(*atom(1, 2, 2));  // (x, y, 5) only
    info.collect(*atom(1, 0, 5));
    ASSERT_EQ(info.getMaxima(), (std::vector<int32_t>{kInf, 5, kOff}));
    Ref<NormalisationFilter> filter = normaliser(info);
    const Transition* none[] = {nullptr};
    // x in [6, 9], y in [12, 15]: x - y <= -3, inside x - y <= 2. Extrapolation drops x's
    // upper bound and every bound of y but its lower one.
    Successor inside(state({0}, 6, 9, 12, 15), none);
    filter->put(&inside);
    ASSERT_EQ(zones.zones.size(), 1u);
    EXPECT_EQ(zones.at(0, 1, 0), kNoBound);
    EXPECT_EQ(zones.at(0, 2, 0), kNoBound);
    EXPECT_EQ(zones.at(0, 1, 2), rawBound(2, false));  // x - y <= 2 put back
}

// y - x <= 2 raises only y's maximum: x is compared with no constant of its own, so a
// lower bound of x that grows round after round (x never reset, each round taking time)
// must not keep the zones apart; every such zone normalises to the same one.
TEST_F(NormalisationStageTest, AGrowingLowerBoundNormalisesToOneZone) {
    build(fixture::system({process("P", 1, {})}));
    NormalisationInfo info;
    info.collect(*atom(2, 1, 2));  // (y, x, 5)
    info.collect(*atom(2, 0, 4));  // y <= 4
    ASSERT_EQ(info.getMaxima(), (std::vector<int32_t>{kInf, kOff, 4}));
    Ref<NormalisationFilter> filter = normaliser(info);
    const Transition* none[] = {nullptr};
    for (int k : {3, 6, 9, 3000}) {
        Successor item(state({0}, k, 10000, 0, 4), none);
        filter->put(&item);
    }
    ASSERT_EQ(zones.zones.size(), 4u);
    for (std::size_t n = 1; n < zones.zones.size(); ++n) EXPECT_EQ(zones.zones[n], zones.zones[0]) << n;
    EXPECT_EQ(zones.at(0, 0, 1), kLessEqualZero);
    EXPECT_EQ(zones.at(0, 2, 1), rawBound(2, false));  // the side of y - x <= 2 stays
}

// The split loop gives the halves in the order of a chain of split stages, the largest
// constraint first.
TEST_F(NormalisationStageTest, SplitLoopMatchesAChainOfSplitStages) {
    build(fixture::system({process("P", 1, {})}));
    NormalisationInfo info;
    info.collect(*atom(1, 2, 1));  // (1,2,3) and (2,1,0)
    info.collect(*atom(1, 2, 3));  // (1,2,7) and (2,1,-4)
    info.collect(*atom(2, 1, 2));  // (2,1,5) and (1,2,-2)
    info.collect(*atom(1, 0, 100));
    info.collect(*atom(2, 0, 100));
    const Transition* none[] = {nullptr};
    Zones chained;
    chained.allocator = allocator.get();
    std::vector<Ref<SplitFilter>> chain;
    Sink<Successor>* first = &chained;
    for (const Zone::Constraint& c : info.getConstraints().expand()) {
        chain.push_back(new SplitFilter(system, allocator.get(), c, first));
        first = chain.back().get();
    }
    Successor a(state({0}, 0, 9, 0, 9), none);
    first->put(&a);
    Ref<NormalisationFilter> filter(new NormalisationFilter());
    filter->setProperty("system", system.get());
    filter->setProperty("allocator", static_cast<Allocator*>(allocator.get()));
    filter->setProperty("normalisation_info", &info);
    filter->setProperty("expression_info", &info);  // keeps x and y active
    filter->connect(&zones);
    filter->init();
    Successor b(state({0}, 0, 9, 0, 9), none);
    filter->put(&b);
    EXPECT_GT(chained.zones.size(), 3u);
    EXPECT_EQ(zones.zones, chained.zones);
}

TEST_F(NormalisationStageTest, WithoutDifferencesOneStateComesOut) {
    build(fixture::system({process("P", 1, {})}));
    NormalisationInfo info;
    info.collect(*atom(1, 0, 3));
    Ref<NormalisationFilter> filter(new NormalisationFilter());
    filter->setProperty("system", system.get());
    filter->setProperty("allocator", static_cast<Allocator*>(allocator.get()));
    filter->setProperty("normalisation_info", &info);
    filter->connect(&zones);
    filter->init();
    const Transition* none[] = {nullptr};
    Successor item(state({0}, 5, 9, 0, 9), none);
    filter->put(&item);
    ASSERT_EQ(zones.zones.size(), 1u);
    EXPECT_EQ(zones.at(0, 1, 0), kNoBound);
    // y is compared nowhere: freed by the active-clock stage.
    EXPECT_EQ(zones.at(0, 2, 0), kNoBound);
}

TEST_F(NormalisationStageTest, AClockResetBeforeEveryUseIsFreed) {
    // L0 -(y <= 3, y := 0)-> L1 -(x >= 1, y := 0)-> L0: y is dead in L1.
    Ref<Transition> there = edge(0, 1, sync(0), constant(1), atom(2, 0, 3));
    there->setClockSets({2}, {2});
    Ref<Transition> back = edge(1, 0, sync(0), constant(1), atom(0, 1, -1));
    back->setClockSets({1}, {2});
    build(fixture::system({process("P", 2, {there, back})}));
    ActiveClockReductionFilter active;
    active.setProperty("system", system.get());
    active.connect(&zones);
    active.init();
    EXPECT_TRUE(active.isActive(0, 0, 1));
    EXPECT_TRUE(active.isActive(0, 0, 2));
    EXPECT_TRUE(active.isActive(0, 1, 1));
    EXPECT_FALSE(active.isActive(0, 1, 2));
    const Transition* none[] = {nullptr};
    Successor inL1(state({1}, 2, 2, 0, 0), none);
    active.put(&inL1);
    EXPECT_EQ(zones.at(0, 2, 0), kNoBound);
    EXPECT_EQ(zones.at(0, 1, 0), rawBound(2, false));
    // The query compares y: kept.
    NormalisationInfo query;
    query.collect(*atom(2, 0, 1));
    active.setProperty("expression_info", &query);
    active.init();
    Successor again(state({1}, 2, 2, 0, 0), none);
    active.put(&again);
    EXPECT_EQ(zones.at(1, 2, 0), rawBound(0, false));
}

// L0 -(x - y <= [-50, 50])-> L1, nothing in L1: both clocks are freed there, so no
// difference may cut or bound the freed zone; in L0 the same zone is split.
TEST_F(NormalisationStageTest, DifferencesOverFreedClocksNeitherSplitNorConstrain) {
    build(fixture::system({process(
        "P", 2, {edge(0, 1, sync(0), constant(1), atom(constant(1), constant(2), new Probe(0, -50, 50), false))})}));
    NormalisationInfo info;
    info.collect(*system);
    Ref<NormalisationFilter> filter = normaliser(info, false);
    const Transition* none[] = {nullptr};
    Successor inL1(state({1}, 0, 9, 3, 9), none);
    filter->put(&inL1);
    ASSERT_EQ(zones.zones.size(), 1u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j) {
                EXPECT_EQ(zones.at(0, i, j), i == 0 ? kLessEqualZero : kNoBound) << i << "," << j;
            }
    zones.zones.clear();
    Successor inL0(state({0}, 0, 9, 3, 9), none);
    filter->put(&inL0);
    EXPECT_GT(zones.zones.size(), 10u);
    // Only one of the two clocks freed: a difference over it is still left alone.
    ActiveClockReductionFilter active;
    NormalisationInfo onlyX;
    onlyX.collect(*atom(1, 0, 20));
    active.setProperty("system", system.get());
    active.setProperty("expression_info", &onlyX);
    active.init();
    ActiveClockReductionFilter::ClockSet freed;
    State heap({1});
    active.freedIn(heap, freed);
    EXPECT_FALSE(freed.test(1));
    EXPECT_TRUE(freed.test(2));
    Ref<NormalisationFilter> half = normaliser(info, false);
    half->setProperty("expression_info", &onlyX);
    half->init();
    zones.zones.clear();
    Successor again(state({1}, 0, 9, 3, 9), none);
    half->put(&again);
    ASSERT_EQ(zones.zones.size(), 1u);
    EXPECT_EQ(zones.at(0, 1, 0), rawBound(9, false));
    EXPECT_EQ(zones.at(0, 1, 2), rawBound(9, false));  // y >= 0 only
    EXPECT_EQ(zones.at(0, 2, 1), kNoBound);
    EXPECT_EQ(zones.at(0, 2, 0), kNoBound);
}

TEST_F(NormalisationStageTest, LocalMaximaFlowBackwardsUntilAReset) {
    // L0 -(x <= 5)-> L1 -(x := 0)-> L2 (x <= 2) -> L0.
    Ref<Transition> a = edge(0, 1, sync(0), constant(1), atom(1, 0, 5));
    Ref<Transition> b = edge(1, 2);
    b->setClockSets({}, {1});
    Ref<Transition> c = edge(2, 0);
    Ref<Process> p = process("P", 3, {a, b, c});
    p->getControlState(2)->setInvariant(atom(1, 0, 2), "x <= 2");
    build(fixture::system({p}));
    LocalNormalisationFilter local;
    local.setProperty("system", system.get());
    local.connect(&zones);
    local.init();
    EXPECT_EQ(local.localMaximum(0, 0, 1), 5);
    EXPECT_EQ(local.localMaximum(0, 1, 1), kOff);
    EXPECT_EQ(local.localMaximum(0, 2, 1), 5);
    EXPECT_EQ(local.localMaximum(0, 0, 2), kOff);
    const Transition* none[] = {nullptr};
    Successor inL0(state({0}, 7, 8, 0, 0), none);
    local.put(&inL0);
    EXPECT_EQ(zones.at(0, 1, 0), kNoBound);             // above 5: forgotten
    EXPECT_EQ(zones.at(0, 0, 1), rawBound(-5, true));  // x > 5 stays
}

TEST_F(NormalisationStageTest, OnlyTheReferenceClock) {
    ClockInfo::clear();
    ClockInfo::addClock("t(0)");
    build(fixture::system({process("P", 1, {})}));
    LocalNormalisationFilter local;
    local.setProperty("system", system.get());
    struct Count : Sink<Successor> {
        bool put(Successor* s) override {
            allocator->deallocate(s->first);
            return ++n > 0;
        }
        Allocator* allocator;
        int n = 0;
    } count;
    count.allocator = allocator.get();
    local.connect(&count);
    local.init();
    NormalisationFilter difference;
    difference.setProperty("system", system.get());
    difference.setProperty("allocator", static_cast<Allocator*>(allocator.get()));
    difference.connect(&count);
    difference.init();
    State heap({0});
    const Transition* none[] = {nullptr};
    Successor one(heap->copyInto(allocator->allocate()), none);
    local.put(&one);
    Successor two(heap->copyInto(allocator->allocate()), none);
    difference.put(&two);
    EXPECT_EQ(count.n, 2);
}

}  // namespace

namespace {

// The plain form of the difference normalisation: a chain of split stages, one per
// constraint in set order (the last constraint split first), then the side of every
// constraint recorded one by one, extrapolation, and the recorded sides put back.
class NaiveBasicNorm : public Sink<Successor> {
public:
    NaiveBasicNorm(const NormalisationInfo& info, Sink<Successor>* next) : info(info), next(next) {}
    bool put(Successor* s) override {
        UnpackedRegion* zone = s->first->getUnpackedZone();
        std::vector<Zone::Constraint> sides;
        for (const Zone::Constraint& c : info.getConstraints().expand())
            sides.push_back(zone->hasPoints(c) ? c : SplitFilter::negation(c));
        zone->extrapolateMaxBounds(info.getMaxima().data());
        for (const Zone::Constraint& c : sides) zone->constrain(c);
        zone->close();
        return next->put(s);
    }
    const NormalisationInfo& info;
    Sink<Successor>* next;
};

class DifferenceNormalisationOracle : public NormalisationStageTest {
protected:
    // A closed, non-empty zone over x and y from random bounds in [-6, 12].
    GlobalState* randomState(std::mt19937& random) {
        for (;;) {
            State heap({0});
            UnpackedRegion* z = heap.zone();
            bool empty = false;
            for (int n = int(random() % 5); n-- > 0 && !empty;) {
                const int i = int(random() % 3), j = int(random() % 3);
                if (i != j) empty = !z->tightenRaw(i, j, int32_t(random() % 37) - 12);
            }
            if (empty) continue;
            z->close();
            if (z->isEmpty()) continue;
            return heap->copyInto(allocator->allocate());
        }
    }
};

// Random constraint sets (bounds ranging over intervals, both strictnesses) and random
// zones: the fast split and basic normalisation give the zones of the plain form, in
// its order.
TEST_F(DifferenceNormalisationOracle, RandomZonesAndConstraintSetsMatchThePlainForm) {
    build(fixture::system({process("P", 1, {})}));
    std::mt19937 random(2024);
    const Transition* none[] = {nullptr};
    for (int round = 0; round < 200; ++round) {
        NormalisationInfo info;
        info.collect(*atom(1, 0, int(random() % 9)));
        info.collect(*atom(2, 0, int(random() % 9)));
        for (int n = 1 + int(random() % 4); n-- > 0;) {
            const int lo = int(random() % 15) - 7;
            const int hi = lo + int(random() % 5);
            const bool xy = random() % 2 == 0;
            info.collect(*atom(constant(xy ? 1 : 2), constant(xy ? 2 : 1), new Probe(lo, lo, hi),
                               random() % 2 == 0));
        }
        Zones chained;
        chained.allocator = allocator.get();
        NaiveBasicNorm naive(info, &chained);
        std::vector<Ref<SplitFilter>> chain;
        Sink<Successor>* first = &naive;
        for (const Zone::Constraint& c : info.getConstraints().expand()) {
            chain.push_back(new SplitFilter(system, allocator.get(), c, first));
            first = chain.back().get();
        }
        Ref<NormalisationFilter> filter = normaliser(info);
        zones.zones.clear();
        for (int k = 0; k < 3; ++k) {
            GlobalState* s = randomState(random);
            GlobalState* copy = s->copyInto(allocator->allocate());
            Successor a(s, none);
            first->put(&a);
            Successor b(copy, none);
            filter->put(&b);
        }
        ASSERT_EQ(zones.zones, chained.zones) << "round " << round;
    }
}

// A bound over the whole int range normalises like one over a range just wider than the
// zone's differences, at once.
TEST_F(DifferenceNormalisationOracle, AWholeIntRangeBoundActsLikeANarrowOne) {
    build(fixture::system({process("P", 1, {})}));
    const Transition* none[] = {nullptr};
    std::vector<std::vector<std::vector<int32_t>>> results;
    for (Ref<Expression> bound : {Ref<Expression>(new Probe(0, INT_MIN, INT_MAX)), Ref<Expression>(new Probe(0, -20, 20))}) {
        NormalisationInfo info;
        info.collect(*atom(1, 0, 4));
        info.collect(*atom(2, 0, 4));
        info.collect(*atom(constant(1), constant(2), bound, false));
        Ref<NormalisationFilter> filter = normaliser(info);
        zones.zones.clear();
        Successor item(state({0}, 0, 9, 2, 6), none);
        filter->put(&item);
        results.push_back(zones.zones);
    }
    EXPECT_GT(results[0].size(), 10u);
    EXPECT_EQ(results[0], results[1]);
}

}  // namespace
