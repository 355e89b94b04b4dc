#ifndef OSTREL_ENGINE_TRACE_TRACE_H
#define OSTREL_ENGINE_TRACE_TRACE_H

#include "model/base/Object.h"

class Transition;

// A cursor over the steps of a diagnostic trace; each step is the null-terminated list
// of transitions taken together.
class Trace : public Object {
public:
    virtual void reset() = 0;
    virtual void next() = 0;
    virtual int length() = 0;
    // The current step's transitions. The list may live in a trace store: do not keep it
    // across a further add to that store.
    virtual Transition const* const* current() = 0;
    virtual bool atEnd() = 0;
};

#endif
