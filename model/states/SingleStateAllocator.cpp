/*
 * Owns one aligned block, made in the constructor and released in the destructor; every allocation
 * returns that same block.
 */
#include "model/states/SingleStateAllocator.h"

#include <new>

#include "model/states/GlobalState.h"

SingleStateAllocator::SingleStateAllocator(std::size_t size)
    : buffer(::operator new(size == 0 ? 1 : size, std::align_val_t(GlobalState::kAlignment))) {}

SingleStateAllocator::~SingleStateAllocator() {
    ::operator delete(buffer, std::align_val_t(GlobalState::kAlignment));
}
