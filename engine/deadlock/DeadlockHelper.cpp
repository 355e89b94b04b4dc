/*
 * Computes the deadlocked part of a state: it starts from the zone's diagram and subtracts, for
 * each successor that the private transition and successor stages produce, the successor's
 * pre-image (with its past when the state may delay). computeDeadlock sets examined and
 * accumulated before pushing the state in, because removeEnabled reads both during that push.
 * subtractEnabled and subtractSuccessor are shared with the deadlock detector.
 */
#include "engine/deadlock/DeadlockHelper.h"

#include <string_view>

#include "engine/pipeline/FunctionToSinkAdapter.h"
#include "engine/pw/GlobalStateReferenceWrapper.h"
#include "engine/stages/NewSuccessorFilter.h"
#include "engine/stages/NewTransitionFilter.h"
#include "model/base/Bug.h"
#include "model/base/DiagramError.h"
#include "model/states/GlobalState.h"
#include "model/states/NewChunkAllocator.h"
#include "model/zones/UnpackedRegion.h"

void subtractEnabled(const System& system, GlobalState* source, bool sourceMayDelay,
                     const Transition* const* transitions, UnpackedRegion* zone, cdd& accumulated) {
    // zone becomes the pre-image in source of the successor's zone; an empty pre-image enables
    // nothing and leaves accumulated unchanged.
    system.predecessor(source, transitions, zone);
    if (zone->isEmpty()) return;
    if (sourceMayDelay) zone->wp();
    cdd enabled = zone->asCDD();
    accumulated = DiagramError::check(cdd_apply(accumulated, cdd_neg(enabled), CDD_AND));
}

DeadlockHelper::DeadlockHelper() {
    auto* transitions = addMember(new NewTransitionFilter());
    auto* successors = addMember(new NewSuccessorFilter());
    auto* adapter = addMember(new FunctionToSinkAdapter<BoundMember<DeadlockHelper, Successor>, Successor>(
        bindMember(this, &DeadlockHelper::removeEnabled)));
    transitions->connect(successors);
    successors->connect(adapter);
    entry = transitions;
}

void DeadlockHelper::setProperty(const char* name, const PropertyValue& value) {
    NewCompoundFilter::setProperty(name, value);
    if (std::string_view(name) == "system") {
        system = Ref<System>(value.get<System>());
        if (!system) return;
        // The helper's own allocator, sized to the system's states, holds the delayed copies. It
        // is passed on as the allocator property through the compound filter.
        Ref<Allocator> own(NewChunkAllocator::create(static_cast<std::size_t>(system->stateSize())));
        allocator = own;
        setProperty("allocator", own.get());
    }
}

bool DeadlockHelper::put(GlobalState*) { throw Bug("Not implemented"); }

cdd DeadlockHelper::computeDeadlock(GlobalState* state) {
    if (!state->closeNonEmpty()) return cdd(cdd_false);
    // A state whose invariants cannot be evaluated has no valuations (the search discards
    // it), so nothing of it is deadlocked; the pre-images below would throw on it.
    if (!system->canEvaluateInvariants(state)) return cdd(cdd_false);
    examined = state;
    accumulated = state->getZone()->asCDD();
    GlobalState* delayed = nullptr;
    GlobalState* source = state;
    if (system->mayDelay(state)) {
        delayed = state->copyInto(allocator->allocate());
        delayed->delay();
        // If the delayed copy breaks an invariant, the undelayed state is enumerated instead.
        // examined stays the undelayed state either way, so pre-images are taken from it.
        if (system->checkInvariants(delayed)) source = delayed;
    }
    GlobalStateReferenceWrapper reference(source);
    try {
        entry->put(&reference);
    } catch (...) {
        if (delayed) allocator->deallocate(delayed);
        throw;
    }
    // The copy is freed on both paths; subtractSuccessor frees the successors themselves.
    if (delayed) allocator->deallocate(delayed);
    accumulated = DiagramError::check(cdd_reduce(accumulated));
    return accumulated;
}

bool DeadlockHelper::removeEnabled(Successor* successor) {
    subtractSuccessor(*system, *allocator, examined, successor, accumulated);
    return true;
}

void subtractSuccessor(const System& system, Allocator& allocator, GlobalState* source,
                       Successor* successor, cdd& accumulated) {
    GlobalState* t = successor->first;
    try {
        // A successor that breaks its invariants enables nothing and is only freed.
        if (system.checkInvariants(t))
            subtractEnabled(system, source, system.mayDelay(source), successor->second,
                            t->getUnpackedZone(), accumulated);
    } catch (...) {
        allocator.deallocate(t);
        throw;
    }
    allocator.deallocate(t);
}
