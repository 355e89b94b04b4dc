#ifndef OSTREL_ENGINE_LIVENESS_LIVENESSCHECKER_H
#define OSTREL_ENGINE_LIVENESS_LIVENESSCHECKER_H

#include "engine/liveness/FrontStack.h"
#include "engine/liveness/LoopDetector.h"
#include "engine/pipeline/AbstractFilter.h"
#include "engine/pipeline/Filter.h"
#include "engine/pipeline/NewCompoundFilter.h"
#include "engine/pipeline/Repeater.h"
#include "engine/pw/GlobalStateReference.h"
#include "engine/pw/PWList.h"
#include "engine/registry/FilterConfiguration.h"
#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "model/base/Ref.h"
#include "model/states/Allocator.h"

class BackFrontFilter;
class DeadlockDetector;
class GlobalState;
class RestrictedDelayFilter;
class UnboundednessDetector;

// Frees the hidden clock "#tau" (elapsed time since the start) in every successor after
// its delay. No guard, invariant or formula reads that clock and nothing resets it, so kept,
// each round of a cycle would raise its lower bound: no successor would equal or contain a
// state on the path, and the path would grow for ever. Freed, it bounds no other clock, so
// the search runs over the zones of the model without it. Witnesses are lists of trace
// records and replay without it.
class ElapsedTimeFilter : public AbstractFilter<Successor, Successor> {
public:
    bool put(Successor* successor) override;
};

// Decides E[] phi from a start state: one depth-first search of the zone graph restricted
// to phi, which reports (to the connected witness sink) a cycle on the search path that
// valuations can follow, a deadlock that keeps phi, or a state that can delay for ever.
// Every successor passes the unboundedness, deadlock and loop detectors, in this order,
// before it is pushed on the pending list. Finished states go into the passed list, which
// later searches of the same query share.
//
// Once a witness has stopped the search, further puts are ignored until "expression" is
// set again: the first witness stands, and no cycle is traced across the abandoned path.
class LivenessChecker : public NewCompoundFilter<GlobalState, Witness> {
public:
    LivenessChecker(int bucketCount, Ref<PWList> passed, const FilterConfiguration* registry);

    using Connectable::setProperty;
    // Every key reaches every member first; then "system" makes the checker's allocator and
    // sets "allocator" to it, "expression" drops what a stopped search left and clears the
    // passed list, "stop" stops the search.
    void setProperty(const char* name, const PropertyValue& value) override;
    void init() override;
    // One complete search from the start state (copied; the caller keeps it).
    bool put(GlobalState* start) override;

    FrontStack* getPath() const { return path.get(); }
    LoopDetector* getLoopDetector() const { return loops; }
    bool isStopped() const { return stop; }
    // Whether a cycle test of this query gave up (see LoopDetector::gaveUp).
    bool undecided() const;

private:
    Ref<FrontStack> path;
    Ref<PWList> passed;
    Ref<Allocator> allocator;
    bool stop = false;

    BackFrontFilter* backFront;
    Filter<GlobalStateReference, Successor>* transition;
    RestrictedDelayFilter* restrictedDelay;
    LoopDetector* loops;
    DeadlockDetector* deadlocks;
    UnboundednessDetector* unbounded;
    Filter<Successor, Successor>* successor;
    Filter<Successor, Successor>* traceStore;
    Repeater<Successor>* repeater;
    Filter<Successor, Successor>* normalisation;
    // Not a member: it takes no keys.
    Ref<ElapsedTimeFilter> elapsedTime;
};

// A new checker over the given passed list, with its transition, successor, trace-store
// and normalisation stages from the registry. The transition and successor stages must be
// registered (Bug otherwise); a missing trace-store or normalisation stage is left out.
LivenessChecker* createLivenessChecker(int bucketCount, Ref<PWList> passed,
                                       FilterConfiguration* registry);

#endif
