/*
 * Hands out one fresh heap block per call, aligned to GlobalState::kAlignment and sized by
 * setObjectSize; a size of zero asks for one byte.
 */
#include "model/states/SimpleStateAllocator.h"

#include <new>

#include "model/states/GlobalState.h"

void* SimpleStateAllocator::allocate() {
    return ::operator new(objectSize == 0 ? 1 : objectSize,
                          std::align_val_t(GlobalState::kAlignment));
}

void SimpleStateAllocator::deallocate(void* block) {
    if (block) ::operator delete(block, std::align_val_t(GlobalState::kAlignment));
}
