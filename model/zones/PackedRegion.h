#ifndef OSTREL_MODEL_ZONES_PACKED_REGION_H
#define OSTREL_MODEL_ZONES_PACKED_REGION_H

#include <cstddef>
#include <cstdint>

#include "model/zones/Region.h"

class MinimalGraph;

// A zone kept as its minimal constraint set: keep bits over the d*d matrix entries, then
// the kept raw bounds in increasing entry order. It supports only what stored states need
// (relation with an unpacked zone, unpacking, printing); the other operations throw Bug.
// A packed zone is never empty.
class PackedRegion : public Region {
public:
    // Block size for graph's kept bounds, rounded up to the object's alignment.
    static std::size_t byteSize(const MinimalGraph& graph);
    static PackedRegion* create(const MinimalGraph& graph);
    // Memory aligned to alignof(PackedRegion), of byteSize(graph) bytes.
    static PackedRegion* createAt(const MinimalGraph& graph, void* memory);

    // Whether relation may answer incomparable without unpacking (0) or must unpack and
    // answer exactly (1, the default). Process-wide.
    static int getExactRelation();
    static void setExactRelation(int exact);

    Zone::Relation relation(const Region& other) const override;
    PackedRegion* copy() const override;
    UnpackedRegion* unpack() const override;
    PackedRegion* pack() const override;
    void copyTo(UnpackedRegion* target) const override;
    // One term per kept bound, each followed by ", ".
    void print(std::ostream& out) const override;
    void printAsFormula(std::ostream& out) const override;
    bool isPacked() const override { return true; }
    bool isUnbounded() const override;
    int getDimension() const override { return dim; }
    bool isEmpty() const override { return false; }
    void convexHull(UnpackedRegion* other) override;
    bool tighten(int i, int j, int c, bool strict) override;
    bool tightenRaw(int i, int j, int raw) override;
    void close() override;
    void sp() override;
    void wp() override;
    _dbm_* asDBM(_dbm_* record) const override;
    cdd asCDD() const override;
    Region& operator=(const Region& other) override;
    bool hasPoints(Zone::Constraint constraint) const override;

    int getKept() const;
    // Calls f(i, j, raw) for every kept bound in entry (row-major) order.
    template <class F>
    void forEachBound(F f) const {
        const uint32_t* bits = keepBits();
        const int32_t* value = keptBounds();
        int entries = dim * dim;
        for (int e = 0; e < entries; ++e)
            if (bits[e >> 5] & (1u << (e & 31))) f(e / dim, e % dim, *value++);
    }

private:
    explicit PackedRegion(const MinimalGraph& graph);
    PackedRegion(const PackedRegion&) = delete;
    PackedRegion& operator=(const PackedRegion&) = delete;

    static int bitWordCount(int d) { return (d * d + 31) / 32; }
    const uint32_t* keepBits() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    uint32_t* keepBits() { return reinterpret_cast<uint32_t*>(this + 1); }
    const int32_t* keptBounds() const {
        return reinterpret_cast<const int32_t*>(keepBits() + bitWordCount(dim));
    }
    int32_t* keptBounds() { return reinterpret_cast<int32_t*>(keepBits() + bitWordCount(dim)); }

    int32_t dim;
};

#endif
