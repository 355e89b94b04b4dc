#ifndef OSTREL_MODEL_STATES_NEW_CHUNK_ALLOCATOR_H
#define OSTREL_MODEL_STATES_NEW_CHUNK_ALLOCATOR_H

#include <cstddef>
#include <cstdint>

#include "model/base/Ref.h"
#include "model/states/Allocator.h"

// The state allocator used throughout: blocks are carved from chunks that double in size
// (32 blocks first), and returned blocks are reused last in, first out before new ones are
// carved. Blocks are aligned to kAlignment. Running out of memory throws std::bad_alloc.
//
// Under the sanitizer build, returned blocks and the uncarved rest of a chunk are poisoned,
// so a use after deallocate is reported.
class NewChunkAllocator : public Allocator {
public:
    static constexpr std::size_t kAlignment = 8;

    static Ref<NewChunkAllocator> create(std::size_t objectSize);
    explicit NewChunkAllocator(std::size_t objectSize);
    NewChunkAllocator(const NewChunkAllocator&) = delete;
    NewChunkAllocator& operator=(const NewChunkAllocator&) = delete;
    ~NewChunkAllocator() override;

    void* allocate() override;
    void deallocate(void* block) override;

    // The block size: the object size rounded up to whole words of kAlignment bytes.
    std::size_t getObjectSize() const { return objectWords * sizeof(Word); }

private:
    struct alignas(kAlignment) Word {
        unsigned char bytes[kAlignment];
    };
    // The first word of a chunk links to the next chunk.
    struct Chunk {
        Chunk* next;
    };

    void addChunk();

    std::size_t objectWords;
    std::size_t capacityWords;  // of the last chunk, without its link word
    Chunk* first = nullptr;
    Chunk* last = nullptr;
    Word* nextFree = nullptr;
    Word* end = nullptr;
    void* freeList = nullptr;  // a returned block's first bytes hold the link
};

#endif
