#ifndef OSTREL_ENGINE_TRACESTOREFILTER_H
#define OSTREL_ENGINE_TRACESTOREFILTER_H

#include "engine/Successor.h"
#include "engine/TraceStore.h"
#include "engine/pw/AbstractFilter.h"
#include "model/Ref.h"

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
