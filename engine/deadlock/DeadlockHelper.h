#ifndef OSTREL_ENGINE_DEADLOCK_DEADLOCKHELPER_H
#define OSTREL_ENGINE_DEADLOCK_DEADLOCKHELPER_H

#include "constraints/Cdd.h"
#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "engine/pw/GlobalStateReference.h"
#include "engine/pipeline/NewCompoundFilter.h"
#include "engine/pipeline/Sink.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

class GlobalState;
class UnpackedRegion;

// Computes the deadlocked part of a state: the valuations of its zone from which no
// transition can be taken, now or after some delay. The state runs through a transition
// and a successor stage of its own; each successor's pre-image (with its past when the
// state may delay) is taken away from the zone's diagram.
class DeadlockHelper : public NewCompoundFilter<GlobalState, GlobalStateReference> {
public:
    DeadlockHelper();

    using Connectable::setProperty;
    void setProperty(const char* name, const PropertyValue& value) override;
    // Not a stage: throws Bug "Not implemented".
    bool put(GlobalState* state) override;

    // The deadlocked part of the state's zone, reduced. The state must satisfy its
    // invariants; its zone is closed first. When the state may delay, the transitions are
    // enumerated from a delayed copy, so an edge enabled only later counts as enabled.
    cdd computeDeadlock(GlobalState* state);
    // The adapter's callback for every successor of the examined state.
    bool removeEnabled(Successor* successor);

    System* getSystem() const { return system.get(); }

private:
    Ref<System> system;
    Ref<Allocator> allocator;
    GlobalState* examined = nullptr;
    cdd accumulated;
    Sink<GlobalStateReference>* entry = nullptr;
};

// Takes the past of the pre-image of a successor from the accumulated diagram: the shared
// step of the deadlock computations. zone is the successor's zone and is overwritten.
void subtractEnabled(const System& system, GlobalState* source, bool sourceMayDelay,
                     const Transition* const* transitions, UnpackedRegion* zone, cdd& accumulated);

// Subtracts one successor of source from the accumulated diagram when the successor meets
// its invariants, then returns the successor's block to the allocator (also on failure).
void subtractSuccessor(const System& system, Allocator& allocator, GlobalState* source,
                       Successor* successor, cdd& accumulated);

#endif
