#ifndef OSTREL_TESTS_MODEL_STATES_COUNTING_ALLOCATOR_H
#define OSTREL_TESTS_MODEL_STATES_COUNTING_ALLOCATOR_H

#include <cstddef>

#include "model/base/Ref.h"
#include "model/states/Allocator.h"
#include "model/states/NewChunkAllocator.h"

// Counts the blocks in use, so a test sees whether every path gives its blocks back (a
// failed read, a stage that drops a state).
class CountingAllocator : public Allocator {
public:
    explicit CountingAllocator(std::size_t size) : inner(NewChunkAllocator::create(size)) {}
    void* allocate() override {
        ++live;
        return inner->allocate();
    }
    void deallocate(void* block) override {
        --live;
        inner->deallocate(block);
    }
    Ref<NewChunkAllocator> inner;
    int live = 0;
};

#endif
