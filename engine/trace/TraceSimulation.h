#ifndef OSTREL_ENGINE_TRACE_TRACESIMULATION_H
#define OSTREL_ENGINE_TRACE_TRACESIMULATION_H

#include "engine/stages/NewTransitionFilter.h"
#include "engine/sinks/ResultSinks.h"
#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "engine/trace/Trace.h"
#include "engine/pipeline/Filter.h"
#include "model/states/Allocator.h"
#include "model/base/Object.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

class GlobalState;

// Replays a trace from a symbolic state with the successor and delay stages of a search,
// so that each intermediate state can be read. The start state is copied and delayed; each
// step takes the trace's current transitions and delays again. A step ends the replay when
// its transitions are not one move of the network in the current state (not a combination
// the transition stage would emit there: wrong source location, half a synchronisation,
// two edges of one process, a broadcast missing or adding a receiver, a committed
// location ignored, a false integer guard), or when a clock guard or an invariant rejects
// it: getState is then null. A step without transitions only lets time pass. Short-lived,
// for one command.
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
    // Looks for one list among the transition stage's output and frees every state.
    class MatchSink : public Sink<Successor> {
    public:
        explicit MatchSink(Ref<Allocator> allocator) : allocator(std::move(allocator)) {}
        void expect(const Transition* const* list) {
            wanted = list;
            found = false;
        }
        bool matched() const { return found; }
        bool put(Successor* successor) override;

    private:
        Ref<Allocator> allocator;
        const Transition* const* wanted = nullptr;
        bool found = false;
    };

    // True when the current state can move along the transitions.
    bool enabled(const Transition* const* transitions);

    Ref<Trace> trace;
    Ref<Allocator> allocator;
    Ref<Filter<Successor, Successor>> successorStage;
    Ref<Filter<Successor, Successor>> delayStage;
    Ref<NewTransitionFilter> selection;
    DummySink sink;
    MatchSink moves;
    GlobalState* current = nullptr;
};

#endif
