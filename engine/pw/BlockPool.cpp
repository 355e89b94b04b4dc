/*
 * Hands out fixed-size blocks carved from chunks that double from 32 blocks until about 4 MiB.
 */
#include "engine/pw/BlockPool.h"

namespace {

constexpr size_t kFirstChunkBlocks = 32;
// Chunks double until they reach this size, then stay there.
constexpr size_t kLargestChunkBytes = size_t(4) << 20;

}  // namespace

BlockPool::BlockPool(size_t bytes) {
    size_t align = sizeof(void*);
    if (bytes < align) bytes = align;
    // Rounded up to whole pointers, for example 12 bytes becomes 16 with 8-byte pointers.
    blockBytes = (bytes + align - 1) / align * align;
}

void BlockPool::clear() {
    chunks.clear();
    chunkBlocks = 0;
    next = end = nullptr;
    freeList = nullptr;
}

void BlockPool::grow() {
    if (chunkBlocks == 0) chunkBlocks = kFirstChunkBlocks;
    else if (chunkBlocks * blockBytes < kLargestChunkBytes) chunkBlocks *= 2;
    size_t bytes = chunkBlocks * blockBytes;
    chunks.emplace_back(new char[bytes]);
    next = chunks.back().get();
    end = next + bytes;
}
