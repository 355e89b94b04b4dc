/*
 * Replays a trace with a successor stage feeding a delay stage, which ends in a sink. The start
 * copy goes through the delay stage only. Each step puts the current state through both stages
 * with the trace's current transitions. A false answer from either stage nulls current, which the
 * destructor otherwise returns to the allocator.
 */
#include "engine/TraceSimulation.h"

#include "engine/DelayFilter.h"
#include "engine/NewSuccessorFilter.h"
#include "model/GlobalState.h"

namespace {

// An empty null-terminated list, used for the start state.
const Transition* const kNoTransitions[1] = {nullptr};

}  // namespace

TraceSimulation::TraceSimulation(Ref<Trace> trace, Ref<System> system, Ref<Allocator> allocator,
                                 GlobalState* start)
    : trace(std::move(trace)), allocator(std::move(allocator)) {
    this->trace->reset();
    delayStage = Ref<Filter<Successor, Successor>>(new DelayFilter());
    delayStage->setProperty("system", system.get());
    delayStage->setProperty("allocator", this->allocator.get());
    delayStage->connect(&sink);
    delayStage->init();
    successorStage = Ref<Filter<Successor, Successor>>(new NewSuccessorFilter());
    successorStage->setProperty("system", system.get());
    successorStage->setProperty("allocator", this->allocator.get());
    successorStage->connect(delayStage.get());
    successorStage->init();

    // Copied so the caller's start state is left unchanged.
    current = start->copyInto(this->allocator->allocate());
    Successor item{current, kNoTransitions};
    // A rejected state has been returned to the allocator by the stage.
    if (!delayStage->put(&item)) current = nullptr;
}

TraceSimulation::~TraceSimulation() {
    if (current) allocator->deallocate(current);
}

const Transition* const* TraceSimulation::step() {
    const Transition* const* t = trace->current();
    if (current) {
        Successor item{current, t};
        if (!successorStage->put(&item)) current = nullptr;
    }
    // The trace advances even after a rejection; atEnd then answers true.
    trace->next();
    return t;
}

bool TraceSimulation::atEnd() { return current == nullptr || trace->atEnd(); }
