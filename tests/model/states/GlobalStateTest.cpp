/*
 * Tests GlobalState layout, copying, cloning, zone relations, the PublicState interface and the
 * line-based printer, using the StateFixture helpers state, bound, clocks and stateBytes. A
 * compact state sits in one block, with the valuation ahead of the unpacked zone, and copies into
 * allocator blocks must keep every part inside their own block. relation answers Different when
 * locations or values differ and otherwise follows zone inclusion, and a key installed with
 * setRelationKey can overrule that inclusion. The print tests pin the exact output, including the
 * raw bound encoding and the omission of the tau clock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>

#include "model/base/Bug.h"
#include "model/zones/PackedRegion.h"
#include "tests/model/states/StateFixture.h"

namespace {

class GlobalStateTest : public StateFixture {};

// States are released by destroy() or by their allocator only: a plain delete (through the
// state or its interface) does not compile, and states cannot be made on their own.
static_assert(!std::is_destructible_v<GlobalState>);
static_assert(!std::is_destructible_v<PublicState>);
static_assert(!std::is_constructible_v<GlobalState, int>);
static_assert(!std::is_copy_constructible_v<GlobalState>);

// The relation key reads the hidden #depth variable; it receives a const state, so the cast is
// needed to reach getVariables.
int32_t depthKey(const GlobalState* s) {
    return const_cast<GlobalState*>(s)->getVariables()[IntegerInfo::find("#depth")];
}

// True when p falls in the half-open byte range from block to block + size.
bool inside(const void* p, const void* block, std::size_t size) {
    auto a = static_cast<const char*>(p);
    auto b = static_cast<const char*>(block);
    return a >= b && a < b + size;
}

TEST_F(GlobalStateTest, CompactBlockHoldsEveryPartInside) {
    // An exactly sized block: the sanitizer build reports any write beyond it.
    std::size_t size = stateBytes();
    // The block is allocated with the alignment GlobalState requires of it.
    void* block = ::operator new(size, std::align_val_t(GlobalState::kAlignment));
    // The state is placed with two processes; a fresh state has recordIndex -1.
    GlobalState* s = GlobalState::placeCompact(2, IntegerInfo::size(), clocks(), block);
    EXPECT_EQ(s->recordIndex, -1);
    EXPECT_EQ(s->getProcessCount(), 2);
    EXPECT_TRUE(inside(s->getValuation(), block, size));
    EXPECT_TRUE(inside(s->getZone(), block, size));
    // The zone begins after the last integer and ends within the block, so valuation and zone
    // never overlap.
    EXPECT_GE(static_cast<const void*>(s->getZone()),
              static_cast<const void*>(s->getValuation()->values() + IntegerInfo::size()));
    EXPECT_LE(reinterpret_cast<const char*>(s->getZone()) + UnpackedRegion::byteSize(clocks()),
              static_cast<char*>(block) + size);
    EXPECT_EQ(s->getValuation()->size(), IntegerInfo::size());
    EXPECT_EQ(s->getZone()->getDimension(), clocks());
    // Writing every variable and touching every zone entry makes the sanitizer flag any part laid
    // out past the block.
    std::memset(s->getVariables(), 0x5a, sizeof(int32_t) * IntegerInfo::size());
    s->getUnpackedZone()->touchAll();
    ::operator delete(block, std::align_val_t(GlobalState::kAlignment));

    // Header size grows with the process count. compactBytes is a multiple of kAlignment and
    // equals the discrete part plus the zone, for example compactBytes(3, 4, 5) = discreteBytes(3,
    // 4) + byteSize(5).
    EXPECT_LT(GlobalState::headerBytes(1), GlobalState::headerBytes(5));
    EXPECT_EQ(GlobalState::compactBytes(3, 4, 5) % GlobalState::kAlignment, 0u);
    EXPECT_EQ(GlobalState::discreteBytes(3, 4) + UnpackedRegion::byteSize(5),
              GlobalState::compactBytes(3, 4, 5));
}

TEST_F(GlobalStateTest, CompactCopyOwnsItsParts) {
    GlobalState* a = state({1, 2}, {3, -1, 7});
    bound(a, 1, 0, 4);
    a->recordIndex = 12;
    void* block = allocator->allocate();
    // copyInto places locations, values, zone and recordIndex in the new block, so b's zone and
    // valuation point inside it.
    GlobalState* b = a->copyInto(block);
    EXPECT_TRUE(inside(b->getZone(), block, stateBytes()));
    EXPECT_TRUE(inside(b->getValuation(), block, stateBytes()));
    EXPECT_EQ(b->recordIndex, 12);
    EXPECT_EQ(b->location(0), 1);
    EXPECT_EQ(b->location(1), 2);
    EXPECT_EQ(b->getVariables()[2], 7);
    EXPECT_EQ(a->relation(*b), Zone::Equal);

    // Changing the copy leaves the original alone.
    bound(b, 1, 0, 2);
    b->getVariables()[0] = 4;
    EXPECT_EQ(a->getVariables()[0], 3);
    EXPECT_EQ(a->getUnpackedZone()->get(1, 0), rawBound(4, false));
    EXPECT_EQ(a->relation(*b), Zone::Different);  // different values

    // copyDiscreteInto brings over locations, values and recordIndex. The assignment from b then
    // gives d b's zone and values, so relation reports Equal and variable 0 reads 4.
    GlobalState* d = a->copyDiscreteInto(allocator->allocate());
    EXPECT_TRUE(d->sameDiscrete(*a));
    EXPECT_EQ(d->recordIndex, 12);
    *d = *b;
    EXPECT_EQ(d->relation(*b), Zone::Equal);
    EXPECT_EQ(d->getVariables()[0], 4);
    // assignDiscrete writes a's locations and values over d but leaves d's zone, which still holds
    // b's x <= 2.
    a->assignDiscrete(d);
    EXPECT_TRUE(d->sameDiscrete(*a));
    EXPECT_EQ(d->getUnpackedZone()->get(1, 0), rawBound(2, false));
}

TEST_F(GlobalStateTest, HeapClones) {
    GlobalState* a = state({1, 0}, {2, 1, 0});
    bound(a, 0, 1, -1);
    a->recordIndex = 3;
    // clone and cloneUnpacked stay unpacked and clonePacked packs the zone. cloneDiscrete keeps no
    // zone, cloneLocations keeps no valuation, and all of them keep the locations and recordIndex.
    GlobalState* same = a->clone();
    GlobalState* packed = a->clonePacked();
    GlobalState* unpacked = a->cloneUnpacked();
    GlobalState* discrete = a->cloneDiscrete();
    GlobalState* locations = a->cloneLocations();
    EXPECT_FALSE(same->isPacked());
    EXPECT_TRUE(packed->isPacked());
    EXPECT_FALSE(unpacked->isPacked());
    EXPECT_EQ(discrete->getZone(), nullptr);
    EXPECT_FALSE(discrete->isUnbounded());
    EXPECT_FALSE(discrete->isPacked());
    EXPECT_EQ(locations->getValuation(), nullptr);
    for (GlobalState* c : {same, packed, unpacked, discrete, locations}) {
        EXPECT_TRUE(c->sameLocations(*a));
        EXPECT_EQ(c->recordIndex, 3);
    }
    for (GlobalState* c : {same, packed, unpacked, discrete}) EXPECT_TRUE(c->sameDiscrete(*a));
    EXPECT_EQ(same->relation(*a), Zone::Equal);
    EXPECT_EQ(unpacked->relation(*a), Zone::Equal);
    // A packed zone answers "contains" for a zone inside it.
    EXPECT_EQ(packed->relation(*a), Zone::Superset);
    // Heap clones are released through destroy, since a plain delete does not compile.
    for (GlobalState* c : {same, packed, unpacked, discrete, locations}) c->destroy();

    // create gives a bare state with neither valuation nor zone; both are attached afterwards.
    GlobalState* fresh = GlobalState::create(3);
    EXPECT_EQ(fresh->recordIndex, -1);
    EXPECT_EQ(fresh->getZone(), nullptr);
    EXPECT_EQ(fresh->getValuation(), nullptr);
    // With the true flags, variable 0 reads 1 and the zone starts unbounded, as the checks show.
    fresh->setValuation(IntegerVector::create(IntegerInfo::size(), true));
    fresh->setZone(UnpackedRegion::create(clocks(), true));
    EXPECT_EQ(fresh->getVariables()[0], 1);
    EXPECT_TRUE(fresh->isUnbounded());
    fresh->destroy();
}

// Relation of a stored state (this) with a new one (other).
TEST_F(GlobalStateTest, RelationWithoutKey) {
    GlobalState* wide = state({0, 0}, {1, 0});
    bound(wide, 1, 0, 5);
    GlobalState* narrow = state({0, 0}, {1, 0});
    bound(narrow, 1, 0, 3);
    GlobalState* other = state({0, 0}, {1, 0});
    bound(other, 2, 0, 3);
    GlobalState* moved = state({0, 1}, {1, 0});
    bound(moved, 1, 0, 5);
    GlobalState* changed = state({0, 0}, {2, 0});
    bound(changed, 1, 0, 5);
    GlobalState* deeper = state({0, 0}, {1, 0, 9});
    bound(deeper, 1, 0, 5);

    EXPECT_EQ(wide->relation(*wide), Zone::Equal);
    // wide has x <= 5 and narrow has x <= 3, so seen from the stored state the answer is Superset,
    // and Subset the other way round.
    EXPECT_EQ(wide->relation(*narrow), Zone::Superset);
    EXPECT_EQ(narrow->relation(*wide), Zone::Subset);
    // narrow bounds x while other bounds y, so neither zone contains the other.
    EXPECT_EQ(narrow->relation(*other), Zone::Different);
    EXPECT_EQ(wide->relation(*moved), Zone::Different);
    EXPECT_EQ(moved->relation(*moved), Zone::Equal);
    // changed differs in variable 0, so its zone does not matter.
    EXPECT_EQ(wide->relation(*changed), Zone::Different);
    // The hidden counter never separates states.
    EXPECT_TRUE(wide->sameDiscrete(*deeper));
    EXPECT_EQ(wide->relation(*deeper), Zone::Equal);
}

TEST_F(GlobalStateTest, RelationKeyTable) {
    // With depthKey installed, an inclusion stands only if the keys agree. For 5 contains 3, the
    // contained state's key must not be smaller (1/2 Superset, 2/1 Different); equal zones with
    // keys 1/2 give Superset.
    GlobalState::setRelationKey(depthKey);
    struct Row {
        int zoneA, zoneB;  // upper bounds of x, or -1 for a bound on y instead
        int32_t keyA, keyB;
        Zone::Relation expected;
    } rows[] = {
        // zones incomparable: Different whatever the keys
        {3, -1, 0, 0, Zone::Different}, {3, -1, 0, 1, Zone::Different}, {3, -1, 1, 0, Zone::Different},
        // this contains other: Superset when the other's key is not smaller
        {5, 3, 1, 1, Zone::Superset}, {5, 3, 1, 2, Zone::Superset}, {5, 3, 2, 1, Zone::Different},
        // this within other: Subset when this key is not smaller
        {3, 5, 1, 1, Zone::Subset}, {3, 5, 2, 1, Zone::Subset}, {3, 5, 1, 2, Zone::Different},
        // equal zones: the keys decide
        {4, 4, 1, 1, Zone::Equal}, {4, 4, 1, 2, Zone::Superset}, {4, 4, 2, 1, Zone::Subset},
    };
    for (const Row& row : rows) {
        // The third value is the #depth that depthKey reads.
        GlobalState* a = state({0, 0}, {1, 0, row.keyA});
        GlobalState* b = state({0, 0}, {1, 0, row.keyB});
        if (row.zoneA >= 0) bound(a, 1, 0, row.zoneA);
        // zoneB of -1 puts y <= 3 on b instead, making the two zones incomparable.
        if (row.zoneB >= 0) bound(b, 1, 0, row.zoneB); else bound(b, 2, 0, 3);
        EXPECT_EQ(a->relation(*b), row.expected)
            << row.zoneA << "/" << row.zoneB << " keys " << row.keyA << "/" << row.keyB;
    }
    // Different locations stay Different with a key too.
    GlobalState* a = state({0, 0}, {1, 0, 0});
    GlobalState* b = state({1, 0}, {1, 0, 0});
    EXPECT_EQ(a->relation(*b), Zone::Different);
    // The key is global, so it is cleared to keep later tests unaffected.
    GlobalState::setRelationKey(nullptr);
    EXPECT_EQ(GlobalState::getRelationKey(), nullptr);
}

TEST_F(GlobalStateTest, PublicStateOperations) {
    GlobalState* s = state({1, 2}, {4, -2});
    PublicState* p = s;
    EXPECT_EQ(p->getGlobalState(), s);
    EXPECT_EQ(p->getVariables(), s->getValuation()->values());
    EXPECT_EQ(p->getLocation(1), 2);
    s->setLocation(0, -3);
    EXPECT_EQ(p->getLocation(0), -3);  // sign-extended from 16 bits
    EXPECT_EQ(p->getCounterA(), 0);
    EXPECT_EQ(p->getCounterB(), 0);
    // The counters stay 0 after being set to 5, as the checks show.
    p->setCounterA(5);
    p->setCounterB(5);
    p->addCost(5);
    EXPECT_EQ(p->getCounterA(), 0);
    EXPECT_EQ(p->getCost(), 0);  // no "#tau"

    // constrain takes a raw bound; x <= 3 is accepted, and closing leaves the zone non-empty.
    EXPECT_TRUE(p->constrain(1, 0, rawBound(3, false)));
    EXPECT_TRUE(s->closeNonEmpty());
    EXPECT_FALSE(p->constrain(0, 1, rawBound(-4, false)));  // x >= 4 against x <= 3
    EXPECT_FALSE(s->closeNonEmpty());

    // The value list is empty, so variable 0 is set by hand below.
    GlobalState* t = state({0, 0}, {});
    EXPECT_TRUE(t->isUnbounded());
    t->getVariables()[0] = 0;
    bound(t, 1, 0, 2);
    EXPECT_FALSE(t->isUnbounded());
    p = t;
    // reset pins y to exactly 5, giving both the upper bound 5 and the lower bound -5.
    p->reset(2, 5);
    EXPECT_EQ(t->getUnpackedZone()->get(2, 0), rawBound(5, false));
    EXPECT_EQ(t->getUnpackedZone()->get(0, 2), rawBound(-5, false));
    // delay drops upper bounds only, so the state is unbounded again while y >= 5 stays.
    t->delay();
    EXPECT_TRUE(t->isUnbounded());
    EXPECT_EQ(t->getUnpackedZone()->get(0, 2), rawBound(-5, false));
}

// Format 0 prints every bound and format 1 the minimal set.
std::string printed(const GlobalState* s, int format) {
    std::ostringstream out;
    s->print(out, format);
    return out.str();
}

TEST_F(GlobalStateTest, PrintBothFormats) {
    // x <= 3, y >= 1, closed: x - y <= 2 follows.
    GlobalState* s = state({1, 0}, {4, -2, 17});
    bound(s, 1, 0, 3);
    bound(s, 0, 2, -1);
    // The output is the locations, then one row, column and raw value group per bound, then a dot,
    // then the values. Raw values are twice the constant, so x <= 3 prints 6 and y >= 1 prints row
    // 0, column 2, value -2.
    EXPECT_EQ(printed(s, 0),
              "1\n0\n.\n"
              "0\n0\n0\n.\n" "0\n1\n0\n.\n" "0\n2\n-2\n.\n"
              "1\n0\n6\n.\n" "1\n1\n0\n.\n" "1\n2\n4\n.\n"
              "2\n2\n0\n.\n"
              ".\n"
              "4\n-2\n.\n");
    // The minimal form keeps only y >= 1 and x <= 3; the derived x - y <= 2 (value 4) and the zero
    // diagonal are dropped.
    EXPECT_EQ(printed(s, 1),
              "1\n0\n.\n"
              "0\n2\n-2\n.\n" "1\n0\n6\n.\n"
              ".\n"
              "4\n-2\n.\n");
    // Printing works on copies: the zone is unchanged.
    EXPECT_EQ(printed(s, 0), printed(s, 0));

    // The minimal form of a zone not yet closed is that of the closed zone.
    GlobalState* open = state({1, 0}, {4, -2});
    // tighten adds the same two bounds as s without the closure, which leaves x - y <= 2
    // underived.
    open->getZone()->tighten(1, 0, 3, false);
    open->getZone()->tighten(0, 2, -1, false);
    EXPECT_EQ(printed(open, 1), printed(s, 1));

    // Strict bounds are odd in the protocol.
    GlobalState* strict = state({0, 0}, {});
    bound(strict, 1, 0, 3, true);
    EXPECT_EQ(printed(strict, 1), "0\n0\n.\n" "1\n0\n7\n.\n" ".\n" "0\n0\n.\n");
}

TEST_F(GlobalStateTest, PrintLeavesOutTau) {
    // setUpModel(true) registers the tau clock, which lands at index 3.
    setUpModel(true);
    int tau = ClockInfo::getTauIndex();
    ASSERT_EQ(tau, 3);
    GlobalState* s = state({0, 1}, {2, 1});
    UnpackedRegion* z = s->getUnpackedZone();
    // makeInitial and then sp let time pass from the initial zone, so x, y and tau stay equal and
    // unbounded until bounded below.
    z->makeInitial();
    z->sp();
    bound(s, 1, 0, 4);
    bound(s, 0, tau, -3);  // three time units have passed
    // The cost is read from tau's lower bound, here 3.
    EXPECT_EQ(s->getCost(), 3);
    std::string all = printed(s, 0);
    std::string minimal = printed(s, 1);
    // x = y <= 4; tau >= 3 and tau >= x are left out.
    EXPECT_EQ(minimal, "0\n1\n.\n" "1\n0\n8\n.\n" "1\n2\n0\n.\n" "2\n1\n0\n.\n" ".\n"
                       "2\n1\n.\n");
    // Every bound but those of row and column 3.
    EXPECT_EQ(all, "0\n1\n.\n"
                   "0\n0\n0\n.\n" "0\n1\n0\n.\n" "0\n2\n0\n.\n"
                   "1\n0\n8\n.\n" "1\n1\n0\n.\n" "1\n2\n0\n.\n"
                   "2\n0\n8\n.\n" "2\n1\n0\n.\n" "2\n2\n0\n.\n"
                   ".\n" "2\n1\n.\n");
    // Printing leaves tau's bound in the zone itself.
    EXPECT_EQ(s->getUnpackedZone()->get(0, tau), rawBound(-3, false));
}

}  // namespace
