/*
 * Threads each successor into the trace store, then forwards it.
 */
#include "engine/trace/TraceStoreFilter.h"

#include <cstring>

#include "model/states/GlobalState.h"

void TraceStoreFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "traceStore") == 0) traceStore = value.get<TraceStore>();
}

bool TraceStoreFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    // The state's recordIndex is read as the parent and then overwritten with the new record's
    // index.
    state->recordIndex = traceStore->add(successor->second, state->recordIndex);
    return output->put(successor);
}
