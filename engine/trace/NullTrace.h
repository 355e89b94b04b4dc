#ifndef OSTREL_ENGINE_TRACE_NULLTRACE_H
#define OSTREL_ENGINE_TRACE_NULLTRACE_H

#include "engine/trace/Trace.h"

// The trace without steps; its current list is empty.
class NullTrace : public Trace {
public:
    void reset() override {}
    void next() override {}
    int length() override { return 0; }
    Transition const* const* current() override { return &none; }
    bool atEnd() override { return true; }

private:
    Transition const* none = nullptr;
};

#endif
