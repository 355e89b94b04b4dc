/*
 * Decides whether a successor's state has valuations from which no transition can ever be taken
 * and, when a formula is set, from which no delay leaves that formula; such a successor is
 * reported as a Witness pairing its record index with itself. The constructor chains a transition
 * filter, a successor filter and an adapter to removeEnabled. isDeadlocked feeds a delayed copy of
 * the examined state through that chain, so each successor removes its enabling valuations from
 * the shared diagram accumulated. The reasons from setProperty, system and allocator, must be set
 * before put.
 */
#include "engine/DeadlockDetector.h"

#include <string_view>

#include "engine/DeadlockHelper.h"
#include "engine/NewSuccessorFilter.h"
#include "engine/NewTransitionFilter.h"
#include "engine/pw/FunctionToSinkAdapter.h"
#include "engine/pw/GlobalStateReferenceWrapper.h"
#include "model/GlobalState.h"
#include "model/UnpackedRegion.h"

DeadlockDetector::DeadlockDetector() {
    auto* transitions = addMember(new NewTransitionFilter());
    auto* successors = addMember(new NewSuccessorFilter());
    auto* adapter = addMember(
        new FunctionToSinkAdapter<BoundMember<DeadlockDetector, Successor>, Successor>(
            bindMember(this, &DeadlockDetector::removeEnabled)));
    transitions->connect(successors);
    successors->connect(adapter);
    entry = transitions;
}

// The base class sees every key first. An absent formula leaves negation empty, so only enabled
// transitions decide.
void DeadlockDetector::setProperty(const char* name, const PropertyValue& value) {
    NewCompoundFilter::setProperty(name, value);
    std::string_view key(name);
    if (key == "system") {
        system = Ref<System>(value.get<System>());
    } else if (key == "allocator") {
        allocator = Ref<Allocator>(value.get<Allocator>());
    } else if (key == "expression") {
        auto* formula = value.get<AbstractTCTLExpression>();
        negation = formula ? formula->negate() : Ref<AbstractTCTLExpression>();
    }
}

bool DeadlockDetector::put(Successor* successor) {
    // removeEnabled reads examined during isDeadlocked, so it is set first.
    examined = successor->first;
    if (isDeadlocked()) {
        Witness w{examined->recordIndex, examined->recordIndex};
        output->put(&w);
    }
    return true;
}

bool DeadlockDetector::isDeadlocked() {
    GlobalState* s = examined;
    GlobalState* d = s->copyInto(allocator->allocate());
    const bool mayDelay = system->mayDelay(d);
    if (mayDelay) {
        d->delay();
        system->checkInvariants(d);
    }
    // Starts from the undelayed zone of s; removeEnabled then cuts away every valuation that
    // enables a successor.
    accumulated = s->getZone()->asCDD();
    GlobalStateReferenceWrapper reference(d);
    // On a throw the copy is returned to the allocator before rethrowing, or it would leak.
    try {
        entry->put(&reference);
    } catch (...) {
        allocator->deallocate(d);
        throw;
    }
    if (cdd_reduce(accumulated) == cdd_false) {
        allocator->deallocate(d);
        return false;
    }
    if (!negation) {
        allocator->deallocate(d);
        return cdd_reduce(accumulated) != cdd_false;
    }
    // The part of the delayed state where the formula fails: a deadlock from which delay
    // reaches it is no run that stays inside the formula.
    AbstractTCTLExpression::StateList outside{d};
    negation->constrain(outside, allocator.get());
    for (auto it = outside.begin(); it != outside.end(); ++it) {
        GlobalState* part = *it;
        // After wp, the zone holds the valuations from which a delay reaches this part.
        part->getZone()->wp();
        cdd past = part->getZone()->asCDD();
        accumulated = cdd_apply(accumulated, cdd_neg(past), CDD_AND);
        allocator->deallocate(part);
        if (accumulated.edge() == cdd_false) {
            // The loop owns the remaining parts, so they are freed before it stops early.
            for (++it; it != outside.end(); ++it) allocator->deallocate(*it);
            break;
        }
    }
    return cdd_reduce(accumulated) != cdd_false;
}

bool DeadlockDetector::removeEnabled(Successor* successor) {
    subtractSuccessor(*system, *allocator, examined, successor, accumulated);
    return true;
}
