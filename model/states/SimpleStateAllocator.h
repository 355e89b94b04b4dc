#ifndef OSTREL_MODEL_STATES_SIMPLE_STATE_ALLOCATOR_H
#define OSTREL_MODEL_STATES_SIMPLE_STATE_ALLOCATOR_H

#include <cstddef>

#include "model/states/Allocator.h"

// Every allocate is a new heap block of the configured size, every deallocate releases one
// (null allowed). The size is set after construction. Not used by the server.
class SimpleStateAllocator : public Allocator {
public:
    SimpleStateAllocator() = default;

    void setObjectSize(std::size_t bytes) { objectSize = bytes; }
    std::size_t getObjectSize() const { return objectSize; }

    void* allocate() override;
    void deallocate(void* block) override;

private:
    std::size_t objectSize = 0;
};

#endif
