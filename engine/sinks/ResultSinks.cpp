/*
 * Implements the put steps of three small result stages: recording a witness and stopping the
 * checker, copying successors out, and cutting states to their clock guards.
 */
#include "engine/sinks/ResultSinks.h"

#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"

TraceStopSink::TraceStopSink(Checker* checker) : checker(checker) { checker->connect(this); }

bool TraceStopSink::put(Witness* witness) {
    found = true;
    first = witness->first;
    second = witness->second;
    bool yes = true;
    checker->setProperty("stop", &yes);
    return true;
}

bool CollectSuccessorSink::put(Successor* successor) {
    // The transition list ends at a null entry; it is copied so the entry does not point into the
    // successor.
    Entry entry{successor->first, {}};
    for (const Transition* const* t = successor->second; *t != nullptr; ++t)
        entry.transitions.push_back(*t);
    entries->push_back(std::move(entry));
    return true;
}

bool EvaluateClockGuardFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    for (const Transition* const* t = successor->second; *t != nullptr; ++t) {
        if (!(*t)->evaluateClockGuard(state) || !state->closeNonEmpty()) {
            allocator->deallocate(state);
            return false;
        }
    }
    return output->put(successor);
}
