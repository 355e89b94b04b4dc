/*
 * Tests fixed-size block allocators by inspecting the addresses that allocate returns.
 * NewChunkAllocator rounds the object size up for alignment, carves chunks whose block counts
 * double from 32, and hands returned blocks out again last in, first out. runLengths groups
 * consecutive addresses so that chunk boundaries show up as breaks between runs. The remaining
 * tests cover ChunkAllocator's 1 MiB chunks, SingleStateAllocator's single buffer and
 * SimpleStateAllocator's separate blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "model/states/ChunkAllocator.h"
#include "model/states/NewChunkAllocator.h"
#include "model/states/SimpleStateAllocator.h"
#include "model/states/SingleStateAllocator.h"

namespace {

// Splits a run of allocations into the runs of consecutive blocks.
std::vector<int> runLengths(const std::vector<char*>& blocks, std::size_t size) {
    // The first block always opens a run, so even an empty input yields {1}.
    std::vector<int> runs{1};
    for (std::size_t k = 1; k < blocks.size(); ++k) {
        // A block continues the run only if it starts exactly size bytes after the previous one; a
        // block anywhere else starts a new run.
        if (blocks[k] == blocks[k - 1] + size) {
            ++runs.back();
        } else {
            runs.push_back(1);
        }
    }
    return runs;
}

TEST(NewChunkAllocatorTest, ChunksDoubleFromThirtyTwoBlocks) {
    Ref<NewChunkAllocator> a = NewChunkAllocator::create(20);
    std::size_t size = a->getObjectSize();
    // The requested 20 bytes are rounded up to 24.
    EXPECT_EQ(size, 24u);
    std::vector<char*> blocks;
    // 32 + 64 + 128 + 1 = 225 allocations fill three chunks and put one block in a fourth, so four
    // runs are expected.
    for (int k = 0; k < 32 + 64 + 128 + 1; ++k) {
        char* b = static_cast<char*>(a->allocate());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % NewChunkAllocator::kAlignment, 0u);
        std::memset(b, k & 0xff, size);  // every byte of every block is usable
        blocks.push_back(b);
    }
    std::vector<int> runs = runLengths(blocks, size);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0], 32);
    EXPECT_EQ(runs[1], 64);
    EXPECT_EQ(runs[2], 128);
    // Blocks never overlap.
    for (std::size_t k = 0; k < blocks.size(); ++k) EXPECT_EQ(blocks[k][size - 1], char(k & 0xff));
}

TEST(NewChunkAllocatorTest, ReusesReturnedBlocksLastInFirstOut) {
    Ref<NewChunkAllocator> a = NewChunkAllocator::create(40);
    void* b1 = a->allocate();
    void* b2 = a->allocate();
    void* b3 = a->allocate();
    a->deallocate(b1);
    a->deallocate(b3);
    // b3 was returned last, so it comes back first, and b1 follows.
    EXPECT_EQ(a->allocate(), b3);
    EXPECT_EQ(a->allocate(), b1);
    void* fresh = a->allocate();
    EXPECT_NE(fresh, b1);
    EXPECT_NE(fresh, b2);
    EXPECT_NE(fresh, b3);
    a->deallocate(nullptr);
    // Deallocating null adds nothing to the free list, so the next block is carved directly after
    // fresh.
    EXPECT_EQ(a->allocate(), static_cast<char*>(fresh) + a->getObjectSize());
}

TEST(NewChunkAllocatorTest, ManyCyclesStayWithinTheirChunks) {
    // Allocation and release in waves: live blocks never share memory.
    Ref<NewChunkAllocator> a = NewChunkAllocator::create(12);
    std::vector<void*> live;
    std::set<void*> seen;
    // Each wave carves only the blocks that the free list cannot supply: 100 in the first wave,
    // then 30 in each of the other 19, for 670 in all.
    for (int wave = 0; wave < 20; ++wave) {
        for (int k = 0; k < 100; ++k) {
            void* b = a->allocate();
            std::memset(b, 0x3c, a->getObjectSize());
            live.push_back(b);
            seen.insert(b);
        }
        for (int k = 0; k < 70; ++k) {
            a->deallocate(live.back());
            live.pop_back();
        }
    }
    std::set<void*> distinct(live.begin(), live.end());
    EXPECT_EQ(distinct.size(), live.size());
    // Returned blocks were reused: far fewer blocks were carved than allocated.
    EXPECT_LT(seen.size(), 20u * 100u / 2);
}

TEST(NewChunkAllocatorTest, ZeroSizeStillHandsOutBlocks) {
    // A zero object size must still yield usable, reusable blocks.
    Ref<NewChunkAllocator> a = NewChunkAllocator::create(0);
    void* b = a->allocate();
    EXPECT_NE(b, nullptr);
    a->deallocate(b);
    EXPECT_EQ(a->allocate(), b);
}

#ifdef OSTREL_SANITIZE
// This test is built only with OSTREL_SANITIZE; writing to a deallocated block must trigger the
// sanitizer's use-after-poison report.
TEST(NewChunkAllocatorDeathTest, UseAfterDeallocateIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Ref<NewChunkAllocator> a = NewChunkAllocator::create(32);
            int* b = static_cast<int*>(a->allocate());
            a->deallocate(b);
            b[3] = 1;
        },
        "use-after-poison");
}
#endif

TEST(ChunkAllocatorTest, CarvesAndReuses) {
    ChunkAllocator* a = new ChunkAllocator(100);
    Ref<Allocator> handle(a);
    // 100 is rounded up to 104.
    EXPECT_EQ(a->getObjectSize(), 104u);
    std::vector<char*> blocks;
    // More than the first chunk of 1 MiB holds.
    for (int k = 0; k < 12000; ++k) {
        char* b = static_cast<char*>(a->allocate());
        std::memset(b, 1, 104);
        blocks.push_back(b);
    }
    std::vector<int> runs = runLengths(blocks, 104);
    EXPECT_EQ(runs.size(), 2u);
    // A chunk keeps one pointer's worth of its 1 MiB, so with 8-byte pointers it holds (1048576 -
    // 8) / 104 = 10082 blocks; the other 1918 go to a second chunk.
    EXPECT_EQ(runs[0], int((std::size_t{1} << 20) - sizeof(void*)) / 104);
    a->deallocate(blocks[5]);
    a->deallocate(blocks[9]);
    // Freed blocks come back last in, first out, as with NewChunkAllocator.
    EXPECT_EQ(a->allocate(), blocks[9]);
    EXPECT_EQ(a->allocate(), blocks[5]);
}

TEST(SingleStateAllocatorTest, AlwaysTheSameBuffer) {
    Ref<Allocator> a(new SingleStateAllocator(64));
    void* b = a->allocate();
    std::memset(b, 0, 64);
    a->deallocate(b);
    // Every allocate returns the same buffer, whether or not it was deallocated.
    EXPECT_EQ(a->allocate(), b);
    EXPECT_EQ(a->allocate(), b);
}

TEST(SimpleStateAllocatorTest, FreshBlocks) {
    SimpleStateAllocator* s = new SimpleStateAllocator;
    Ref<Allocator> a(s);
    // The size must be set before the first allocate.
    s->setObjectSize(48);
    void* b1 = a->allocate();
    void* b2 = a->allocate();
    EXPECT_NE(b1, b2);
    std::memset(b1, 0, 48);
    a->deallocate(b1);
    a->deallocate(b2);
    // Null is accepted both by deallocate and by deleteAllocator.
    a->deallocate(nullptr);
    deleteAllocator(nullptr);
    deleteAllocator(new SimpleStateAllocator);
}

}  // namespace
