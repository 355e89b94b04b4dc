#ifndef OSTREL_MODEL_ZONES_MINIMAL_GRAPH_H
#define OSTREL_MODEL_ZONES_MINIMAL_GRAPH_H

#include <cstdint>
#include <cstring>
#include <memory>

// The minimal constraint set of a closed, non-empty zone, filled by
// UnpackedRegion::minimalGraph. It points into the source zone's bound matrix (row-major,
// not copied), so the zone must outlive every use of the record. Meant to live on the
// stack: zones of up to 32 clocks need no heap memory.
class MinimalGraph {
public:
    MinimalGraph() = default;
    MinimalGraph(const MinimalGraph&) = delete;
    MinimalGraph& operator=(const MinimalGraph&) = delete;

    int getDimension() const { return dim; }
    // Number of kept bounds.
    int getKept() const { return kept; }
    // Row-major raw bounds of the source zone.
    const int32_t* getBounds() const { return bounds; }
    // Whether entry i*d + j (the bound on x_i - x_j) is kept.
    bool isKept(int entry) const { return keep[entry] != 0; }
    bool isKept(int i, int j) const { return keep[i * dim + j] != 0; }
    int32_t getBound(int i, int j) const { return bounds[i * dim + j]; }

private:
    friend class UnpackedRegion;

    // Readies d*d cleared keep bytes.
    void prepare(int d) {
        std::size_t n = std::size_t(d) * std::size_t(d);
        if (n <= sizeof inlineKeep) {
            keep = inlineKeep;
        } else {
            heapKeep.reset(new uint8_t[n]);
            keep = heapKeep.get();
        }
        std::memset(keep, 0, n);
        kept = 0;
    }

    int32_t dim = 0;
    int32_t kept = 0;
    const int32_t* bounds = nullptr;
    uint8_t* keep = nullptr;
    uint8_t inlineKeep[32 * 32];
    std::unique_ptr<uint8_t[]> heapKeep;
};

#endif
