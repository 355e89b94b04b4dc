/*
 * Builds three stages over one allocator: a transition selector feeding a matching sink, and a
 * successor stage feeding a delay stage that ends in a dummy sink. Each step first asks the
 * selector whether the trace's transitions are a move of the current state. It then passes the
 * current state with those transitions through the successor and delay stages.
 */
#include "engine/trace/TraceSimulation.h"

#include "engine/pw/GlobalStateReferenceWrapper.h"
#include "engine/stages/DelayFilter.h"
#include "engine/stages/NewSuccessorFilter.h"
#include "model/states/GlobalState.h"

namespace {

const Transition* const kNoTransitions[1] = {nullptr};

bool sameList(const Transition* const* a, const Transition* const* b) {
    for (; *a != nullptr && *b != nullptr; ++a, ++b) {
        if (*a != *b) return false;
    }
    // Equal only when both lists end together, so a prefix of the other list does not match.
    return *a == nullptr && *b == nullptr;
}

}  // namespace

bool TraceSimulation::MatchSink::put(Successor* successor) {
    if (sameList(successor->second, wanted)) found = true;
    // Every offered successor is freed here, matched or not, since only the answer is kept.
    allocator->deallocate(successor->first);
    return true;
}

TraceSimulation::TraceSimulation(Ref<Trace> trace, Ref<System> system, Ref<Allocator> allocator,
                                 GlobalState* start)
    : trace(std::move(trace)), allocator(std::move(allocator)), moves(this->allocator) {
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
    // The stage that enumerates the moves of a search decides which lists are moves here,
    // so a replayed step is taken exactly when a search could have taken it.
    selection = Ref<NewTransitionFilter>(new NewTransitionFilter());
    selection->setProperty("system", system.get());
    selection->setProperty("allocator", this->allocator.get());
    selection->connect(&moves);
    selection->init();

    // The start state is copied, so the caller keeps its own block.
    current = start->copyInto(this->allocator->allocate());
    Successor item{current, kNoTransitions};
    // A rejected state has been returned to the allocator by the stage.
    if (!delayStage->put(&item)) current = nullptr;
}

TraceSimulation::~TraceSimulation() {
    if (current) allocator->deallocate(current);
}

bool TraceSimulation::enabled(const Transition* const* transitions) {
    // A null or empty list only lets time pass and needs no selection.
    if (transitions == nullptr || *transitions == nullptr) return true;
    moves.expect(transitions);
    GlobalStateReferenceWrapper reference(current);
    // The selector emits every move of the current state into moves, which records whether the
    // wanted list was among them.
    selection->put(&reference);
    return moves.matched();
}

const Transition* const* TraceSimulation::step() {
    const Transition* const* t = trace->current();
    if (current && !enabled(t)) {
        allocator->deallocate(current);
        current = nullptr;
    }
    if (current) {
        Successor item{current, t};
        if (!successorStage->put(&item)) current = nullptr;
    }
    // The trace advances even after a rejection, and atEnd then reports true through the null
    // state.
    trace->next();
    return t;
}

bool TraceSimulation::atEnd() { return current == nullptr || trace->atEnd(); }
