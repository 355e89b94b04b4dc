/*
 * Forwards a successor whose state survives System::delayWithinInvariants; otherwise frees the
 * state and answers false without touching the output.
 */
#include "engine/stages/DelayFilter.h"

#include <cstring>

#include "model/states/GlobalState.h"

void DelayFilter::setProperty(const char* name, const PropertyValue& value) {
    // Other property names are ignored.
    if (std::strcmp(name, "system") == 0)
        system = value.get<System>();
    else if (std::strcmp(name, "allocator") == 0)
        allocator = value.get<Allocator>();
}

bool DelayFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    if (system->delayWithinInvariants(state)) return output->put(successor);
    allocator->deallocate(state);
    return false;
}
