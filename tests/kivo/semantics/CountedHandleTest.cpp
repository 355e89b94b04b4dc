#include "kivo/semantics/CountedHandle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace KIVO {
namespace {

// A record that counts the records alive, the oracle of every test here, and holds a
// handle of its own, like an expression node its children.
struct Probe {
    int32_t count = 1;
    int32_t* live;
    int32_t value;
    CountedHandle<Probe> held;

    Probe(int32_t* live, int32_t value) : live(live), value(value) { ++*live; }
    ~Probe() { --*live; }
};

using Handle = CountedHandle<Probe>;

TEST(CountedHandleTest, TheRecordGoesWithItsLastHandle) {
    int32_t live = 0;
    Handle a(new Probe(&live, 1));
    Handle b = a;
    EXPECT_EQ(a->count, 2);
    a = Handle();
    EXPECT_EQ(live, 1);
    Handle c = std::move(b);
    EXPECT_TRUE(b == nullptr);
    EXPECT_EQ(c->count, 1);
    Handle d;
    d = std::move(c);
    EXPECT_TRUE(c == nullptr);
    EXPECT_EQ(d->count, 1);
    {
        Handle e;
        e = d;
        EXPECT_TRUE(e == d);
        EXPECT_EQ(d->count, 2);
    }
    EXPECT_EQ(d->count, 1);
    EXPECT_EQ(live, 1);
    d = Handle(new Probe(&live, 2)); // the old record goes once the new one is taken
    EXPECT_EQ(live, 1);
    EXPECT_EQ(d->value, 2);
    d = Handle();
    EXPECT_EQ(live, 0);
}

TEST(CountedHandleTest, AssigningToItselfKeepsTheRecord) {
    int32_t live = 0;
    Handle h(new Probe(&live, 1));
    Handle& same = h;
    h = same;
    EXPECT_EQ(live, 1);
    EXPECT_EQ(h->count, 1);
    h = std::move(same);
    EXPECT_EQ(live, 1);
    ASSERT_FALSE(h == nullptr);
    EXPECT_EQ(h->count, 1);
}

// The handle assigned is one that only the old record holds: it must be taken before the
// old record, and the handle with it, goes.
TEST(CountedHandleTest, AssigningAHandleOnlyTheOldRecordHolds) {
    for (bool move : {false, true}) {
        int32_t live = 0;
        Handle h(new Probe(&live, 1));
        h->held = Handle(new Probe(&live, 2));
        if (move)
            h = std::move(h->held);
        else
            h = h->held;
        EXPECT_EQ(live, 1) << move;
        ASSERT_FALSE(h == nullptr) << move;
        EXPECT_EQ(h->value, 2) << move;
        EXPECT_EQ(h->count, 1) << move;
    }
}

TEST(CountedHandleTest, ShareAddsACountAndAdoptingTakesOneOver) {
    int32_t live = 0;
    Handle h(new Probe(&live, 1));
    Probe* plain = h.get(); // a pointer that holds no count, like a scope's parent
    {
        Handle shared = Handle::share(plain);
        EXPECT_TRUE(shared == h);
        EXPECT_EQ(plain->count, 2);
    }
    EXPECT_EQ(live, 1);
    EXPECT_EQ(plain->count, 1);
    EXPECT_TRUE(Handle::share(nullptr) == nullptr);

    // A record with a count that nothing releases outlives every handle (static storage).
    Probe kept(&live, 3);
    kept.count = 2;
    {
        Handle named(&kept);
        for (int i = 0; i < 100; ++i) {
            Handle copy = named;
            Handle moved = std::move(copy);
            moved = named;
        }
    }
    EXPECT_EQ(kept.count, 1);
    EXPECT_EQ(live, 2);
}

} // namespace
} // namespace KIVO
