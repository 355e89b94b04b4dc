/*
 * Hands out fixed-size blocks carved in order from malloc'd chunks, which form a list through each
 * chunk's first pointer. Returned blocks go onto an intrusive free list, and allocate drains that
 * list before carving. The destructor releases whole chunks only, so blocks are never freed one by
 * one.
 */
#include "model/states/ChunkAllocator.h"

#include <cstdlib>

#include "model/base/RuntimeError.h"

namespace {

constexpr std::size_t kLink = sizeof(void*);
constexpr int kFirstShift = 20;
constexpr int kLastShift = 24;

}  // namespace

// For example, 12 bytes round to 16 where pointers take 8 bytes, and 0 becomes 8.
ChunkAllocator::ChunkAllocator(std::size_t size)
    // Whole pointers, so that every block can hold the free-list link and stays aligned.
    : objectSize(size < kLink ? kLink : (size + kLink - 1) / kLink * kLink) {}

ChunkAllocator::~ChunkAllocator() {
    while (chunks) {
        void* next = *static_cast<void**>(chunks);
        std::free(chunks);
        chunks = next;
    }
}

void ChunkAllocator::addChunk(std::size_t bytes) {
    // An object larger than the requested chunk still gets room for one block after the link.
    if (bytes < kLink + objectSize) bytes = kLink + objectSize;
    void* chunk = std::malloc(bytes);
    if (!chunk) throw RuntimeError("Out of memory");
    *static_cast<void**>(chunk) = chunks;
    chunks = chunk;
    nextFree = static_cast<char*>(chunk) + kLink;
    end = static_cast<char*>(chunk) + bytes;
}

void* ChunkAllocator::allocate() {
    if (freeList) {
        void* block = freeList;
        freeList = *static_cast<void**>(block);
        return block;
    }
    // A tail too small for one block is left unused when the next chunk is added.
    if (static_cast<std::size_t>(end - nextFree) < objectSize) {
        // 1 MiB first, then 2^20, 2^21, ... up to 2^24 bytes.
        if (!chunks) {
            addChunk(std::size_t{1} << kFirstShift);
        } else {
            addChunk(std::size_t{1} << nextShift);
            if (nextShift < kLastShift) ++nextShift;
        }
    }
    void* block = nextFree;
    nextFree += objectSize;
    return block;
}

void ChunkAllocator::deallocate(void* block) {
    if (!block) return;
    *static_cast<void**>(block) = freeList;
    freeList = block;
}
