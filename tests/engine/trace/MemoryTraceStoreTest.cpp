#include "engine/trace/MemoryTraceStore.h"

#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "engine/trace/NullTrace.h"
#include "engine/trace/NullTraceStore.h"
#include "model/base/Bug.h"

namespace {

// Distinct transition addresses; the store only keeps the pointers.
char storage[8];
Transition const* t(int i) { return reinterpret_cast<Transition const*>(&storage[i]); }

using Steps = std::vector<std::vector<Transition const*>>;

Steps walk(Ref<Trace> trace) {
    Steps steps;
    trace->reset();
    for (; !trace->atEnd(); trace->next()) {
        std::vector<Transition const*> step;
        for (Transition const* const* p = trace->current(); *p; ++p) step.push_back(*p);
        steps.push_back(step);
    }
    EXPECT_EQ(int(steps.size()), trace->length());
    EXPECT_EQ(*trace->current(), nullptr);  // at the end: the empty list
    return steps;
}

// root 0; a at 1 by {t0} (size 3); b at 4 by {t1, t2} (size 4); c at 8 by {t3} from root;
// d at 11 by nothing from a (a bare record: no step words).
class MemoryTraceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Transition const* sa[] = {t(0), nullptr};
        Transition const* sb[] = {t(1), t(2), nullptr};
        Transition const* sc[] = {t(3), nullptr};
        root = store->add(nullptr, -1);
        a = store->add(sa, root);
        b = store->add(sb, a);
        c = store->add(sc, root);
        d = store->add(nullptr, a);
    }
    Ref<MemoryTraceStore> store = new MemoryTraceStore;
    int root, a, b, c, d;
};

TEST_F(MemoryTraceStoreTest, IndicesAreWordPositions) {
    EXPECT_EQ(root, 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(c, 8);
    EXPECT_EQ(d, 11);
    EXPECT_EQ(store->wordCount(), 12);
}

TEST_F(MemoryTraceStoreTest, TracesByIndex) {
    struct Case {
        int from, to;  // from == -2: the trace from the root
        Steps steps;
        bool isNull;
    };
    const Case cases[] = {
        {-2, 0, {}, false},
        {-2, 1, {{t(0)}}, false},
        {-2, 4, {{t(0)}, {t(1), t(2)}}, false},
        {-2, 8, {{t(3)}}, false},
        {-2, 11, {{t(0)}, {}}, false},
        {-2, -1, {}, true},
        {-2, 12, {}, true},
        {-2, -7, {}, true},
        {1, 4, {{t(1), t(2)}}, false},
        {0, 4, {{t(0)}, {t(1), t(2)}}, false},
        {4, 4, {}, true},
        {1, -1, {}, true},
        {12, 4, {}, true},
        {1, 12, {}, true},
    };
    for (const Case& k : cases) {
        Ref<Trace> trace = k.from == -2 ? store->createTrace(k.to) : store->createTrace(k.from, k.to);
        EXPECT_EQ(dynamic_cast<NullTrace*>(trace.get()) != nullptr, k.isNull) << k.from << "->" << k.to;
        EXPECT_EQ(walk(trace), k.steps) << k.from << "->" << k.to;
    }
}

TEST_F(MemoryTraceStoreTest, IndicesOffAPathOrInsideARecordAreBugs) {
    struct Case {
        int from, to;
    };
    const Case cases[] = {
        {4, 1},   // from below to
        {8, 4},   // another branch
        {-1, 4},  // never met before the root
        {2, 4},   // inside a's record
        {-2, 2},  // to inside a's record
        {-2, 5},  // to inside b's record
    };
    for (const Case& k : cases) {
        try {
            if (k.from == -2) store->createTrace(k.to);
            else store->createTrace(k.from, k.to);
            ADD_FAILURE() << k.from << "->" << k.to << " did not throw";
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Invalid arguments in call to MemoryTraceStore::createTrace");
        }
    }
}

TEST_F(MemoryTraceStoreTest, ACorruptParentIsCaughtWhileWalking) {
    int e = store->add(nullptr, 5);  // 5 lies inside b's record
    EXPECT_THROW(store->createTrace(e), Bug);
    int f = store->add(nullptr, 100);  // a later index: would loop or read past the end
    EXPECT_THROW(store->createTrace(f), Bug);
}

TEST_F(MemoryTraceStoreTest, ATraceOutlivesItsStore) {
    Ref<Trace> trace = store->createTrace(b);
    store = new MemoryTraceStore;
    EXPECT_EQ(walk(trace), (Steps{{t(0)}, {t(1), t(2)}}));
}

TEST(MemoryTraceStoreLimitTest, RefusesToGrowPastItsLimit) {
    Ref<MemoryTraceStore> store = new MemoryTraceStore(5);
    Transition const* step[] = {t(0), t(1), nullptr};
    EXPECT_EQ(store->add(nullptr, -1), 0);
    EXPECT_EQ(store->add(step, 0), 1);  // 4 words: exactly full
    EXPECT_THROW(store->add(nullptr, 0), std::bad_alloc);
    EXPECT_EQ(store->wordCount(), 5);
    EXPECT_EQ(walk(store->createTrace(1)), (Steps{{t(0), t(1)}}));
}

TEST(NullTraceStoreTest, StoresNothing) {
    Ref<NullTraceStore> store = new NullTraceStore;
    Transition const* step[] = {t(0), nullptr};
    EXPECT_EQ(store->add(nullptr, -1), -1);
    EXPECT_EQ(store->add(step, -1), -1);
    EXPECT_NE(dynamic_cast<NullTrace*>(store->createTrace(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<NullTrace*>(store->createTrace(0, 1).get()), nullptr);
}

}  // namespace
