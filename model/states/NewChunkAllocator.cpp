/*
 * Implements the pooled allocator. Chunks of whole aligned words are linked from first to last
 * through their first word, and blocks are carved in order from the newest chunk. Returned blocks
 * form an intrusive last-in, first-out list that allocate reads before carving. Under the
 * sanitizer, a block stays poisoned while it is free or uncarved.
 */
#include "model/states/NewChunkAllocator.h"

#include <new>

#include "model/states/GlobalState.h"
#include "model/states/PoisonMemory.h"

// Compact states are placed straight into these blocks.
static_assert(NewChunkAllocator::kAlignment >= GlobalState::kAlignment);
// The free-list link is written into a block's first bytes.
static_assert(NewChunkAllocator::kAlignment >= alignof(void*));

namespace {

// Chunks stop doubling once their capacity passes this size.
constexpr std::size_t kDoublingLimitBytes = std::size_t{0xfffff} * 4;

}  // namespace

Ref<NewChunkAllocator> NewChunkAllocator::create(std::size_t objectSize) {
    return Ref<NewChunkAllocator>(new NewChunkAllocator(objectSize));
}

NewChunkAllocator::NewChunkAllocator(std::size_t objectSize)
    // A block must at least hold the free-list link.
    : objectWords(objectSize == 0 ? 1 : (objectSize + sizeof(Word) - 1) / sizeof(Word)),
      capacityWords(32 * objectWords) {}

NewChunkAllocator::~NewChunkAllocator() {
    for (Chunk* c = first; c;) {
        Chunk* next = c->next;
        // Poisoned parts may remain; the sanitizer accepts freeing them.
        delete[] reinterpret_cast<Word*>(c);
        c = next;
    }
}

void NewChunkAllocator::addChunk() {
    // The first chunk keeps the initial capacity; later chunks double until the limit is passed.
    if (first && capacityWords * sizeof(Word) <= kDoublingLimitBytes) capacityWords *= 2;
    Word* words = new Word[capacityWords + 1];
    Chunk* chunk = reinterpret_cast<Chunk*>(words);
    chunk->next = nullptr;
    if (last) {
        last->next = chunk;
    } else {
        first = chunk;
    }
    last = chunk;
    nextFree = words + 1;
    end = nextFree + capacityWords;
    // Space left over in an earlier chunk stays poisoned and unused.
    poisonMemory(nextFree, capacityWords * sizeof(Word));
}

void* NewChunkAllocator::allocate() {
    std::size_t bytes = objectWords * sizeof(Word);
    if (freeList) {
        void* block = freeList;
        // Unpoisoned first, so reading the link below is not reported.
        unpoisonMemory(block, bytes);
        freeList = *static_cast<void**>(block);
        return block;
    }
    if (!last || static_cast<std::size_t>(end - nextFree) < objectWords) addChunk();
    Word* block = nextFree;
    nextFree += objectWords;
    unpoisonMemory(block, bytes);
    return block;
}

void NewChunkAllocator::deallocate(void* block) {
    if (!block) return;
    *static_cast<void**>(block) = freeList;
    freeList = block;
    // Poisoned only after the link is written, since a later write would be reported.
    poisonMemory(block, objectWords * sizeof(Word));
}
