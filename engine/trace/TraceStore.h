#ifndef OSTREL_ENGINE_TRACE_TRACESTORE_H
#define OSTREL_ENGINE_TRACE_TRACESTORE_H

#include "engine/trace/Trace.h"
#include "model/base/Object.h"
#include "model/base/Ref.h"

class Transition;

// Records, for every state a search produces, the step that reached it from its parent
// record, so that traces can be rebuilt by record index afterwards.
class TraceStore : public Object {
public:
    // Records a step from record parent (-1 for the root) by the null-terminated list of
    // transitions, or by nothing when the list is null (the root). Returns its index.
    virtual int add(Transition const* const* transitions, int parent) = 0;
    // The trace from the root to record to.
    virtual Ref<Trace> createTrace(int to) = 0;
    // The trace from record from to record to.
    virtual Ref<Trace> createTrace(int from, int to) = 0;
};

#endif
