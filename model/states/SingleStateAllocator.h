#ifndef OSTREL_MODEL_STATES_SINGLE_STATE_ALLOCATOR_H
#define OSTREL_MODEL_STATES_SINGLE_STATE_ALLOCATOR_H

#include <cstddef>

#include "model/states/Allocator.h"

// One buffer, handed out by every allocate; deallocate does nothing. Not used by the server.
class SingleStateAllocator : public Allocator {
public:
    explicit SingleStateAllocator(std::size_t size);
    SingleStateAllocator(const SingleStateAllocator&) = delete;
    SingleStateAllocator& operator=(const SingleStateAllocator&) = delete;
    ~SingleStateAllocator() override;

    void* allocate() override { return buffer; }
    void deallocate(void*) override {}

private:
    void* buffer;
};

#endif
