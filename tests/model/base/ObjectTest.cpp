/*
 * Checks intrusive reference counting through Ref. A new object counts 0, each Ref copy raises the
 * count by one and each release lowers it, and the object is destroyed once, when the count
 * returns to 0. Probe and MultiBase count their destructor runs in an outside int, so a leak or a
 * double delete changes the total.
 */
#include <gtest/gtest.h>

#include "model/base/Ref.h"

namespace {

// Counts destructions so that a double destroy or a leak shows.
struct Probe : Object {
    explicit Probe(int* deaths) : deaths(deaths) {}
    ~Probe() override { ++*deaths; }
    int* deaths;
};

// A class whose Object part does not begin the object.
struct Other {
    virtual ~Other() = default;
    int padding[3] = {};
};
// Other comes first, so the Object part sits at a nonzero offset; a Ref<Object> made from a
// Ref<MultiBase> must still reach the same count.
struct MultiBase : Other, Object {
    explicit MultiBase(int* deaths) : deaths(deaths) {}
    ~MultiBase() override { ++*deaths; }
    int* deaths;
};

TEST(RefTest, CountsAndDestroysOnce) {
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    EXPECT_EQ(p->getRefCount(), 0);
    {
        Ref<Probe> a(p);
        EXPECT_EQ(p->getRefCount(), 1);
        {
            Ref<Probe> b(a);
            EXPECT_EQ(p->getRefCount(), 2);
        }
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(p->getRefCount(), 1);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RefTest, SelfAssignmentKeepsObject) {
    int deaths = 0;
    Ref<Probe> a(new Probe(&deaths));
    Ref<Probe>& alias = a;
    a = alias;
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a->getRefCount(), 1);
    // Assigning the raw pointer it already holds must neither delete the object nor change its
    // count.
    a = a.get();  // the pointer it already holds
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST(RefTest, ReassignmentReleasesPrevious) {
    int deaths = 0;
    Ref<Probe> a(new Probe(&deaths));
    Ref<Probe> b(new Probe(&deaths));
    // The first Probe loses its only reference and is destroyed, while b's Probe is shared by both
    // Refs.
    a = b;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(b->getRefCount(), 2);
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(deaths, 2);
    Ref<Probe> empty;
    EXPECT_TRUE(empty.isNull());
    empty = nullptr;  // releasing null does nothing
}

TEST(RefTest, ReachesCountThroughSecondBase) {
    int deaths = 0;
    {
        Ref<MultiBase> a(new MultiBase(&deaths));
        Ref<Object> asObject(a);
        EXPECT_EQ(a->getRefCount(), 2);
    }
    EXPECT_EQ(deaths, 1);
}

// By default setProperty stores nothing and getProperty returns null.
TEST(ObjectTest, DefaultPropertiesAreNoOps) {
    int deaths = 0;
    Ref<Probe> a(new Probe(&deaths));
    int value = 3;
    a->setProperty("system", &value);
    EXPECT_EQ(a->getProperty("system"), nullptr);
}

}  // namespace
