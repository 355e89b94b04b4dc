/*
 * Deletes an allocator with delete, which does nothing for null.
 */
#include "model/states/Allocator.h"

void deleteAllocator(Allocator* allocator) { delete allocator; }
