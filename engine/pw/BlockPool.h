#ifndef OSTREL_ENGINE_PW_BLOCKPOOL_H
#define OSTREL_ENGINE_PW_BLOCKPOOL_H

#include <cstddef>
#include <memory>
#include <vector>

// Fixed-size blocks carved from growing chunks, with a free list through the first word
// of returned blocks (last returned, first reused). Blocks are aligned to pointer size.
// Everything is released at once when the pool is cleared or destroyed, which is how the
// passed/waiting list drops every stored state together.
class BlockPool {
public:
    explicit BlockPool(size_t blockBytes);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* allocate() {
        if (freeList) {
            void* block = freeList;
            freeList = *static_cast<void**>(block);
            return block;
        }
        if (next == end) grow();
        void* block = next;
        next += blockBytes;
        return block;
    }

    void deallocate(void* block) {
        *static_cast<void**>(block) = freeList;
        freeList = block;
    }

    // Forgets every block.
    void clear();

    size_t getBlockBytes() const { return blockBytes; }

private:
    void grow();

    size_t blockBytes;
    size_t chunkBlocks = 0;
    std::vector<std::unique_ptr<char[]>> chunks;
    char* next = nullptr;
    char* end = nullptr;
    void* freeList = nullptr;
};

#endif
