#ifndef OSTREL_ENGINE_SINKS_RESULTSINKS_H
#define OSTREL_ENGINE_SINKS_RESULTSINKS_H

#include <utility>
#include <vector>

#include "engine/pipeline/AbstractFilter.h"
#include "engine/pipeline/Filter.h"
#include "engine/pipeline/PureSink.h"
#include "engine/pipeline/Sink.h"
#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "model/base/Ref.h"
#include "model/states/Allocator.h"

class Transition;

// The small consumers at the ends of the liveness, simulator and replay pipelines.

// Takes the first witness of a liveness or leads-to checker and stops it. Later witnesses
// replace it (the checker may report more before it sees "stop").
class TraceStopSink : public PureSink<Witness> {
public:
    using Checker = Filter<GlobalState, Witness>;
    explicit TraceStopSink(Checker* checker);
    bool put(Witness* witness) override;

    bool isFound() const { return found; }
    Witness getWitness() const { return {first, second}; }

private:
    Checker* checker;
    int first = -1;
    int second = -1;
    bool found = false;
};

// Collects successors for the simulator; the states pass to the vector's owner.
class CollectSuccessorSink : public Sink<Successor> {
public:
    struct Entry {
        GlobalState* state;
        std::vector<const Transition*> transitions;
    };
    explicit CollectSuccessorSink(std::vector<Entry>* entries) : entries(entries) {}
    ~CollectSuccessorSink() override = default;
    bool put(Successor* successor) override;

private:
    std::vector<Entry>* entries;
};

// Restricts a state to the part where every clock guard of its transitions holds; no
// move or update is applied. A state where some guard fails goes back to the allocator.
class EvaluateClockGuardFilter : public AbstractFilter<Successor, Successor> {
public:
    explicit EvaluateClockGuardFilter(Ref<Allocator> allocator) : allocator(allocator) {}
    bool put(Successor* successor) override;

private:
    Ref<Allocator> allocator;
};

// Ends a pipeline whose stages change the state in place.
class DummySink : public Sink<Successor> {
public:
    ~DummySink() override = default;
    bool put(Successor*) override { return true; }
};

#endif
