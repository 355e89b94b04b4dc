#include "model/zones/UnpackedRegion.h"

#include "model/base/DiagramError.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <vector>

#include "constraints/Cdd.h"
#include "constraints/Dbm.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/MinimalGraph.h"
#include "model/zones/PackedRegion.h"
#include "model/zones/ScratchZone.h"

namespace {

bool isReference(int clock) { return ClockInfo::isReference(clock); }

const char* clockName(int clock) { return clock < ClockInfo::size() ? ClockInfo::getName(clock) : "?"; }

// -2m as a raw bound (x_i - x_j < -m). Beyond the range it is cut to its end like
// saturatedBound, but raises no flag: extrapolation only loosens, and an inactive clock's
// maximum (-(2^30 - 1)) asks for no bound.
int32_t strictlyBelowMinus(int32_t m) {
    int64_t raw = -2 * int64_t(m);
    if (raw > kLargestBound) return kNoBound;
    if (raw < kSmallestBound) return kSmallestBound;
    return static_cast<int32_t>(raw);
}

// What one pivot of a closure met (bits).
constexpr int kSumLeftRange = 1;  // a tighter sum beyond the range: redo the closure exactly
constexpr int kEmpty = 2;         // a diagonal below <= 0: the zone is empty

// One pivot of the shortest-path closure: x_j - x_k := min(x_j - x_k, (x_j - x_p) +
// (x_p - x_k)) for every row j with x_j - x_p bounded and every column k with x_p - x_k
// bounded; stops at once where a row's diagonal drops below <= 0. Rows run from the last
// down in closeTouched and from the first up in closeAll: the closed zone is the same,
// only where an empty one is noticed differs. It answers in bits rather than through a
// flag taken by reference, which costs the inlined loop a register shuffle per entry.
template <bool kRowsDown>
[[gnu::always_inline]] inline int relaxThrough(int32_t* m, int dim, int p) {
    bool sumLeftRange = false;
    const int32_t* row = m + p * dim;
    for (int n = 0; n < dim; ++n) {
        const int j = kRowsDown ? dim - 1 - n : n;
        const int32_t jp = m[j * dim + p];
        if (jp == kNoBound) continue;
        int32_t* target = m + j * dim;
        for (int k = 0; k < dim; ++k) {
            const int32_t pk = row[k];
            if (pk == kNoBound) continue;
            if (tightenBySum(target[k], jp, pk, k == j)) [[unlikely]]
                sumLeftRange = true;
        }
        if (target[j] < kLessEqualZero) return kEmpty | (sumLeftRange ? kSumLeftRange : 0);
    }
    return sumLeftRange ? kSumLeftRange : 0;
}

// Lower bounds of extrapolation: x_0 - x_j below -m_j becomes x_j > m_j, or x_j >= 0 alone
// where m_j is negative. Returns whether the closure is needed again; by active clocks
// (kActive) an inactive clock's lower bound does not count: with its column it ends as a
// freed clock's, which leaves a closed zone closed (its row's bounds go, and count, in
// extrapolateRows).
template <bool kActive>
[[gnu::always_inline]] inline bool extrapolateLowerBounds(int32_t* m, int dim, const int32_t* maxConstants) {
    bool changed = false;
    for (int j = 1; j < dim; ++j) {
        const int32_t mj = maxConstants[j];
        int32_t& raw = m[j];
        if (rawConstant(raw) < -int64_t(mj)) {
            const int32_t relaxed = mj >= 0 ? strictlyBelowMinus(mj) : kLessEqualZero;
            if (relaxed != raw) {
                raw = relaxed;
                if (!kActive || mj != UnpackedRegion::kInactiveClock) changed = true;
            }
        }
    }
    return changed;
}

// Upper bounds and differences of extrapolation, rows 1 and on: a finite bound on
// x_i - x_j whose constant exceeds m_i goes; one whose constant is below -m_j becomes
// x_i - x_j < -m_j. By active clocks (kActive) an inactive column j copies x_i - x_0 instead,
// as this walk has left it (column 0 comes first). Returns whether anything but such a
// copy changed.
template <bool kActive>
[[gnu::always_inline]] inline bool extrapolateRows(int32_t* m, int dim, const int32_t* maxConstants) {
    bool changed = false;
    for (int i = 1; i < dim; ++i) {
        const int64_t mi = maxConstants[i];
        int32_t* row = m + i * dim;
        for (int j = 0; j < dim; ++j) {
            if (j == i) continue;
            const int32_t mj = maxConstants[j];
            int32_t& raw = row[j];
            if (kActive && mj == UnpackedRegion::kInactiveClock) {
                raw = row[0];
            } else if (raw != kNoBound) {
                const int32_t c = rawConstant(raw);
                if (c > mi) {
                    raw = kNoBound;
                    changed = true;
                } else if (c < -int64_t(mj)) {
                    raw = strictlyBelowMinus(mj);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

}  // namespace

UnpackedRegion::UnpackedRegion(int dimension, bool init) : dim(dimension) {
    assert(dimension >= 0 && dimension <= ClockInfo::kMaxClocks);
    clearTouched();
    if (init && dim > 0) {
        int32_t* m = bounds();
        for (int i = 0; i < dim; ++i) {
            int32_t rest = isReference(i) ? kLessEqualZero : kNoBound;
            for (int j = 0; j < dim; ++j) m[i * dim + j] = rest;
            m[i * dim + i] = kLessEqualZero;
        }
    }
}

std::size_t UnpackedRegion::byteSize(int dimension) {
    std::size_t bytes = sizeof(UnpackedRegion) +
                        sizeof(int32_t) * (std::size_t(dimension) * std::size_t(dimension) +
                                           std::size_t(touchedWordCount(dimension)));
    std::size_t align = alignof(UnpackedRegion);
    return (bytes + align - 1) / align * align;
}

int UnpackedRegion::wordCount(int dimension) {
    return static_cast<int>(byteSize(dimension) / sizeof(int32_t));
}

UnpackedRegion* UnpackedRegion::create(int dimension, bool init) {
    return createAt(dimension, init, ::operator new(byteSize(dimension)));
}

UnpackedRegion* UnpackedRegion::createAt(int dimension, bool init, void* memory) {
    assert(reinterpret_cast<std::uintptr_t>(memory) % alignof(UnpackedRegion) == 0);
    return new (memory) UnpackedRegion(dimension, init);
}

void UnpackedRegion::clearTouched() {
    std::memset(touched(), 0, sizeof(uint32_t) * std::size_t(touchedWordCount(dim)));
}

void UnpackedRegion::touchAll() {
    std::memset(touched(), 0xff, sizeof(uint32_t) * std::size_t(touchedWordCount(dim)));
}

bool UnpackedRegion::isTouched() const {
    const uint32_t* t = touched();
    for (int w = 0, n = touchedWordCount(dim); w < n; ++w)
        if (t[w]) return true;
    return false;
}

Zone::Relation UnpackedRegion::relation(const Region& other) const {
    if (other.isPacked()) {
        // Only stored zones are packed; compare with an unpacked copy.
        ScratchZone copy(dim, false);
        other.copyTo(copy.get());
        return relation(*copy.get());
    }
    const UnpackedRegion& o = static_cast<const UnpackedRegion&>(other);
    assert(o.dim == dim);
    assert(!isTouched() && !o.isTouched());
    const int32_t* a = bounds();
    const int32_t* b = o.bounds();
    // The first and the last entry are diagonal: always <= 0 in a non-empty zone.
    int last = dim * dim - 1;
    int k = 1;
    while (k < last && a[k] == b[k]) ++k;
    if (k >= last) return Zone::Equal;
    if (a[k] < b[k]) {
        for (++k; k < last; ++k)
            if (a[k] > b[k]) return Zone::Different;
        return Zone::Subset;
    }
    for (++k; k < last; ++k)
        if (a[k] < b[k]) return Zone::Different;
    return Zone::Superset;
}

UnpackedRegion* UnpackedRegion::copy() const {
    UnpackedRegion* r = create(dim, false);
    copyTo(r);
    return r;
}

UnpackedRegion* UnpackedRegion::unpack() const { return copy(); }

PackedRegion* UnpackedRegion::pack() const {
    MinimalGraph graph;
    minimalGraph(graph);
    return PackedRegion::create(graph);
}

void UnpackedRegion::copyTo(UnpackedRegion* target) const {
    assert(target->dim == dim);
    if (target == this) return;
    std::memcpy(target->bounds(), bounds(),
                sizeof(int32_t) * (std::size_t(dim) * std::size_t(dim) + std::size_t(touchedWordCount(dim))));
}

Region& UnpackedRegion::operator=(const Region& other) {
    other.copyTo(this);
    return *this;
}

bool UnpackedRegion::isEmpty() const {
    const int32_t* m = bounds();
    for (int i = 0; i < dim; ++i)
        if (m[i * dim + i] < kLessEqualZero) return true;
    return false;
}

bool UnpackedRegion::isUnbounded() const {
    if (dim == 0) return true;
    const int32_t* m = bounds();
    for (int i = 1; i < dim; ++i)
        if (!isReference(i) && m[i * dim] != kNoBound) return false;
    return true;
}

bool UnpackedRegion::tighten(int i, int j, int c, bool strict) {
    return tightenRaw(i, j, rawBound(c, strict));
}

bool UnpackedRegion::tightenRaw(int i, int j, int raw) {
    int32_t* m = bounds();
    if (raw >= m[i * dim + j]) return true;
    // A bound below the range (a client's or a test's): the next closure clamps it.
    if (raw < kSmallestBound) [[unlikely]]
        OutOfRangeBounds::clamped = true;
    m[i * dim + j] = raw;
    touch(i);
    touch(j);
    int32_t opposite = m[j * dim + i];
    return opposite == kNoBound || rawSumExact(raw, opposite) >= kLessEqualZero;
}

void UnpackedRegion::close() {
    if (!isTouched()) return;
    if (OutOfRangeBounds::clamped) {
        closeExactly();
        return;
    }
    // An empty zone found on the way is empty: every sum stored is a bound of the zone.
    if (closeTouched() && !isEmpty()) closeExactly();
}

void UnpackedRegion::widen(int64_t* w) const {
    const int32_t* m = bounds();
    for (std::size_t e = 0, n = std::size_t(dim) * dim; e < n; ++e) w[e] = m[e] == kNoBound ? DBM_WIDE_INFINITY : m[e];
}

void UnpackedRegion::closeExactly() {
    clearTouched();
    if (dim == 0) return;
    thread_local std::vector<int64_t> scratch;
    const std::size_t n = std::size_t(dim) * dim;
    if (scratch.size() < n) scratch.resize(n);
    int64_t* w = scratch.data();
    int32_t* m = bounds();
    widen(w);
    const int clamped = dbm_close_and_clamp_wide(w, dim);
    if (clamped < 0) {
        m[0] = 0;  // empty: x_0 - x_0 < 0
        return;
    }
    OutOfRangeBounds::note(clamped);
    for (std::size_t e = 0; e < n; ++e) m[e] = w[e] == DBM_WIDE_INFINITY ? kNoBound : static_cast<int32_t>(w[e]);
}

int UnpackedRegion::clampedBits() const {
    if (dim == 0) return 0;
    std::vector<int64_t> w(std::size_t(dim) * dim);
    widen(w.data());
    return std::max(dbm_close_and_clamp_wide(w.data(), dim), 0);
}

bool UnpackedRegion::closeTouched() {
    bool sumLeftRange = false;
    uint32_t* t = touched();
    int32_t* m = bounds();
    uint32_t word = 0;
    for (int i = 0; i < dim; ++i) {
        if ((i & 31) == 0) {
            word = t[i >> 5];
            t[i >> 5] = 0;
        }
        if (!(word & (1u << (i & 31)))) continue;
        const int met = relaxThrough<true>(m, dim, i);
        if (met & kSumLeftRange) sumLeftRange = true;
        // Empty: stop; the touched words of later clocks stay set.
        if (met & kEmpty) return sumLeftRange;
    }
    return sumLeftRange;
}

void UnpackedRegion::closeAll() {
    if (OutOfRangeBounds::clamped) {
        closeExactly();
        return;
    }
    clearTouched();
    bool sumLeftRange = false;
    int32_t* m = bounds();
    for (int p = 0; p < dim; ++p) {
        const int met = relaxThrough<false>(m, dim, p);
        if (met & kEmpty) return;
        if (met & kSumLeftRange) sumLeftRange = true;
    }
    if (sumLeftRange) closeExactly();
}

void UnpackedRegion::sp() {
    int32_t* m = bounds();
    for (int i = 1; i < dim; ++i) m[i * dim] = kNoBound;
}

void UnpackedRegion::wp() {
    int32_t* m = bounds();
    for (int i = 1; i < dim; ++i) {
        if (m[i] >= kLessEqualZero) continue;
        int32_t lower = kLessEqualZero;
        for (int j = 1; j < dim; ++j)
            if (m[j * dim + i] < lower) lower = m[j * dim + i];
        m[i] = lower;
    }
}

void UnpackedRegion::convexHull(UnpackedRegion* other) {
    int32_t* a = bounds();
    const int32_t* b = other->bounds();
    for (int e = 0, n = dim * dim; e < n; ++e)
        if (b[e] > a[e]) a[e] = b[e];
    closeAll();
}

bool UnpackedRegion::hasPoints(Zone::Constraint constraint) const {
    int32_t opposite = get(constraint.j, constraint.i);
    if (opposite == kNoBound || constraint.bound == kNoBound) return true;
    return rawSumExact(constraint.bound, opposite) >= kLessEqualZero;
}

void UnpackedRegion::print(std::ostream& out) const {
    const int32_t* m = bounds();
    const char* separator = "";
    for (int i = 0; i < dim; ++i) {
        for (int j = 0; j < dim; ++j) {
            int32_t raw = m[i * dim + j];
            if (raw == kNoBound || i == j) continue;
            if (i == 0) {
                if (raw == kLessEqualZero) continue;  // x_j >= 0 goes without saying
                out << separator << clockName(j) << (rawIsStrict(raw) ? ">" : ">=") << -rawConstant(raw);
            } else {
                out << separator << clockName(i);
                if (j != 0) out << "-" << clockName(j);
                out << (rawIsStrict(raw) ? "<" : "<=") << rawConstant(raw);
            }
            separator = ", ";
        }
    }
}

void UnpackedRegion::printAsFormula(std::ostream& out) const {
    const int32_t* m = bounds();
    for (int i = 0; i < dim; ++i) {
        for (int j = 0; j < dim; ++j) {
            int32_t raw = m[i * dim + j];
            if (raw == kNoBound || i == j) continue;
            if (i == 0) {
                // Only x_j >= 0 goes without saying; x_j > 0 (raw 0) is a real bound.
                if (raw == kLessEqualZero) continue;
                out << " and " << clockName(j) << (rawIsStrict(raw) ? ">" : ">=") << -rawConstant(raw);
                continue;
            }
            out << " and " << clockName(i) << (rawIsStrict(raw) ? "<" : "<=");
            if (j == 0) {
                out << rawConstant(raw);
            } else {
                out << clockName(j);
                if (raw >= 2)
                    out << "+" << rawConstant(raw);
                else if (raw < 0)
                    out << rawConstant(raw);
            }
        }
    }
}

bool UnpackedRegion::setClock(int clock, int32_t value) {
    bool ok = tighten(clock, 0, value, false) && tighten(0, clock, -value, false);
    close();
    return ok;
}

void UnpackedRegion::reset(int clock, int32_t value) {
    assert(!isTouched());
    int32_t* m = bounds();
    int32_t upper = rawBound(value, false);  // x - x_0 <= v
    int32_t lower = rawBound(-value, false); // x_0 - x <= -v
    m[clock * dim + clock] = kLessEqualZero;
    m[clock * dim] = upper;
    m[clock] = lower;
    for (int i = 1; i < dim; ++i) {
        if (i == clock) continue;
        int32_t zi = m[i];           // x_0 - x_i
        int32_t iz = m[i * dim];     // x_i - x_0
        m[clock * dim + i] = zi == kNoBound ? kNoBound : rawSum(zi, upper);
        m[i * dim + clock] = iz == kNoBound ? kNoBound : rawSum(iz, lower);
    }
    // A clamped bound shifted by the value may fall back into the range (x_i <= 2^30,
    // stored as no bound, gives x_i - x <= 2^29 after x := 2^29): derive it again.
    if (OutOfRangeBounds::clamped && value != 0) closeExactly();
}

void UnpackedRegion::freeClock(int clock) {
    int32_t* m = bounds();
    for (int i = 0; i < dim; ++i) {
        if (i == clock) continue;
        m[clock * dim + i] = kNoBound;
        m[i * dim + clock] = m[i * dim];
    }
}

void UnpackedRegion::unconstrain(int clock) {
    int32_t* m = bounds();
    for (int i = 0; i < dim; ++i) {
        if (i == clock) continue;
        m[clock * dim + i] = kNoBound;
        m[i * dim + clock] = kNoBound;
    }
}

void UnpackedRegion::intersect(const UnpackedRegion& other) {
    assert(other.dim == dim);
    const int32_t* b = other.bounds();
    for (int i = 0, e = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j, ++e)
            if (!tightenRaw(i, j, b[e])) goto done;
done:
    close();
}

void UnpackedRegion::makeInitial() {
    int32_t* m = bounds();
    for (int e = 0, n = dim * dim; e < n; ++e) m[e] = kLessEqualZero;
    int tau = ClockInfo::getTauIndex();
    if (tau > 0 && tau < dim)
        for (int j = 0; j < dim; ++j)
            if (j != tau) m[tau * dim + j] = kNoBound;
    clearTouched();
}

// Lower bounds are extrapolated too: a clock's lower bound above its maximum would
// otherwise grow with every round of a cycle that lets time pass without resetting it,
// and the zones of such a cycle would never repeat. A clock compared with no constant
// keeps only x >= 0.
void UnpackedRegion::extrapolateMaxBounds(const int32_t* maxConstants) {
    close();
    if (dim < 2) return;
    int32_t* m = bounds();
    bool changed = extrapolateLowerBounds<false>(m, dim, maxConstants);
    changed |= extrapolateRows<false>(m, dim, maxConstants);
    if (changed) closeAll();
}

void UnpackedRegion::extrapolateActive(const int32_t* maxConstants) {
    close();
    int32_t* m = bounds();
    // Lower bounds first: the inactive columns below copy upper bounds, not these.
    bool changed = extrapolateLowerBounds<true>(m, dim, maxConstants);
    changed |= extrapolateRows<true>(m, dim, maxConstants);
    if (changed) closeAll();
}

void UnpackedRegion::minimalGraph(MinimalGraph& graph) const {
    assert(!isTouched() && !isEmpty());
    const int32_t* m = bounds();
    graph.prepare(dim);
    uint8_t* keep = graph.keep;
    const std::size_t n = std::size_t(dim) * dim;
    thread_local std::vector<int64_t> wide;
    if (wide.size() < n) wide.resize(n);
    widen(wide.data());
    // A clamped matrix implies bounds it cannot hold (x - y = 2^29 and y <= 2^29 give
    // x <= 2^30, stored as no bound): its minimal set is that of its closed form, which
    // keeps a member's bound of a zero-cycle class wherever the representative's is beyond
    // the range. The bounds kept are then the matrix's own.
    if (OutOfRangeBounds::clamped) dbm_close_wide(wide.data(), dim);
    int scratch[4 * (ClockInfo::kMaxClocks + 1)];
    dbm_minimal_wide(wide.data(), dim, keep, scratch);

    // x_j >= 0 holds in every zone: it need not be stored.
    for (int j = 1; j < dim; ++j)
        if (keep[j] && m[j] > 0) keep[j] = 0;
    int kept = 0;
    for (std::size_t e = 0; e < n; ++e) kept += keep[e];

    graph.kept = kept;
    graph.dim = dim;
    graph.bounds = m;
}

void UnpackedRegion::printRaw(std::ostream& out) const {
    const int32_t* m = bounds();
    for (int i = 0; i < dim; ++i) {
        for (int j = 0; j < dim; ++j) {
            if (j) out << " ";
            out << m[i * dim + j];
        }
        out << "\n";
    }
}

namespace {
void printBound(std::ostream& out, int32_t raw, bool lower) {
    if (raw == kNoBound) {
        out << "inf";
        return;
    }
    out << (lower ? -rawConstant(raw) : rawConstant(raw));
}
}  // namespace

void UnpackedRegion::printIntervals(std::ostream& out) const {
    const int32_t* m = bounds();
    const char* separator = "";
    for (int i = 1; i < dim; ++i) {
        out << separator << clockName(i) << (rawIsStrict(m[i]) && m[i] != kNoBound ? ">" : ">=");
        printBound(out, m[i], true);
        int32_t upper = m[i * dim];
        out << "," << clockName(i) << (rawIsStrict(upper) && upper != kNoBound ? "<" : "<=");
        printBound(out, upper, false);
        separator = ",";
    }
    for (int j = 1; j < dim; ++j) {
        for (int k = j + 1; k < dim; ++k) {
            int32_t jk = m[j * dim + k], kj = m[k * dim + j];
            out << separator << clockName(j) << "-" << clockName(k) << (rawIsStrict(jk) && jk != kNoBound ? "<" : "<=");
            printBound(out, jk, false);
            out << "," << clockName(k) << "-" << clockName(j) << (rawIsStrict(kj) && kj != kNoBound ? "<" : "<=");
            printBound(out, kj, false);
            separator = ",";
        }
    }
}

_dbm_* UnpackedRegion::asDBM(_dbm_* record) const {
    assert(dbm_dimension(record) == dim);
    const int32_t* m = bounds();
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j) {
            int32_t raw = m[i * dim + j];
            dbm_put_raw(record, i, j, raw == kNoBound ? DBM_INFINITY : raw);
        }
    OutOfRangeBounds::markRecord(record);
    return record;
}

void UnpackedRegion::fromDBM(const _dbm_* record) {
    assert(dbm_dimension(record) == dim);
    int32_t* m = bounds();
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j) {
            int32_t raw = dbm_get_raw(record, i, j);
            if (raw == DBM_INFINITY) {
                raw = kNoBound;
            } else {
                // Closures keep records within the range: one beyond it was built otherwise.
                raw = saturatedBound(raw);
            }
            m[i * dim + j] = raw;
        }
    touchAll();
}

cdd UnpackedRegion::asCDD() const {
    DbmScratch record(dim);
    dbm_init(record.get());
    asDBM(record.get());
    // Every bound of a zone lies within the range, so the diagram holds the zone exactly.
    return cdd(DiagramError::check(cdd_from_dbm(record.get())));
}
