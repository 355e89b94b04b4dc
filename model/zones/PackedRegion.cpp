/*
 * Stores a zone after the object header as one bit per matrix entry, telling whether the minimal
 * graph kept it, followed by the kept bounds in entry order. Every reader walks the bits and the
 * values in lockstep. The constructor fills this layout from a MinimalGraph, and copyTo rebuilds
 * and closes a full matrix. Relation compares directly against an unpacked zone before falling
 * back to unpacking. The operations defined after printAsFormula throw Bug.
 */
#include "model/zones/PackedRegion.h"

#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "constraints/Cdd.h"
#include "model/base/Bug.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/MinimalGraph.h"
#include "model/zones/ScratchZone.h"
#include "model/zones/UnpackedRegion.h"

namespace {

// Starts at 1, the exact mode. Relation reads it at every entry where this zone's bound is tighter
// than the other's.
int exactRelation = 1;

bool isReference(int clock) { return ClockInfo::isReference(clock); }

const char* clockName(int clock) { return clock < ClockInfo::size() ? ClockInfo::getName(clock) : "?"; }

// Absolute value of a bound's constant; the constant of the tightest raw bounds prints as
// "inf", as the constant of no bound would.
void printMagnitude(std::ostream& out, int32_t raw) {
    int64_t c = std::abs(int64_t(rawConstant(raw)));
    if (c == 1073741823)
        out << "inf";
    else
        out << c;
}

}  // namespace

int PackedRegion::getExactRelation() { return exactRelation; }

void PackedRegion::setExactRelation(int exact) { exactRelation = exact; }

// The block holds the object, then one 32-bit word per 32 entries, then one int per kept bound.
// For example, dimension 3 with 4 kept bounds needs 1 word and 4 ints, 20 bytes past the object.
// The total is rounded up to a multiple of the alignment.
std::size_t PackedRegion::byteSize(const MinimalGraph& graph) {
    std::size_t bytes = sizeof(PackedRegion) +
                        sizeof(int32_t) * std::size_t(bitWordCount(graph.getDimension()) + graph.getKept());
    std::size_t align = alignof(PackedRegion);
    return (bytes + align - 1) / align * align;
}

PackedRegion* PackedRegion::create(const MinimalGraph& graph) {
    return createAt(graph, ::operator new(byteSize(graph)));
}

PackedRegion* PackedRegion::createAt(const MinimalGraph& graph, void* memory) {
    assert(reinterpret_cast<std::uintptr_t>(memory) % alignof(PackedRegion) == 0);
    return new (memory) PackedRegion(graph);
}

PackedRegion::PackedRegion(const MinimalGraph& graph) : dim(graph.getDimension()) {
    uint32_t* bits = keepBits();
    std::memset(bits, 0, sizeof(uint32_t) * std::size_t(bitWordCount(dim)));
    int32_t* value = keptBounds();
    const int32_t* source = graph.getBounds();
    for (int e = 0, n = dim * dim; e < n; ++e) {
        if (!graph.isKept(e)) continue;
        // Entry e sits in word e/32 at bit e%32: entry 37 is bit 5 of word 1.
        bits[e >> 5] |= 1u << (e & 31);
        *value++ = source[e];
    }
}

int PackedRegion::getKept() const {
    int kept = 0;
    const uint32_t* bits = keepBits();
    for (int w = 0, n = bitWordCount(dim); w < n; ++w) kept += std::popcount(bits[w]);
    return kept;
}

Zone::Relation PackedRegion::relation(const Region& other) const {
    // Two packed zones are compared by unpacking the other into a scratch zone and recursing into
    // the unpacked case.
    if (other.isPacked()) {
        ScratchZone copy(dim, false);
        other.copyTo(copy.get());
        return relation(*copy.get());
    }
    const UnpackedRegion& o = static_cast<const UnpackedRegion&>(other);
    assert(o.getDimension() == dim);
    const int32_t* b = o.getBounds();
    const uint32_t* bits = keepBits();
    const int32_t* value = keptBounds();
    bool tighter = false, looser = false;
    for (int w = 0, words = bitWordCount(dim); w < words; ++w) {
        // Visits only the set bits, lowest first, because word &= word - 1 drops the lowest set
        // bit. So value advances exactly once per kept bound, in entry order.
        for (uint32_t word = bits[w]; word; word &= word - 1) {
            int e = 32 * w + std::countr_zero(word);
            int32_t v = *value++;
            // A smaller raw value is tighter, so v < b[e] means the other zone allows more than
            // this minimal constraint does.
            if (v < b[e]) {
                // The other zone breaks a minimal constraint of this one: it is not inside.
                if (!exactRelation) return Zone::Different;
                tighter = true;
            } else if (v > b[e]) {
                looser = true;
            }
            // Kept bounds are entries of this zone's closed matrix, so a looser one is a
            // point of this zone outside the other: with a tighter one as well the zones
            // are incomparable, which unpacking would only find slower.
            if (tighter && looser) return Zone::Different;
        }
    }
    // Every minimal constraint of this zone holds in the other, so the other lies inside this one.
    if (!tighter) return Zone::Superset;
    // Only tighter bounds were seen, so this zone either lies inside the other or the two are
    // incomparable; the unpacked comparison decides which.
    ScratchZone self(dim, false);
    copyTo(self.get());
    return self->relation(other);
}

PackedRegion* PackedRegion::copy() const { throw Bug("NI: %s", "virtual PackedRegion* PackedRegion::copy() const"); }

UnpackedRegion* PackedRegion::unpack() const {
    UnpackedRegion* r = UnpackedRegion::create(dim, false);
    copyTo(r);
    return r;
}

PackedRegion* PackedRegion::pack() const { return copy(); }

// Rebuilds the full matrix. Kept entries take their stored bound, and the diagonal takes <= 0. The
// reference row's other gaps also take <= 0, so every clock is non-negative, and every other entry
// gets no bound. Touch is called on both clocks of each kept bound before close derives the
// implied bounds.
void PackedRegion::copyTo(UnpackedRegion* target) const {
    assert(target->getDimension() == dim);
    int32_t* m = target->getBounds();
    const uint32_t* bits = keepBits();
    const int32_t* value = keptBounds();
    for (int i = 0, e = 0; i < dim; ++i) {
        int32_t fresh = isReference(i) ? kLessEqualZero : kNoBound;
        for (int j = 0; j < dim; ++j, ++e) {
            if (bits[e >> 5] & (1u << (e & 31))) {
                m[e] = *value++;
                target->touch(i);
                target->touch(j);
            } else {
                m[e] = i == j ? kLessEqualZero : fresh;
            }
        }
    }
    target->close();
}

void PackedRegion::print(std::ostream& out) const {
    // Entries between two reference clocks print nothing. A reference-row bound 0 - x_j prints as
    // a lower bound on x_j with its sign turned: raw -5 (<= -3) prints x>=3, and raw 2 (< 1)
    // prints x>-1.
    forEachBound([&out](int i, int j, int32_t raw) {
        bool ri = isReference(i), rj = isReference(j);
        if (ri && rj) return;
        if (ri) {
            out << clockName(j) << (rawIsStrict(raw) ? ">" : ">=") << (raw >= 2 ? "-" : "");
        } else {
            out << clockName(i);
            if (!rj) out << "-" << clockName(j);
            out << (rawIsStrict(raw) ? "<" : "<=") << (raw < 0 ? "-" : "");
        }
        printMagnitude(out, raw);
        out << ", ";
    });
}

void PackedRegion::printAsFormula(std::ostream&) const {}

bool PackedRegion::isUnbounded() const { throw Bug("NI: %s", "virtual bool PackedRegion::isUnbounded() const"); }

void PackedRegion::convexHull(UnpackedRegion*) {
    throw Bug("NI: %s", "virtual void PackedRegion::convexHull(UnpackedRegion*)");
}

bool PackedRegion::tighten(int, int, int, bool) {
    throw Bug("NI: %s", "virtual bool PackedRegion::tighten(int, int, int, bool)");
}

bool PackedRegion::tightenRaw(int, int, int) {
    throw Bug("NI: %s", "virtual bool PackedRegion::tightenRaw(int, int, int)");
}

void PackedRegion::close() { throw Bug("NI: %s", "virtual void PackedRegion::close()"); }

void PackedRegion::sp() { throw Bug("NI: %s", "virtual void PackedRegion::sp()"); }

void PackedRegion::wp() { throw Bug("NI: %s", "virtual void PackedRegion::wp()"); }

_dbm_* PackedRegion::asDBM(_dbm_*) const { throw Bug("NI: %s", "virtual _dbm_* PackedRegion::asDBM(_dbm_*) const"); }

Region& PackedRegion::operator=(const Region&) {
    throw Bug("NI: %s", "virtual Region& PackedRegion::operator=(const Region&)");
}

bool PackedRegion::hasPoints(Zone::Constraint) const {
    throw Bug("NI: %s", "virtual bool PackedRegion::hasPoints(Zone::Constraint) const");
}

cdd PackedRegion::asCDD() const { throw Bug("NI: %s", "virtual cdd PackedRegion::asCDD() const"); }
