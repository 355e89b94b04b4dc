#ifndef OSTREL_MODEL_STATES_CHUNK_ALLOCATOR_H
#define OSTREL_MODEL_STATES_CHUNK_ALLOCATOR_H

#include <cstddef>

#include "model/states/Allocator.h"

// Blocks carved from chunks of the system allocator: 1 MiB first, then 2^k bytes with k from
// 20 growing by one per chunk up to 24. Returned blocks are reused through a free list. A
// failed chunk allocation throws RuntimeError "Out of memory". Not used by the server.
class ChunkAllocator : public Allocator {
public:
    explicit ChunkAllocator(std::size_t objectSize);
    ChunkAllocator(const ChunkAllocator&) = delete;
    ChunkAllocator& operator=(const ChunkAllocator&) = delete;
    ~ChunkAllocator() override;

    void* allocate() override;
    void deallocate(void* block) override;

    std::size_t getObjectSize() const { return objectSize; }

private:
    void addChunk(std::size_t bytes);

    std::size_t objectSize;
    int nextShift = 20;
    void* chunks = nullptr;  // the first pointer of a chunk links to the next
    char* nextFree = nullptr;
    char* end = nullptr;
    void* freeList = nullptr;
};

#endif
