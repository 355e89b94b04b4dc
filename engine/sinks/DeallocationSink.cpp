/*
 * Terminal stage that hands every received state to the allocator set by property.
 */
#include "engine/sinks/DeallocationSink.h"

#include <cstring>

void DeallocationSink::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "allocator") == 0) allocator = value.get<Allocator>();
}

bool DeallocationSink::put(GlobalState* state) {
    allocator->deallocate(state);
    return true;
}
