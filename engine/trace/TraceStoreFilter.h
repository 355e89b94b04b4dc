#ifndef OSTREL_ENGINE_TRACE_TRACESTOREFILTER_H
#define OSTREL_ENGINE_TRACE_TRACESTOREFILTER_H

#include "engine/pipeline/AbstractFilter.h"
#include "engine/stages/Successor.h"
#include "engine/trace/TraceStore.h"
#include "model/base/Ref.h"

// Records each successor in the trace store, as a child of the record of the state it came
// from, and gives the state the new record's index.
class TraceStoreFilter : public AbstractFilter<Successor, Successor> {
public:
    using Connectable::setProperty;
    // "traceStore".
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    static TraceStoreFilter* create() { return new TraceStoreFilter(); }

private:
    Ref<TraceStore> traceStore;
};

#endif
