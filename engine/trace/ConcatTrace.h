#ifndef OSTREL_ENGINE_TRACE_CONCATTRACE_H
#define OSTREL_ENGINE_TRACE_CONCATTRACE_H

#include "engine/trace/Trace.h"
#include "model/base/Ref.h"

// The steps of a first trace followed by those of a second. Both should have steps:
// concatTraces leaves an empty one out.
class ConcatTrace : public Trace {
public:
    ConcatTrace(Ref<Trace> first, Ref<Trace> second);

    void reset() override;
    void next() override;
    int length() override;
    Transition const* const* current() override;
    bool atEnd() override;

private:
    Ref<Trace> first;
    Ref<Trace> second;
    Ref<Trace> inProgress;
};

// The second when the first has no step, the first when the second has none, otherwise
// a ConcatTrace of both.
Ref<Trace> concatTraces(Ref<Trace> first, Ref<Trace> second);

#endif
