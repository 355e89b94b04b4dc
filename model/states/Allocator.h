#ifndef OSTREL_MODEL_STATES_ALLOCATOR_H
#define OSTREL_MODEL_STATES_ALLOCATOR_H

#include "model/base/Object.h"

// Hands out blocks of one fixed size (compact states). A block goes back to the allocator it
// came from; destroying an allocator invalidates every block it handed out.
class Allocator : public Object {
public:
    virtual void* allocate() = 0;
    virtual void deallocate(void* block) = 0;
};

// Deletes an allocator that no handle holds; null allowed.
void deleteAllocator(Allocator* allocator);

#endif
