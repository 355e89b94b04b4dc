#ifndef OSTREL_ENGINE_TRACE_NULLTRACESTORE_H
#define OSTREL_ENGINE_TRACE_NULLTRACESTORE_H

#include "engine/trace/TraceStore.h"

// Stores nothing: used when no trace is asked for.
class NullTraceStore : public TraceStore {
public:
    int add(Transition const* const* transitions, int parent) override;
    Ref<Trace> createTrace(int to) override;
    Ref<Trace> createTrace(int from, int to) override;
};

#endif
