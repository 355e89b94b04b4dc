#ifndef OSTREL_ENGINE_TRACESIMULATION_H
#define OSTREL_ENGINE_TRACESIMULATION_H

#include "engine/ResultSinks.h"
#include "engine/Successor.h"
#include "engine/Witness.h"
#include "engine/Trace.h"
#include "engine/pw/Filter.h"
#include "model/Allocator.h"
#include "model/Object.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

class GlobalState;

// Replays a trace from a symbolic state with the successor and delay stages of a search,
// so that each intermediate state can be read. The start state is copied and delayed; each
// step takes the trace's current transitions and delays again. A step that a guard or an
// invariant rejects ends the replay: getState is then null. Short-lived, for one command.
class TraceSimulation : public Object {
public:
    TraceSimulation(Ref<Trace> trace, Ref<System> system, Ref<Allocator> allocator,
                    GlobalState* start);
    ~TraceSimulation() override;
    TraceSimulation(const TraceSimulation&) = delete;
    TraceSimulation& operator=(const TraceSimulation&) = delete;

    // Takes the current step and returns its transitions.
    const Transition* const* step();
    bool atEnd();
    // The current state, a block of the allocator; null after a rejection.
    GlobalState* getState() const { return current; }

private:
    Ref<Trace> trace;
    Ref<Allocator> allocator;
    Ref<Filter<Successor, Successor>> successorStage;
    Ref<Filter<Successor, Successor>> delayStage;
    DummySink sink;
    GlobalState* current = nullptr;
};

#endif
