/*
 * Lays out symbolic states as a header followed by 16-bit locations, padded to kAlignment. In
 * compact form, a valuation and an unpacked zone follow in the same block, at offsets given by
 * headerBytes and discreteBytes. Heap states instead point to separately allocated parts, built by
 * create and by the clone chain: cloneLocations, then cloneDiscrete, then a zone copy, pack or
 * unpack. Comparisons build from sameLocations to sameDiscrete to relation, which a process-wide
 * key can refine, and print writes the protocol text from an unpacked copy of the zone.
 */
#include "model/states/GlobalState.h"

#include <cassert>
#include <cstring>
#include <new>
#include <ostream>

#include "model/base/Bug.h"
#include "model/expressions/IntegerOps.h"
#include "model/states/IntegerVector.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/MinimalGraph.h"
#include "model/zones/PackedRegion.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"

namespace {

// Each part starts at an offset that is a multiple of kAlignment, so in an aligned block the
// header, valuation and zone all stay aligned.
static_assert(GlobalState::kAlignment >= alignof(GlobalState));
static_assert(GlobalState::kAlignment >= alignof(UnpackedRegion));
static_assert(GlobalState::kAlignment >= alignof(IntegerVector));

// Needs kAlignment to be a power of two: 13 bytes round to 16, and 16 stays 16.
std::size_t roundUp(std::size_t bytes) {
    return (bytes + GlobalState::kAlignment - 1) & ~(GlobalState::kAlignment - 1);
}

// Includes the count word, so three variables take 16 bytes, and two take 12, rounded to 16.
std::size_t valuationBytes(int variables) {
    return roundUp(sizeof(int32_t) * static_cast<std::size_t>(IntegerVector::wordCount(variables)));
}

// One key for the whole program, shared by every state; setRelationKey changes the result of every
// later relation call.
GlobalState::RelationKey relationKey = nullptr;

}  // namespace

GlobalState::GlobalState(int processes) : processCount(processes) {
    // The locations lie just past the object, in memory that create or placeDiscrete sized with
    // headerBytes.
    std::memset(getLocations(), 0, sizeof(int16_t) * static_cast<std::size_t>(processes));
}

GlobalState::~GlobalState() = default;

std::size_t GlobalState::headerBytes(int processes) {
    return roundUp(sizeof(GlobalState) + sizeof(int16_t) * static_cast<std::size_t>(processes));
}

std::size_t GlobalState::discreteBytes(int processes, int variables) {
    return headerBytes(processes) + valuationBytes(variables);
}

std::size_t GlobalState::compactBytes(int processes, int variables, int clocks) {
    return discreteBytes(processes, variables) + roundUp(UnpackedRegion::byteSize(clocks));
}

GlobalState* GlobalState::create(int processes) {
    // Aligned new, so destroy must release the memory with the matching aligned delete.
    void* memory = ::operator new(headerBytes(processes), std::align_val_t(kAlignment));
    return new (memory) GlobalState(processes);
}

void GlobalState::destroy() {
    // Zone and valuation are read and released before the destructor runs.
    Region::free(zone);
    IntegerVector::free(valuation);
    this->~GlobalState();
    ::operator delete(static_cast<void*>(this), std::align_val_t(kAlignment));
}

GlobalState* GlobalState::placeDiscrete(int processes, int variables, void* block) {
    GlobalState* s = new (block) GlobalState(processes);
    char* values = static_cast<char*>(block) + headerBytes(processes);
    // Without fill the values are left for the caller to write, as assignDiscrete does.
    s->valuation = IntegerVector::createAt(variables, false, values);
    return s;
}

GlobalState* GlobalState::placeCompact(int processes, int variables, int clocks, void* block) {
    GlobalState* s = placeDiscrete(processes, variables, block);
    // The zone follows the valuation, so the block needs compactBytes for the same counts.
    char* zoneMemory = static_cast<char*>(block) + discreteBytes(processes, variables);
    s->zone = UnpackedRegion::createAt(clocks, false, zoneMemory);
    return s;
}

GlobalState* GlobalState::cloneLocations() const {
    GlobalState* s = create(processCount);
    std::memcpy(s->getLocations(), getLocations(),
                sizeof(int16_t) * static_cast<std::size_t>(processCount));
    s->recordIndex = recordIndex;
    return s;
}

GlobalState* GlobalState::cloneDiscrete() const {
    GlobalState* s = cloneLocations();
    if (valuation) s->valuation = valuation->clone();
    return s;
}

GlobalState* GlobalState::clone() const {
    GlobalState* s = cloneDiscrete();
    if (zone) s->zone = zone->copy();
    return s;
}

GlobalState* GlobalState::clonePacked() const {
    GlobalState* s = cloneDiscrete();
    if (zone) s->zone = zone->pack();
    return s;
}

GlobalState* GlobalState::cloneUnpacked() const {
    GlobalState* s = cloneDiscrete();
    if (zone) s->zone = zone->unpack();
    return s;
}

GlobalState* GlobalState::copyDiscreteInto(void* block) const {
    // Sizes come from this state's valuation and zone, so both must be attached, and block must
    // hold compactBytes for them.
    GlobalState* s = placeCompact(processCount, valuation->size(), zone->getDimension(), block);
    assignDiscrete(s);
    return s;
}

GlobalState* GlobalState::copyInto(void* block) const {
    GlobalState* s = copyDiscreteInto(block);
    // The target zone's bounds, left undefined by placeCompact, come from this zone.
    zone->copyTo(static_cast<UnpackedRegion*>(s->zone));
    return s;
}

void GlobalState::assignDiscrete(GlobalState* target) const {
    std::memcpy(target->getLocations(), getLocations(),
                sizeof(int16_t) * static_cast<std::size_t>(processCount));
    // copyFrom copies the target's count of values, so both valuations must have the same size.
    target->valuation->copyFrom(*valuation);
    target->recordIndex = recordIndex;
}

GlobalState& GlobalState::operator=(const GlobalState& other) {
    if (this == &other) return *this;
    std::memcpy(getLocations(), other.getLocations(),
                sizeof(int16_t) * static_cast<std::size_t>(processCount));
    *zone = *other.zone;
    valuation->copyFrom(*other.valuation);
    recordIndex = other.recordIndex;
    return *this;
}

UnpackedRegion* GlobalState::getUnpackedZone() {
    assert(zone && !zone->isPacked());
    return static_cast<UnpackedRegion*>(zone);
}

const UnpackedRegion* GlobalState::getUnpackedZone() const {
    assert(zone && !zone->isPacked());
    return static_cast<const UnpackedRegion*>(zone);
}

bool GlobalState::sameLocations(const GlobalState& other) const {
    // The store runs this for every stored state of a chain: eight bytes at a time inline
    // instead of a library call on a dozen bytes. Only the locations themselves are read,
    // never the header's padding.
    const char* a = reinterpret_cast<const char*>(getLocations());
    const char* b = reinterpret_cast<const char*>(other.getLocations());
    std::size_t n = sizeof(int16_t) * static_cast<std::size_t>(processCount);
    for (; n >= 8; n -= 8, a += 8, b += 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    // Location data is a whole number of int16_t, so this loop ends with n at zero; five processes
    // give 10 bytes, compared as one 8-byte and one 2-byte step.
    for (; n >= 2; n -= 2, a += 2, b += 2) {
        uint16_t x, y;
        std::memcpy(&x, a, 2);
        std::memcpy(&y, b, 2);
        if (x != y) return false;
    }
    return true;
}

bool GlobalState::sameDiscrete(const GlobalState& other) const {
    return sameLocations(other) && valuation->equals(*other.valuation);
}

bool GlobalState::closeNonEmpty() {
    zone->close();
    return !zone->isEmpty();
}

void GlobalState::delay() { zone->sp(); }

bool GlobalState::isUnbounded() const { return zone && zone->isUnbounded(); }

bool GlobalState::isPacked() const { return zone && zone->isPacked(); }

Zone::Relation GlobalState::relation(const GlobalState& other) const {
    if (!sameDiscrete(other)) return Zone::Different;
    // The discrete parts are equal here, so the zones alone decide unless a key is installed.
    const Zone::Relation r = zone->relation(*other.zone);
    if (!relationKey) return r;
    int32_t mine = relationKey(this);
    int32_t theirs = relationKey(&other);
    // A state only covers another when its key is no larger. With equal zones, keys 3 against 5
    // make this state Superset; with zones Superset, this state's key 5 against 3 gives Different.
    switch (r) {
        case Zone::Different: return Zone::Different;
        case Zone::Superset: return theirs >= mine ? Zone::Superset : Zone::Different;
        case Zone::Subset: return mine >= theirs ? Zone::Subset : Zone::Different;
        case Zone::Equal:
            if (mine == theirs) return Zone::Equal;
            return mine < theirs ? Zone::Superset : Zone::Subset;
        // Relation values outside the four cases are reported as a Bug.
        default: throw Bug("Strange result from region::relation");
    }
}

void GlobalState::setRelationKey(RelationKey key) { relationKey = key; }

GlobalState::RelationKey GlobalState::getRelationKey() { return relationKey; }

int32_t* GlobalState::getVariables() { return valuation->values(); }

bool GlobalState::constrain(int32_t i, int32_t j, int32_t raw) {
    return zone->tightenRaw(i, j, raw);
}

void GlobalState::reset(int32_t clock, int32_t value) { getUnpackedZone()->reset(clock, value); }

int32_t GlobalState::getCost() {
    int tau = ClockInfo::getTauIndex();
    // Without "#tau" there is no elapsed time to read (and no entry to read it from).
    if (tau < 0 || tau >= zone->getDimension()) return 0;
    // Entry (0, tau) bounds 0 − tau, so its negated constant is the least elapsed time.
    return IntegerOps::neg(rawConstant(getUnpackedZone()->get(0, tau)));
}

namespace {

void printBound(std::ostream& out, int i, int j, int32_t raw) {
    // Four lines per bound: the row, the column, the bound text and a dot.
    out << i << '\n' << j << '\n' << lineBound(raw) << "\n.\n";
}

}  // namespace

void GlobalState::print(std::ostream& out, int zoneFormat) const {
    for (int p = 0; p < processCount; ++p) out << location(p) << '\n';
    out << ".\n";

    // An unpacked copy, so closing it and freeing tau leave this state unchanged; it is released
    // below.
    UnpackedRegion* copy = zone->unpack();
    int tau = ClockInfo::getTauIndex();
    int d = copy->getDimension();
    // A tau index past the zone means this state has no tau clock.
    if (tau >= d) tau = -1;
    // The minimal set is only defined for a closed, non-empty zone: the copy is closed
    // first, and an empty zone is written with every bound instead.
    if (zoneFormat != 0) copy->close();
    // Tau's constraints are dropped before the minimal graph is built, so the minimal set is
    // computed without them.
    if (tau >= 0) copy->freeClock(tau);
    if (zoneFormat != 0 && !copy->isEmpty()) {
        MinimalGraph graph;
        copy->minimalGraph(graph);
        for (int i = 0; i < d; ++i) {
            for (int j = 0; j < d; ++j) {
                if (i == tau || j == tau) continue;
                if (graph.isKept(i, j)) printBound(out, i, j, copy->get(i, j));
            }
        }
    } else {
        for (int i = 0; i < d; ++i) {
            if (i == tau) continue;
            for (int j = 0; j < d; ++j) {
                if (j == tau) continue;
                int32_t raw = copy->get(i, j);
                // Entries without a bound are left out.
                if (raw < kNoBound) printBound(out, i, j, raw);
            }
        }
    }
    Region::free(copy);
    out << ".\n";

    int visible = IntegerInfo::nonHiddenCount();
    const int32_t* values = valuation->values();
    // Hidden variables come last in the valuation, so the first nonHiddenCount values are exactly
    // the visible ones.
    for (int v = 0; v < visible; ++v) out << values[v] << '\n';
    out << ".\n";
}
