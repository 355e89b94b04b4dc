#ifndef OSTREL_MODEL_ZONES_UNPACKED_REGION_H
#define OSTREL_MODEL_ZONES_UNPACKED_REGION_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "model/zones/Region.h"

class MinimalGraph;

// The working form of a zone: a full difference-bound matrix of raw bounds, row-major
// (entry i*d + j bounds x_i - x_j), closed lazily. Operations that tighten mark the clocks
// they touch and close() runs the shortest-path closure with only those clocks as pivots;
// sp, wp, reset, freeClock and unconstrain keep a closed zone closed and mark nothing.
//
// The object is one block: this header, then the d*d bounds, then (d - 1)/32 + 1 touched
// words (clock k is bit k mod 32 of word k/32). Build it with create or createAt only;
// memory given to createAt must be aligned to alignof(UnpackedRegion) and hold
// byteSize(d) bytes.
class UnpackedRegion : public Region {
public:
    // Bounds filled when init is set: every clock >= 0 and nothing else (the reference
    // clock's row and the diagonal <= 0, the rest no bound). Otherwise they are undefined
    // for the caller to fill. The touched words are always cleared.
    UnpackedRegion(int dimension, bool init);
    UnpackedRegion(const UnpackedRegion&) = delete;
    UnpackedRegion& operator=(const UnpackedRegion& other) {
        other.copyTo(this);
        return *this;
    }

    // Size of the whole block, rounded up to the object's alignment, so that blocks can
    // be placed one after another.
    static std::size_t byteSize(int dimension);
    // The same in 32-bit words.
    static int wordCount(int dimension);
    static int touchedWordCount(int dimension) { return (dimension - 1) / 32 + 1; }
    static UnpackedRegion* create(int dimension, bool init);
    static UnpackedRegion* createAt(int dimension, bool init, void* memory);

    // Region operations.
    Zone::Relation relation(const Region& other) const override;
    UnpackedRegion* copy() const override;
    UnpackedRegion* unpack() const override;
    PackedRegion* pack() const override;
    void copyTo(UnpackedRegion* target) const override;
    // Finite bounds as "x<=3, x-y<2, y>1".
    void print(std::ostream& out) const override;
    // Finite bounds as " and x<=3 and x<y+2".
    void printAsFormula(std::ostream& out) const override;
    bool isPacked() const override { return false; }
    bool isUnbounded() const override;
    int getDimension() const override { return dim; }
    // Some diagonal entry below <= 0. Does not close.
    bool isEmpty() const override;
    void convexHull(UnpackedRegion* other) override;
    bool tighten(int i, int j, int c, bool strict) override;
    // Stores a tighter bound and marks clocks i and j; false when the opposite bound
    // closes a negative cycle (the bound stays stored). Only that one cycle is checked.
    bool tightenRaw(int i, int j, int raw) override;
    void close() override;
    void sp() override;
    void wp() override;
    _dbm_* asDBM(_dbm_* record) const override;
    cdd asCDD() const override;
    Region& operator=(const Region& other) override;
    bool hasPoints(Zone::Constraint constraint) const override;

    // Raw access. set does no bookkeeping: mark the clocks (touch) when the zone must be
    // closed again.
    int32_t get(int i, int j) const { return bounds()[i * dim + j]; }
    void set(int i, int j, int32_t raw) { bounds()[i * dim + j] = raw; }
    int32_t* getBounds() { return bounds(); }
    const int32_t* getBounds() const { return bounds(); }
    void touch(int clock) { touched()[clock >> 5] |= 1u << (clock & 31); }
    void touchAll();
    // Whether some clock is marked (the zone may not be closed).
    bool isTouched() const;

    // x := v by two tightenings, then close; true when the zone stayed non-empty.
    bool setClock(int clock, int32_t value);
    // x := v on a closed zone; stays closed.
    void reset(int clock, int32_t value);
    // Removes every bound on x but x >= 0; stays closed.
    void freeClock(int clock);
    // Removes every bound on x, x >= 0 included.
    void unconstrain(int clock);
    // Tightens by every bound of other, then closes.
    void intersect(const UnpackedRegion& other);
    // Every clock 0, except that "#tau" is bounded only from below by the others.
    void makeInitial();
    // Extrapolation by maximal constants, one per clock, lower bounds included (a negative
    // maximum leaves only x >= 0).
    void extrapolateMaxBounds(const int32_t* maxConstants);
    // Extrapolation by active clocks; kInactiveClock marks a clock that is not active.
    // Order sensitive: an inactive column copies the row's upper bound as it stands at
    // that point of the walk.
    void extrapolateActive(const int32_t* maxConstants);
    static constexpr int32_t kInactiveClock = int32_t(0xc0000001);

    // Shortest-path closure with the marked clocks as pivots; clears the marks. Returns
    // whether a sum left the range (the closure must then be redone exactly).
    bool closeTouched();
    // Shortest-path closure with every clock as pivot; clears the marks.
    void closeAll();
    // Shortest-path closure in 64 bits with every clock as pivot, then bounds beyond the
    // range clamped and noted (OutOfRangeBounds); clears the marks.
    void closeExactly();
    // What closeExactly would clamp in this closed zone (DBM_CLAMPED_ bits, 0 for an empty
    // one): for a scope that takes in a zone of another.
    int clampedBits() const;

    // Fills graph with the minimal constraint set of this closed, non-empty zone. The
    // graph points into this zone's bounds.
    void minimalGraph(MinimalGraph& graph) const;

    // Copies every bound of a record of the same dimension (0x7fffffff becomes no bound)
    // and marks every clock; does not close.
    void fromDBM(const _dbm_* record);

    // Debug printers: the raw matrix row by row; and each clock's interval followed by
    // both bounds of every clock pair.
    void printRaw(std::ostream& out) const;
    void printIntervals(std::ostream& out) const;

private:
    int32_t* bounds() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* bounds() const { return reinterpret_cast<const int32_t*>(this + 1); }
    uint32_t* touched() { return reinterpret_cast<uint32_t*>(bounds() + dim * dim); }
    const uint32_t* touched() const {
        return reinterpret_cast<const uint32_t*>(bounds() + dim * dim);
    }
    void clearTouched();
    // The bounds in 64 bits, DBM_WIDE_INFINITY for no bound (dim * dim entries).
    void widen(int64_t* w) const;

    int32_t dim;
};

#endif
