/*
 * Builds a fixed model with two processes, two variables and three clocks, and converts between
 * plain snapshots and engine states. Tests drive the real passed-waiting list through ListDriver
 * and check it against ReferenceStore. A ModelTables object must exist while either is used,
 * because it installs the clock and variable tables and the list shape, and tears them down again.
 * ReferenceStore keeps per-bucket lists of waiting and passed elements plus a deque of entry
 * indices that sets the waiting order; get names the front entry and release then settles it.
 * Inclusion is judged on closed matrices entry by entry, so every snap passed to it must be
 * closed.
 */
#include "PWListTestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "constraints/Hash.h"
#include "engine/pw/PWListFactory.h"
#include "model/states/IntegerVector.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"

namespace pwtest {

// The reference clock is added first so that it takes index 0, which closeMatrix, randomSnap and
// containsPoint all treat as the zero clock. Clearing first keeps entries left by an earlier
// fixture from shifting these indices.
ModelTables::ModelTables() {
    ClockInfo::clear();
    IntegerInfo::clear();
    ClockInfo::addClock("t(0)");
    ClockInfo::addClock("x");
    ClockInfo::addClock("y");
    IntegerInfo::addVariable("v", 0, 10, 0);
    IntegerInfo::addHiddenVariable("#depth", 0);
    PWListShape shape{kProcesses, kVariables, kClocks};
    setPWListShape(&shape);
}

ModelTables::~ModelTables() {
    // The shape is unset before the tables are cleared, the reverse of the constructor's order.
    setPWListShape(nullptr);
    ClockInfo::clear();
    IntegerInfo::clear();
}

// Tightens every pair through every intermediate clock k, with k as the outer loop so that each
// pass can use paths already shortened through lower k. A leg with no bound cannot give a tighter
// path, so it is skipped and rawSum never sees kNoBound.
bool closeMatrix(Snap& s) {
    for (int k = 0; k < kClocks; ++k)
        for (int i = 0; i < kClocks; ++i)
            for (int j = 0; j < kClocks; ++j) {
                if (s.at(i, k) == kNoBound || s.at(k, j) == kNoBound) continue;
                int32_t sum = rawSum(s.at(i, k), s.at(k, j));
                if (sum < s.at(i, j)) s.at(i, j) = sum;
            }
    // After closing, a diagonal entry below 1 means some cycle of bounds is negative, so the zone
    // has no point.
    for (int i = 0; i < kClocks; ++i)
        if (s.at(i, i) < 1) return false;
    return true;
}

// Retries until closing gives a non-empty zone. Each attempt starts from the zone of all
// non-negative clock values, with the diagonal and row 0 at kLessEqualZero. It then tightens up to
// three random off-diagonal entries with constants from -2 to 4.
Snap randomSnap(std::mt19937& rng, int locationRange, int valueRange) {
    for (;;) {
        Snap s;
        for (auto& l : s.locations) l = int16_t(rng() % unsigned(locationRange));
        s.values[0] = int32_t(rng() % unsigned(valueRange));
        s.values[1] = int32_t(rng() % 3);  // hidden: never part of the discrete part
        s.record = int32_t(rng() % 100);
        for (int i = 0; i < kClocks; ++i)
            for (int j = 0; j < kClocks; ++j) s.at(i, j) = (i == j || i == 0) ? kLessEqualZero : kNoBound;
        int constraints = int(rng() % 4);
        for (int k = 0; k < constraints; ++k) {
            int i = int(rng() % kClocks), j = int(rng() % kClocks);
            if (i == j) continue;
            // A draw that would loosen the entry is ignored, and an i == j draw is wasted, so an
            // attempt may add fewer constraints than drawn.
            int32_t raw = rawBound(int32_t(rng() % 7) - 2, rng() % 2 == 0);
            if (raw < s.at(i, j)) s.at(i, j) = raw;
        }
        if (closeMatrix(s)) return s;
    }
}

// Compares closed matrices entrywise: a is within b when no entry of a is looser, and contains b
// when no entry is tighter. Both hold only when all entries match, which gives Equal; neither
// gives Different. Example: entries (1, 5) against (3, 5) give Subset.
Zone::Relation zoneRelation(const Snap& a, const Snap& b) {
    bool within = true, contains = true;
    for (int e = 0; e < kEntries; ++e) {
        if (a.bounds[size_t(e)] > b.bounds[size_t(e)]) within = false;
        if (a.bounds[size_t(e)] < b.bounds[size_t(e)]) contains = false;
    }
    return within && contains ? Zone::Equal : within ? Zone::Subset : contains ? Zone::Superset : Zone::Different;
}

void PrintTo(const Snap& s, std::ostream* out) {
    *out << "{loc " << s.locations[0] << "," << s.locations[1] << " val " << s.values[0] << "," << s.values[1]
         << " rec " << s.record << " zone";
    for (int32_t b : s.bounds) *out << " " << (b == kNoBound ? std::string("inf") : std::to_string(b));
    *out << "}";
}

// The names are indexed by the Rep values 0 to 3.
void PrintTo(Rep rep, std::ostream* out) {
    static const char* names[] = {"hashing", "constraint-reduced", "bit-state", "convex hull"};
    *out << names[int(rep)];
}

namespace {

// With keying on, the hidden value acts as a key in which the smaller key dominates. A stored
// superset covers only if its key is no larger, and equal zones are ranked by key alone. Example:
// stored key 1, new key 2 and equal zones give Superset, so the new snap is rejected; with the
// keys swapped the result is Subset and the stored element is replaced.
Zone::Relation keyedRelation(Zone::Relation r, const Snap& a, const Snap& b, bool keyed) {
    if (!keyed) return r;
    int32_t ka = a.values[1], kb = b.values[1];
    switch (r) {
        case Zone::Superset: return kb >= ka ? Zone::Superset : Zone::Different;
        case Zone::Subset: return ka >= kb ? Zone::Subset : Zone::Different;
        case Zone::Equal: return ka == kb ? Zone::Equal : ka < kb ? Zone::Superset : Zone::Subset;
        default: return Zone::Different;
    }
}

}  // namespace

// Only elements with the same locations and visible value are comparable. The hidden value never
// separates elements here, but it can rank them through keyedRelation.
Zone::Relation ReferenceStore::storedRelation(const Elem& e, const Snap& s) const {
    if (!e.s.sameDiscrete(s)) return Zone::Different;
    Zone::Relation r = zoneRelation(e.s, s);
    // A packed zone that no kept bound separates from the other answers "contains", even
    // when the two are equal.
    if (e.packed && r == Zone::Equal) r = Zone::Superset;
    return keyedRelation(r, e.s, s, keyed);
}

// Each location is fed as two bytes, low byte first, and the visible value is then hashed with the
// byte hash as seed. The hidden value is left out, so snaps that differ only in it share a bucket.
uint32_t referenceHash(const Snap& s) {
    uint8_t bytes[2 * kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        bytes[2 * p] = uint8_t(uint16_t(s.locations[size_t(p)]) & 0xff);
        bytes[2 * p + 1] = uint8_t(uint16_t(s.locations[size_t(p)]) >> 8);
    }
    uint32_t visible = uint32_t(s.values[0]);
    return hash_words(&visible, 1, hash_bytes(bytes, sizeof bytes, 0));
}

// Works on doubled coordinates so that half-integer points can be tested with integer arithmetic;
// both the point's differences and each bound's constant are doubled. Example: x = 1.5 is x2 = 3,
// and a non-strict bound with constant 2 becomes 4, which 3 satisfies.
bool containsPoint(const Snap& s, int x2, int y2) {
    int p[kClocks] = {0, x2, y2};
    for (int i = 0; i < kClocks; ++i)
        for (int j = 0; j < kClocks; ++j) {
            int32_t raw = s.at(i, j);
            if (i == j || raw == kNoBound) continue;
            int difference = p[i] - p[j];  // doubled
            int bound = 2 * rawConstant(raw);
            if (rawIsStrict(raw) ? !(difference < bound) : !(difference <= bound)) return false;
        }
    return true;
}

// Each block holds one compact state sized for this model, so fresh and make need no per-state
// size.
States::States()
    : allocator(NewChunkAllocator::create(GlobalState::compactBytes(kProcesses, kVariables, kClocks))) {}

GlobalState* States::fresh() {
    return GlobalState::placeCompact(kProcesses, kVariables, kClocks, allocator->allocate());
}

// Writes every field the snap carries: locations, both variables, all matrix entries and the
// record index. read copies the same fields back.
GlobalState* States::make(const Snap& s) {
    GlobalState* g = fresh();
    for (int p = 0; p < kProcesses; ++p) g->setLocation(p, s.locations[size_t(p)]);
    for (int v = 0; v < kVariables; ++v) (*g->getValuation())[v] = s.values[size_t(v)];
    UnpackedRegion* z = g->getUnpackedZone();
    for (int i = 0; i < kClocks; ++i)
        for (int j = 0; j < kClocks; ++j) z->set(i, j, s.at(i, j));
    g->recordIndex = s.record;
    return g;
}

Snap States::read(const GlobalState* g) {
    Snap s;
    for (int p = 0; p < kProcesses; ++p) s.locations[size_t(p)] = int16_t(g->location(p));
    for (int v = 0; v < kVariables; ++v) s.values[size_t(v)] = (*g->getValuation())[v];
    const UnpackedRegion* z = g->getUnpackedZone();
    for (int i = 0; i < kClocks; ++i)
        for (int j = 0; j < kClocks; ++j) s.at(i, j) = z->get(i, j);
    s.record = g->recordIndex;
    return s;
}

// Reference store

ReferenceStore::ReferenceStore(Rep rep, int order, unsigned buckets, unsigned bits, bool keyed)
    : rep(rep), keyed(keyed), orderKind(order), bucketCount(buckets), bitCount(bits), chains(buckets), bits(bits) {}

// Example: location 2 and value 1 give 2*3 - 1 = 5. statePriority computes the same from a
// GlobalState, so the real list and the reference agree on order.
int snapPriority(const Snap& s) { return s.locations[0] * 3 - s.values[0]; }

int statePriority(const GlobalState* s) { return s->location(0) * 3 - (*s->getValuation())[0]; }

void ReferenceStore::push(unsigned b, std::list<Elem>::iterator it, bool flag) {
    int id = int(entries.size());
    const int priority = snapPriority(it->s);
    entries.push_back(Entry{true, flag, priority, b, it});
    it->entry = id;
    if (orderKind == 0) {
        order.push_back(id);
    } else if (orderKind == 1) {
        order.push_front(id);
    } else {
        // The scan from the back passes only strictly larger priorities, so a new entry lands
        // after all equal ones. Example: with priorities 1, 3, 3, a new 3 goes last and a new 2
        // goes before both 3s.
        auto at = order.end();
        while (at != order.begin() && entries[size_t(*(at - 1))].priority > priority) --at;
        order.insert(at, id);
    }
}

// The bit depends on the discrete hash and on the raw values of all matrix entries, so two zones
// share a bit only by collision.
uint32_t ReferenceStore::bitOf(const Snap& s) const {
    return hash_words(reinterpret_cast<const uint32_t*>(s.bounds.data()), kEntries, referenceHash(s)) %
           bitCount;
}

// Returns false when a stored element already covers s. Under the convex hull each discrete part
// has at most one element. An uncovered zone is merged into it by entrywise maximum and the result
// is written back into s; a passed element is requeued with flag true. Example: stored x ≤ 2 and
// new x ≤ 4 give x ≤ 4. The other representations drop stored subsets, kill their waiting entries,
// and insert s.
bool ReferenceStore::put(Snap& s, bool flag) {
    unsigned b = referenceHash(s) % bucketCount;
    auto& chain = chains[b];
    if (rep == Rep::ConvexHull) {
        auto it = std::find_if(chain.begin(), chain.end(), [&](const Elem& e) { return e.s.sameDiscrete(s); });
        if (it != chain.end()) {
            if (Zone::containsOrEquals(zoneRelation(it->s, s))) return false;
            for (int e = 0; e < kEntries; ++e)
                it->s.bounds[size_t(e)] = std::max(it->s.bounds[size_t(e)], s.bounds[size_t(e)]);
            s.bounds = it->s.bounds;
            if (it->entry < 0) push(b, it, true);
            return true;
        }
    } else {
        for (auto it = chain.begin(); it != chain.end();) {
            const Zone::Relation r = storedRelation(*it, s);
            if (Zone::containsOrEquals(r)) return false;
            if (r == Zone::Subset) {
                if (it->entry >= 0) kill(it->entry);
                it = chain.erase(it);
            } else {
                ++it;
            }
        }
    }
    chain.push_front(Elem{s, -1, false});
    push(b, chain.begin(), flag);
    return true;
}

// Dead entries at the head are dropped lazily here. The returned head is not popped: it stays at
// the front as handed until release marks it dead. Under bit-state hashing, a waiting state whose
// bit is already set is erased instead of returned.
std::optional<Snap> ReferenceStore::get(bool* flag) {
    for (;;) {
        while (!order.empty() && !entries[size_t(order.front())].alive) order.pop_front();
        if (order.empty()) return std::nullopt;
        Entry& e = entries[size_t(order.front())];
        if (rep == Rep::BitState && bits[bitOf(e.it->s)]) {
            chains[e.bucket].erase(e.it);
            e.alive = false;
            continue;
        }
        handed = order.front();
        *flag = e.flag;
        return e.it->s;
    }
}

// Must follow a successful get. Bit-state keeps no passed records, so the element always leaves
// its chain, and only a kept state sets its bit. The other representations erase a discarded state
// and turn a kept one into a passed record. Under constraint reduction that record is also marked
// packed.
void ReferenceStore::release(bool discard) {
    Entry& e = entries[size_t(handed)];
    e.alive = false;
    if (rep == Rep::BitState) {
        if (!discard) bits[bitOf(e.it->s)] = true;
        chains[e.bucket].erase(e.it);
    } else if (discard) {
        chains[e.bucket].erase(e.it);
    } else {
        e.it->entry = -1;
        e.it->packed = rep == Rep::Constred;
    }
}

// Under bit-state a set bit answers true at once; otherwise the chain is still searched, since it
// holds the waiting states.
bool ReferenceStore::lookup(Snap& s) {
    unsigned b = referenceHash(s) % bucketCount;
    auto& chain = chains[b];
    if (rep == Rep::ConvexHull) {
        auto it = std::find_if(chain.begin(), chain.end(), [&](const Elem& e) { return e.s.sameDiscrete(s); });
        if (it == chain.end()) return false;
        return Zone::containsOrEquals(zoneRelation(it->s, s));
    }
    if (rep == Rep::BitState && bits[bitOf(s)]) return true;
    for (const Elem& e : chain) {
        if (Zone::containsOrEquals(storedRelation(e, s))) return true;
    }
    return false;
}

// Lists waiting and passed elements alike, bucket by bucket.
std::vector<Snap> ReferenceStore::enumerate() const {
    std::vector<Snap> out;
    for (const auto& chain : chains)
        for (const Elem& e : chain) out.push_back(e.s);
    return out;
}

void ReferenceStore::clear() {
    for (auto& chain : chains) chain.clear();
    entries.clear();
    order.clear();
    std::fill(bits.begin(), bits.end(), false);
    handed = -1;
}

// Driver

bool ListDriver::put(Snap& s, bool flag) {
    // The WaitingState carries the reference hash, so the real list gets the same hash the
    // reference store buckets by.
    GlobalState* g = states.make(s);
    WaitingState w{g, flag, referenceHash(s)};
    bool stored = list->put(&w);
    s = States::read(g);  // the convex hull may have widened it
    states.free(g);
    return stored;
}

std::optional<Snap> ListDriver::get(bool* flag) {
    // handed stays set after this call so that release settles the same reference. The state is
    // read through a scratch copy of its discrete part and zone.
    if (!list->get(&handed)) return std::nullopt;
    GlobalState* g = states.fresh();
    handed->copyDiscrete(g);
    handed->copyZone(g);
    *flag = handed->storeFlag();
    Snap s = States::read(g);
    states.free(g);
    return s;
}

bool ListDriver::lookup(Snap& s) {
    GlobalState* g = states.make(s);
    WaitingState w{g, true, referenceHash(s)};
    // The state is read back after the lookup too, so any change the list made to it reaches the
    // caller.
    bool found = list->lookup(&w);
    s = States::read(g);
    states.free(g);
    return found;
}

std::vector<Snap> ListDriver::enumerate() {
    std::vector<Snap> out;
    // A list that gives no enumeration source yields an empty result.
    Ref<PureSource<GlobalStateReference*>> e = list->enumerate();
    if (!e) return out;
    GlobalStateReference* r;
    while (e->get(&r)) {
        GlobalState* g = states.fresh();
        r->copyDiscrete(g);
        r->copyZone(g);
        // Every enumerated record is expected to carry a set store flag.
        EXPECT_TRUE(r->storeFlag());
        r->release(true);  // does nothing for an enumeration
        out.push_back(States::read(g));
        states.free(g);
    }
    return out;
}

}  // namespace pwtest
