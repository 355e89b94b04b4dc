/*
 * Tests the lists of waiting and passed states in four representations: exact hashing, Constred,
 * bit-state hashing and convex hull. It also tests the factory that builds these lists from an
 * options array. A randomized test drives each list through ListDriver alongside a ReferenceStore
 * and requires equal answers from put, get, lookup, enumerate, size and clear at each step, with
 * sound hash chains throughout. Fixed tests pin down hand-out order, covering and replacement,
 * discarding, clearing, packing, hull growth, bit-state loss and the priority store with random
 * ends. The relation key is global, so tests that set it reset it afterwards.
 */
#include "engine/pw/PWList.h"

#include <algorithm>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "PWListTestSupport.h"
#include "engine/pw/DiscreteHash.h"
#include "engine/pw/GlobalStateReferenceWrapper.h"
#include "engine/pw/BitStateHashingPWList.h"
#include "engine/pw/ConstredPWList.h"
#include "engine/pw/ConvexHullPWList.h"
#include "engine/pw/HashingPWList.h"
#include "engine/pw/PriorityPWListStore.h"
#include "engine/pw/PWListBase.h"
#include "engine/pw/PWListFactory.h"
#include "model/base/Bug.h"
#include "model/states/IntegerVector.h"
#include "model/zones/RawBound.h"

using namespace pwtest;

namespace {

constexpr unsigned kBuckets = 3;
constexpr unsigned kBits = 61;

// Reads entry 1 of the state's valuation. It is installed as the relation key in the keyed runs.
int32_t depthKey(const GlobalState* s) { return (*s->getValuation())[1]; }

// Order 2: smallest statePriority first. No option selects that order, so the list is
// built directly. Order 3: the breadth-first factory under the order word of depth first.
Ref<PWList> makeList(Rep rep, int order, unsigned buckets = kBuckets, unsigned bits = kBits) {
    if (order == 2) {
        Ref<PWListBase::Store> store(new PriorityPWListStore(statePriority));
        const size_t bytes = GlobalState::compactBytes(kProcesses, kVariables, kClocks);
        switch (rep) {
            case Rep::Hashing: return new HashingPWList(buckets, store, bytes);
            case Rep::Constred: return new ConstredPWList(buckets, store, kProcesses, kVariables, kClocks);
            case Rep::BitState: return new BitStateHashingPWList(buckets, bits, store, bytes);
            case Rep::ConvexHull: return new ConvexHullPWList(buckets, store, bytes);
        }
    }
    // Index 0 selects the representation and index 1 the order, with order 3 mapped to 1 for the
    // breadth-first factory. Indexes 5 and 6 hold the two sizes, and the other entries are fixed
    // here.
    std::array<int32_t, 9> options{int32_t(rep), order == 3 ? 1 : order, 0, 1, 1, 0, 0, 0, 0};
    // Bit-state hashing takes its buckets from the second size and its bits from the first.
    options[5] = int32_t(rep == Rep::BitState ? bits : buckets);
    // For example, BitState with buckets 3 and bits 61 gives options[5] = 61 and options[6] = 3.
    // Every other representation gets options[5] = 3 and options[6] = 61.
    options[6] = int32_t(rep == Rep::BitState ? buckets : bits);
    setPWListOptions(options);
    // Each factory call follows its own setPWListOptions call, so a list is built from the options
    // set just before it.
    return order == 3 ? createBreadthFirstPWList() : createPWList();
}

// The cast assumes that every list built here derives from PWListBase, which holds checkChains.
bool chainsSound(PWList* list) { return static_cast<PWListBase*>(list)->checkChains(); }

// Every representation in both orders, with and without the relation key.
class PWListRandomTest : public ::testing::TestWithParam<std::tuple<Rep, int, bool>> {
protected:
    ModelTables tables;
    States states;
};

TEST_P(PWListRandomTest, AgreesWithTheReferenceStore) {
    // Each combination of representation, order and key is run under six seeds.
    auto [rep, order, keyed] = GetParam();
    GlobalState::setRelationKey(keyed ? depthKey : nullptr);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        ListDriver list(makeList(rep, order), states);
        ReferenceStore ref(rep, order, kBuckets, kBits, keyed);
        bool handed = false;
        for (int step = 0; step < 1500; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            // op picks the step when nothing is handed out: 0 to 44 put, 45 to 79 get, 80 to 94
            // lookup, 95 to 98 enumerate, and 99 clear.
            unsigned op = rng() % 100;
            if (handed) {
                // A handed-out state is released before anything else happens.
                bool flag = rng() % 2 == 0;
                list.release(flag);
                ref.release(flag);
                handed = false;
            } else if (op < 45) {
                Snap a = randomSnap(rng, 2, 2), b = a;
                bool flag = rng() % 5 != 0;
                ASSERT_EQ(list.put(a, flag), ref.put(b, flag));
                // A is compared after put as well, because a representation may rewrite the
                // offered state.
                ASSERT_EQ(a, b);  // the offered state as it goes on (the hull for the convex hull)
            } else if (op < 80) {
                bool lf = false, rf = false;
                auto got = list.get(&lf);
                auto want = ref.get(&rf);
                ASSERT_EQ(got.has_value(), want.has_value());
                if (got) {
                    ASSERT_EQ(*got, *want);
                    ASSERT_EQ(lf, rf);
                    // Every state got here is released on the next step, through either list.
                    handed = true;
                }
            } else if (op < 95) {
                Snap a = randomSnap(rng, 2, 2), b = a;
                ASSERT_EQ(list.lookup(a), ref.lookup(b));
                ASSERT_EQ(a, b);
            } else if (op < 99) {
                if (rep == Rep::BitState) {
                    // enumerate on a bit-state list returns false, so no states are compared for
                    // it.
                    ASSERT_FALSE(list.list->enumerate());
                } else {
                    ASSERT_EQ(list.enumerate(), ref.enumerate());
                }
            } else {
                list.list->clear();
                ref.clear();
            }
            ASSERT_EQ(list.list->size(), ref.size());
            // The chain check runs after every step, so a broken link fails at the step that made
            // it.
            ASSERT_TRUE(chainsSound(list.list.get()));
        }
        // A state still handed out is released first, so the drain starts with nothing
        // outstanding.
        if (handed) {
            list.release(true);
            ref.release(true);
        }
        // Drain: the hand-out order to the end.
        for (bool lf, rf;;) {
            auto got = list.get(&lf);
            auto want = ref.get(&rf);
            ASSERT_EQ(got.has_value(), want.has_value());
            if (!got) break;
            ASSERT_EQ(*got, *want);
            // Each state is released with the negation of the flag it came out with.
            list.release(!lf);
            ref.release(!rf);
        }
        // get removes dead entries when they reach the front, so a complete drain leaves size 0
        // even after replacements.
        EXPECT_EQ(list.list->size(), 0);
        if (rep != Rep::BitState) {
            EXPECT_EQ(list.enumerate(), ref.enumerate());
        }
        EXPECT_TRUE(chainsSound(list.list.get()));
    }
    // Resets the global key so later tests run without it.
    GlobalState::setRelationKey(nullptr);
}

std::string paramName(const ::testing::TestParamInfo<std::tuple<Rep, int, bool>>& info) {
    static const char* names[] = {"Hashing", "Constred", "BitState", "ConvexHull"};
    static const char* orders[] = {"Queue", "Stack", "Priority"};
    // Builds names such as HashingStackKeyed. Order 2 prints as Priority, and makeList builds that
    // list directly.
    return std::string(names[int(std::get<0>(info.param))]) + orders[std::get<1>(info.param)] +
           (std::get<2>(info.param) ? "Keyed" : "");
}

INSTANTIATE_TEST_SUITE_P(AllLists, PWListRandomTest,
                         ::testing::Combine(::testing::Values(Rep::Hashing, Rep::Constred, Rep::BitState,
                                                              Rep::ConvexHull),
                                            ::testing::Values(0, 1, 2), ::testing::Bool()),
                         paramName);

class PWListTest : public ::testing::Test {
protected:
    // A zone x in [lo, hi], y free, in discrete part (location, value).
    Snap box(int location, int value, int lo, int hi) {
        Snap s;
        s.locations = {int16_t(location), 0};
        s.values = {value, 0};
        for (int i = 0; i < kClocks; ++i)
            for (int j = 0; j < kClocks; ++j) s.at(i, j) = (i == j || i == 0) ? kLessEqualZero : kNoBound;
        // at(1,0) bounds x from above by hi, and at(0,1) bounds minus x by minus lo. For example,
        // box(0,0,1,2) gives 1 ≤ x ≤ 2.
        s.at(1, 0) = rawBound(hi, false);
        s.at(0, 1) = rawBound(-lo, false);
        // Callers pass lo ≤ hi, because the closed matrix is expected to succeed.
        EXPECT_TRUE(closeMatrix(s));
        return s;
    }
    ModelTables tables;
    States states;
};

TEST_F(PWListTest, DiscreteHashIsTheReferenceHash) {
    std::mt19937 rng(3);
    for (int k = 0; k < 50; ++k) {
        Snap s = randomSnap(rng, 40000, 1000);
        GlobalState* g = states.make(s);
        // The hash of a built state must equal the reference hash of its snapshot.
        EXPECT_EQ(discreteHash(*g), referenceHash(s));
        states.free(g);
    }
}

TEST_F(PWListTest, AWrapperCopiesItsStateAndReleasesNothing) {
    Snap s = box(1, 1, 2, 3);
    s.values[1] = 2;
    s.record = 17;
    GlobalState* g = states.make(s);
    Ref<GlobalStateReferenceWrapper> wrapper = new GlobalStateReferenceWrapper(g);
    GlobalState* copy = states.fresh();
    wrapper->copyDiscrete(copy);
    wrapper->copyZone(copy);
    EXPECT_TRUE(wrapper->storeFlag());
    // Releasing the wrapper must leave g intact, because g is read and freed afterwards.
    wrapper->release(true);
    EXPECT_EQ(States::read(copy), s);
    EXPECT_EQ(States::read(g), s);
    states.free(copy);
    states.free(g);
}

TEST_F(PWListTest, AFreshListIsEmpty) {
    for (Rep rep : {Rep::Hashing, Rep::Constred, Rep::BitState, Rep::ConvexHull}) {
        for (int order : {0, 1}) {
            // Both queue and stack order are checked for each representation.
            ListDriver list(makeList(rep, order), states);
            bool flag;
            EXPECT_EQ(list.list->size(), 0);
            EXPECT_FALSE(list.get(&flag));
            EXPECT_EQ(list.list->size(), 0);
            if (rep == Rep::BitState) {
                EXPECT_FALSE(list.list->enumerate());
            } else {
                EXPECT_TRUE(list.enumerate().empty());
            }
            Snap a = box(0, 0, 0, 1);
            EXPECT_FALSE(list.lookup(a));
        }
    }
}

TEST_F(PWListTest, QueueHandsOutOldestFirstStackNewestFirst) {
    for (Rep rep : {Rep::Hashing, Rep::Constred, Rep::BitState, Rep::ConvexHull}) {
        for (int order : {0, 1, 3}) {
            SCOPED_TRACE(order);
            // One bucket puts all four states in one chain. Values 0 to 3 give four distinct
            // discrete parts, so no state covers another.
            ListDriver list(makeList(rep, order, 1), states);
            std::vector<Snap> put;
            for (int v = 0; v < 4; ++v) {
                put.push_back(box(0, v, 0, v));
                Snap s = put.back();
                ASSERT_TRUE(list.put(s, true));
            }
            EXPECT_EQ(list.list->size(), 4);
            for (int k = 0; k < 4; ++k) {
                bool flag;
                auto got = list.get(&flag);
                ASSERT_TRUE(got);
                // Order 1 hands out the newest state first, so k = 0 gets put[3]. Orders 0 and 3
                // hand out put[k].
                EXPECT_EQ(*got, put[size_t(order == 1 ? 3 - k : k)]);
                list.release(false);
            }
            bool flag;
            EXPECT_FALSE(list.get(&flag));
            EXPECT_EQ(list.list->size(), 0);
        }
    }
}

TEST_F(PWListTest, HashingCoversEqualAndSmallerAndReplacesSmaller) {
    for (Rep rep : {Rep::Hashing, Rep::Constred}) {
        ListDriver list(makeList(rep, 0), states);
        // small is x in [1,2], smaller is [1,1] inside it, and large is [0,3] around it.
        Snap small = box(0, 0, 1, 2), same = small, smaller = box(0, 0, 1, 1), large = box(0, 0, 0, 3);
        EXPECT_TRUE(list.put(small, true));
        EXPECT_FALSE(list.put(same, true));
        EXPECT_FALSE(list.put(smaller, true));
        EXPECT_TRUE(list.put(large, true));  // removes small: its entry dies but is counted
        EXPECT_EQ(list.list->size(), 2);
        EXPECT_EQ(list.enumerate(), std::vector<Snap>{large});
        bool flag;
        auto got = list.get(&flag);  // the dead entry is removed at the front
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, large);
        EXPECT_EQ(list.list->size(), 1);
        list.release(false);
        EXPECT_FALSE(list.get(&flag));
        EXPECT_EQ(list.list->size(), 0);
        Snap again = box(0, 0, 1, 2);
        // small is found because large, which covers it, stays as a passed state.
        EXPECT_TRUE(list.lookup(again));  // kept as a passed state
        EXPECT_EQ(list.enumerate(), std::vector<Snap>{large});
    }
}

TEST_F(PWListTest, DiscardLeavesNothingKeepStaysFindable) {
    for (Rep rep : {Rep::Hashing, Rep::Constred, Rep::ConvexHull}) {
        ListDriver list(makeList(rep, 0), states);
        Snap a = box(0, 0, 1, 2), b = box(1, 0, 1, 2);
        // a goes in with a false flag and b with a true flag. In queue order a comes out first,
        // with flag false.
        ASSERT_TRUE(list.put(a, false));
        ASSERT_TRUE(list.put(b, true));
        bool flag;
        ASSERT_TRUE(list.get(&flag));
        EXPECT_FALSE(flag);
        list.release(true);
        ASSERT_TRUE(list.get(&flag));
        EXPECT_TRUE(flag);
        list.release(false);
        Snap qa = a, qb = b;
        // After the releases, a is gone and cannot be found, while b is still found.
        EXPECT_FALSE(list.lookup(qa));
        EXPECT_TRUE(list.lookup(qb));
        EXPECT_EQ(list.enumerate(), std::vector<Snap>{b});
        EXPECT_TRUE(list.put(qa, true));  // a is new again
        EXPECT_TRUE(chainsSound(list.list.get()));
    }
}

TEST_F(PWListTest, ClearStartsFromEmptyBuckets) {
    for (Rep rep : {Rep::Hashing, Rep::Constred, Rep::BitState, Rep::ConvexHull}) {
        ListDriver list(makeList(rep, 0), states);
        Snap a = box(0, 0, 1, 2);
        ASSERT_TRUE(list.put(a, true));
        bool flag;
        ASSERT_TRUE(list.get(&flag));
        list.release(false);
        Snap b = box(0, 1, 1, 2);
        ASSERT_TRUE(list.put(b, true));
        list.list->clear();
        EXPECT_EQ(list.list->size(), 0);
        // a was released before the clear. After the clear, a lookup must miss it and a put must
        // count it as new.
        Snap again = a;
        EXPECT_FALSE(list.lookup(again));
        EXPECT_TRUE(list.put(again, true));  // a bit-state bit is cleared too
        EXPECT_EQ(list.list->size(), 1);
        ASSERT_TRUE(list.get(&flag));
        list.release(false);
        EXPECT_TRUE(chainsSound(list.list.get()));
    }
}

TEST_F(PWListTest, ConstredPacksKeptZonesAndStillFindsThem) {
    Ref<PWList> made = makeList(Rep::Constred, 0);
    auto* constred = dynamic_cast<ConstredPWList*>(made.get());
    ASSERT_NE(constred, nullptr);
    ListDriver list(made, states);
    Snap a = box(0, 0, 1, 2), b = box(0, 1, 0, 4);
    ASSERT_TRUE(list.put(a, true));
    ASSERT_TRUE(list.put(b, true));
    bool flag;
    ASSERT_TRUE(list.get(&flag));
    list.release(false);
    // Releasing a turns its zone into one packed record.
    EXPECT_EQ(constred->packedCount(), 1);
    Snap equal = a, inside = box(0, 0, 1, 1), outside = box(0, 0, 0, 2);
    EXPECT_TRUE(list.lookup(equal));
    EXPECT_TRUE(list.lookup(inside));
    EXPECT_FALSE(list.lookup(outside));
    // enumerate lists the packed a together with the still-waiting b.
    EXPECT_EQ(list.enumerate().size(), 2u);
    // A larger state removes the packed record and frees its block.
    EXPECT_TRUE(list.put(outside, true));
    EXPECT_EQ(constred->packedCount(), 0);
    ASSERT_TRUE(list.get(&flag));
    list.release(false);
    ASSERT_TRUE(list.get(&flag));
    list.release(false);
    // Releasing b and outside packs both, so the count is two.
    EXPECT_EQ(constred->packedCount(), 2);
    list.list->clear();
    // clear drops every packed record.
    EXPECT_EQ(constred->packedCount(), 0);
}

TEST_F(PWListTest, ConvexHullMergesAndRequeuesAGrownPassedRecord) {
    for (int order : {0, 1}) {
        ListDriver list(makeList(Rep::ConvexHull, order), states);
        // a is x in [0,1] and b is [3,4]. Their hull [0,4] covers points that neither zone holds,
        // such as x = 2.
        Snap a = box(0, 0, 0, 1), b = box(0, 0, 3, 4), hull = box(0, 0, 0, 4);
        ASSERT_TRUE(list.put(a, true));
        EXPECT_TRUE(list.put(b, true));
        EXPECT_EQ(b.bounds, hull.bounds);  // the offered state carries the hull
        EXPECT_EQ(list.list->size(), 1);   // a waiting element keeps its one entry
        bool flag;
        ASSERT_TRUE(list.get(&flag));
        list.release(false);
        EXPECT_EQ(list.list->size(), 1);  // the dead entry until the next get
        Snap c = box(0, 0, 6, 7);
        EXPECT_TRUE(list.put(c, true));  // grows the passed record: queued again
        EXPECT_EQ(list.list->size(), 2);
        auto again = list.get(&flag);
        ASSERT_TRUE(again);
        EXPECT_TRUE(flag);
        // The requeued record comes out with its flag set and carries the hull of [0,4] and [6,7],
        // which is [0,7].
        EXPECT_EQ(again->bounds, box(0, 0, 0, 7).bounds);
        list.release(false);
        EXPECT_EQ(list.enumerate().size(), 1u);
        Snap inside = box(0, 0, 2, 3);
        // [2,3] already lies inside the passed hull [0,7].
        EXPECT_FALSE(list.put(inside, true));
        Snap wider = box(0, 0, 5, 9);
        EXPECT_FALSE(list.lookup(wider));
        EXPECT_EQ(wider.bounds, box(0, 0, 5, 9).bounds);  // a lookup changes nothing
        Snap covered = box(0, 0, 1, 6);
        EXPECT_TRUE(list.lookup(covered));  // inside the hull, though in neither zone put
        EXPECT_TRUE(chainsSound(list.list.get()));
    }
}

TEST_F(PWListTest, BitStateKeepsOnlyBitsOfKeptStates) {
    // 1 << 16 gives 65536 bits, and makeList moves that value to options[5].
    ListDriver list(makeList(Rep::BitState, 0, kBuckets, 1 << 16), states);
    Snap a = box(0, 0, 1, 2), same = a;
    bool flag;
    ASSERT_TRUE(list.put(a, true));
    EXPECT_FALSE(list.put(same, true));  // equal to a waiting state
    ASSERT_TRUE(list.get(&flag));
    list.release(false);  // sets a's bit
    Snap looked = a;
    EXPECT_TRUE(list.lookup(looked));
    Snap second = a;
    EXPECT_TRUE(list.put(second, true));  // the chain no longer holds a
    EXPECT_EQ(list.list->size(), 2);     // a's dead entry still counts
    EXPECT_FALSE(list.get(&flag));  // dropped at the front: its bit is set
    EXPECT_EQ(list.list->size(), 0);

    Snap b = box(1, 0, 1, 2), b2 = b;
    // b goes in with a false flag.
    ASSERT_TRUE(list.put(b, false));
    ASSERT_TRUE(list.get(&flag));
    EXPECT_FALSE(flag);
    list.release(true);  // a false store flag sets no bit
    // After that release, b2, which equals b, is accepted again as new.
    EXPECT_TRUE(list.put(b2, false));
    EXPECT_TRUE(list.get(&flag));
    list.release(true);
    // enumerate on a bit-state list returns false.
    EXPECT_FALSE(list.list->enumerate());
}

TEST_F(PWListTest, HashingAndConstredAnswerAlike) {
    std::mt19937 rng(11);
    // Both lists use stack order. Over 3000 random steps, Constred must answer put, get and lookup
    // exactly as plain hashing does and keep the same size.
    ListDriver hashing(makeList(Rep::Hashing, 1), states), constred(makeList(Rep::Constred, 1), states);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        unsigned op = rng() % 10;
        if (op < 5) {
            Snap a = randomSnap(rng, 2, 2), b = a;
            bool flag = rng() % 4 != 0;
            ASSERT_EQ(hashing.put(a, flag), constred.put(b, flag));
        } else if (op < 8) {
            bool hf, cf;
            auto h = hashing.get(&hf);
            auto c = constred.get(&cf);
            ASSERT_EQ(h, c);
            if (h) {
                hashing.release(!hf);
                constred.release(!cf);
            }
        } else {
            Snap a = randomSnap(rng, 2, 2), b = a;
            ASSERT_EQ(hashing.lookup(a), constred.lookup(b));
        }
        ASSERT_EQ(hashing.list->size(), constred.list->size());
    }
    EXPECT_EQ(hashing.enumerate(), constred.enumerate());
}

// Points (doubled coordinates) of every discrete part covered by some zone of a list.
struct Coverage {
    // With doubled coordinates, the 14 by 14 grid samples each clock at 0, 0.5, and so on up to
    // 6.5.
    static constexpr int kRange = 14;
    // part index: location of process 0 and 1 as two bits.
    bool covered[4][kRange][kRange] = {};
    void add(const Snap& s) {
        // This indexing assumes locations 0 or 1 in both processes. For example, locations {1,1}
        // give part 3.
        int part = s.locations[0] + 2 * s.locations[1];
        for (int x = 0; x < kRange; ++x)
            for (int y = 0; y < kRange; ++y)
                if (containsPoint(s, x, y)) covered[part][x][y] = true;
    }
    // Points of this not in other.
    int beyond(const Coverage& other) const {
        int n = 0;
        for (int p = 0; p < 4; ++p)
            for (int x = 0; x < kRange; ++x)
                for (int y = 0; y < kRange; ++y) n += covered[p][x][y] && !other.covered[p][x][y];
        return n;
    }
};

TEST_F(PWListTest, ApproximationsErrOnTheirOwnSideByPointSampling) {
    int hullGain = 0, bitStateLoss = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        std::vector<Snap> offered;
        for (int k = 0; k < 12; ++k) {
            // Small boxes, some with a diagonal bound, so that hulls cover new points.
            Snap s = randomSnap(rng, 2, 1);
            int x = int(rng() % 5), y = int(rng() % 5);
            // Each bound is tightened to x in [x, x+1] and y in [y, y+1]; x = 2 gives 2 ≤ x ≤ 3.
            // Taking the min keeps any tighter bound that randomSnap already set.
            s.at(1, 0) = std::min(s.at(1, 0), rawBound(x + 1, false));
            s.at(0, 1) = std::min(s.at(0, 1), rawBound(-x, false));
            s.at(2, 0) = std::min(s.at(2, 0), rawBound(y + 1, false));
            s.at(0, 2) = std::min(s.at(0, 2), rawBound(-y, false));
            // Only boxes whose matrix closes successfully are offered.
            if (closeMatrix(s)) offered.push_back(s);
        }
        Coverage all;
        for (const Snap& s : offered) all.add(s);

        // Put everything, then expand everything, keeping it; answer what was kept (or, for
        // bit-state hashing, what was expanded).
        auto run = [&](Rep rep, unsigned bits) {
            ListDriver list(makeList(rep, 0, kBuckets, bits), states);
            Coverage seen;
            // The copy s is passed, so put cannot rewrite offered, which is also used as the
            // reference coverage all.
            for (Snap s : offered) list.put(s, true);
            bool flag;
            while (auto got = list.get(&flag)) {
                if (rep == Rep::BitState) seen.add(*got);
                list.release(false);
            }
            if (rep != Rep::BitState)
                for (const Snap& s : list.enumerate()) seen.add(s);
            return seen;
        };
        Coverage exact = run(Rep::Hashing, kBits);
        Coverage reduced = run(Rep::Constred, kBits);
        Coverage hull = run(Rep::ConvexHull, kBits);
        // Only 5 bits are used, so some states are lost, and bitStateLoss counts them.
        Coverage bitState = run(Rep::BitState, 5);
        EXPECT_EQ(exact.beyond(all), 0);
        EXPECT_EQ(all.beyond(exact), 0);
        // Exact hashing and Constred must cover exactly the offered points. The hull may only add
        // points, and bit-state may only lose them.
        EXPECT_EQ(reduced.beyond(all) + all.beyond(reduced), 0);
        EXPECT_EQ(all.beyond(hull), 0) << "the hull lost a point, seed " << seed;
        EXPECT_EQ(bitState.beyond(all), 0) << "bit-state invented a point, seed " << seed;
        hullGain += hull.beyond(all);
        bitStateLoss += all.beyond(bitState);
    }
    // Both approximations do approximate on these inputs.
    EXPECT_GT(hullGain, 0);
    EXPECT_GT(bitStateLoss, 0);
}

TEST_F(PWListTest, FactoryRefusesUnknownOrderAndRepresentation) {
    struct Case {
        int32_t representation, order;
        const char* message;
    };
    const Case cases[] = {{0, 2, "Order not supported"},
                          {1, -1, "Order not supported"},
                          {4, 0, "Representation not supported"},
                          {-1, 1, "Representation not supported"}};
    for (const Case& c : cases) {
        // Both sizes are 16. Only the representation and the order vary between cases.
        setPWListOptions({c.representation, c.order, 0, 1, 1, 16, 16, 0, 0});
        try {
            createPWList();
            ADD_FAILURE() << c.message;
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), c.message);
        }
    }
    setPWListOptions({1, 0, 0, 1, 1, 16, 16, 0, 0});
    // Representation 1 under order 0 builds a ConstredPWList.
    EXPECT_NE(dynamic_cast<ConstredPWList*>(createPWList().get()), nullptr);
    setPWListShape(nullptr);
    // With the shape set to null, creation throws Bug even though the options are valid.
    EXPECT_THROW(createPWList(), Bug);
}

// With random ends, each priority's entries come out as a double-ended queue built in
// insertion order (every new entry at one end of its priority's run), smallest priority
// first, and the same on every run of the same seed.
TEST_F(PWListTest, PriorityStoreWithRandomEndsKeepsPriorityOrderAndRepeats) {
    // statePriority with true and 7. Each run clones this one prototype, and both runs must hand
    // out the same order.
    Ref<PWListBase::Store> prototype(new PriorityPWListStore(statePriority, true, 7));
    std::vector<std::vector<int>> runs;
    for (int run = 0; run < 2; ++run) {
        const size_t bytes = GlobalState::compactBytes(kProcesses, kVariables, kClocks);
        ListDriver list(new HashingPWList(kBuckets, prototype->clone(), bytes), states);
        // Incomparable zones x in [2k, 2k + 1], priorities 3 (location 1) and 0 alternating.
        for (int k = 0; k < 24; ++k) {
            // For example, k = 2 gives location 1 and x in [4,5], while k = 3 gives location 0 and
            // x in [6,7].
            Snap s = box(1 - k % 2, 0, 2 * k, 2 * k + 1);
            ASSERT_TRUE(list.put(s, true));
        }
        std::vector<int> order;
        bool flag = false;
        for (auto got = list.get(&flag); got; got = list.get(&flag)) {
            // at(0,1) holds −2k, so this recovers k; for x in [4,5] it gives −(−4)/2 = 2.
            order.push_back(-rawConstant(got->at(0, 1)) / 2);
            list.release(true);
        }
        ASSERT_EQ(order.size(), 24u);
        runs.push_back(order);
    }
    EXPECT_EQ(runs[0], runs[1]);
    const std::vector<int>& order = runs[0];
    bool front = false, back = false;
    for (int parity = 0; parity < 2; ++parity) {
        // k odd has priority 0 and comes first.
        std::vector<size_t> at;
        // at records where each entry of one priority landed, listed in insertion order.
        for (int k = 1 - parity; k < 24; k += 2)
            at.push_back(size_t(std::find(order.begin(), order.end(), k) - order.begin()));
        size_t lo = at[0], hi = at[0];
        for (size_t n = 1; n < at.size(); ++n) {
            front = front || at[n] < lo;
            back = back || at[n] > hi;
            lo = std::min(lo, at[n]);
            hi = std::max(hi, at[n]);
            // If every new entry extends the run at its low or high end, the span hi − lo equals n
            // after n further entries.
            EXPECT_EQ(hi - lo, n) << "entry " << n << " of priority " << parity * 3;
        }
        // Priority 0 fills positions 0 to 11, and priority 3 starts at position 12.
        EXPECT_EQ(lo, parity == 0 ? 0u : 12u);
    }
    EXPECT_TRUE(front);
    // Both flags set means new entries went to both ends somewhere in the test.
    EXPECT_TRUE(back);
}

}  // namespace
