#include "model/Allocator.h"

void deleteAllocator(Allocator* allocator) { delete allocator; }
