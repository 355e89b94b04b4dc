#ifndef OSTREL_MODEL_ZONES_SCRATCH_ZONE_H
#define OSTREL_MODEL_ZONES_SCRATCH_ZONE_H

#include <cstddef>
#include <memory>
#include <new>

#include "model/zones/UnpackedRegion.h"

// A temporary unpacked zone that lives on the stack for up to 32 clocks and on the heap
// beyond, for operations that need one for a moment (comparing a packed zone exactly).
class ScratchZone {
public:
    ScratchZone(int dimension, bool init) {
        std::size_t bytes = UnpackedRegion::byteSize(dimension);
        void* memory = buffer;
        if (bytes > sizeof buffer) {
            heap.reset(new std::max_align_t[bytes / sizeof(std::max_align_t) + 1]);
            memory = heap.get();
        }
        zone = UnpackedRegion::createAt(dimension, init, memory);
    }
    ScratchZone(const ScratchZone&) = delete;
    ScratchZone& operator=(const ScratchZone&) = delete;
    ~ScratchZone() { zone->~UnpackedRegion(); }

    UnpackedRegion* get() const { return zone; }
    UnpackedRegion* operator->() const { return zone; }

private:
    static constexpr int kInlineDimension = 32;
    alignas(std::max_align_t) unsigned char buffer[sizeof(UnpackedRegion) + 4 * (kInlineDimension * kInlineDimension + 1) + 16];
    std::unique_ptr<std::max_align_t[]> heap;
    UnpackedRegion* zone;
};

#endif
