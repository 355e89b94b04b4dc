#ifndef OSTREL_ENGINE_TRACE_ONESTEPTRACE_H
#define OSTREL_ENGINE_TRACE_ONESTEPTRACE_H

#include "engine/trace/Trace.h"

// A trace of one step. The list belongs to the caller and must outlive the trace.
class OneStepTrace : public Trace {
public:
    explicit OneStepTrace(Transition const* const* transitions) : transitions(transitions) {}

    void reset() override { done = false; }
    void next() override { done = true; }
    int length() override { return 1; }
    Transition const* const* current() override { return done ? nullptr : transitions; }
    bool atEnd() override { return done; }

private:
    Transition const* const* transitions;
    bool done = false;
};

#endif
