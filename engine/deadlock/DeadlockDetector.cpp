/*
 * Decides, for each successor handed to put, whether part of its zone is deadlocked and, when a
 * formula is set, stays so without delay leaving the formula. A delayed copy runs through private
 * transition and successor stages whose adapter calls removeEnabled. That callback reads examined,
 * so put sets it first, and takes each enabled pre-image out of accumulated. The past of where the
 * negated formula holds is then subtracted as well.
 */
#include "engine/deadlock/DeadlockDetector.h"

#include <string_view>

#include "engine/deadlock/DeadlockHelper.h"
#include "engine/pipeline/FunctionToSinkAdapter.h"
#include "engine/pw/GlobalStateReferenceWrapper.h"
#include "engine/stages/NewSuccessorFilter.h"
#include "engine/stages/NewTransitionFilter.h"
#include "model/base/DiagramError.h"
#include "model/states/GlobalState.h"
#include "model/zones/UnpackedRegion.h"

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

void DeadlockDetector::setProperty(const char* name, const PropertyValue& value) {
    NewCompoundFilter::setProperty(name, value);
    std::string_view key(name);
    if (key == "system") {
        system = Ref<System>(value.get<System>());
    } else if (key == "allocator") {
        allocator = Ref<Allocator>(value.get<Allocator>());
    } else if (key == "expression") {
        auto* formula = value.get<AbstractTCTLExpression>();
        // With no formula, negation stays null and isDeadlocked reports any deadlocked part.
        negation = formula ? formula->negate() : Ref<AbstractTCTLExpression>();
        negatedTree.build(negation.get(), nullptr);
        // Normal forms above kLargestNormalForm go through removeFailingPart and the tree; smaller
        // ones go through negation->constrain.
        useTree = negatedTree.normalFormSize() > FormulaTree::kLargestNormalForm;
    }
}

bool DeadlockDetector::put(Successor* successor) {
    examined = successor->first;
    if (isDeadlocked()) {
        // Both ends name the same record: record index 7 gives the witness (7, 7).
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
    // The accumulator starts from the undelayed zone, while the transitions are enumerated from
    // the copy d.
    accumulated = s->getZone()->asCDD();
    GlobalStateReferenceWrapper reference(d);
    try {
        entry->put(&reference);
    } catch (...) {
        allocator->deallocate(d);
        throw;
    }
    const cdd_edge reduced = cdd_reduce(accumulated);
    // An empty result means every valuation can still take a transition; a null edge goes to
    // DiagramError::check.
    if (reduced == cdd_null || reduced == cdd_false) {
        allocator->deallocate(d);
        DiagramError::check(reduced);
        return false;
    }
    if (!negation) {
        allocator->deallocate(d);
        return true;
    }
    // The part of the delayed state where the formula fails: a deadlock from which delay
    // reaches it is no run that stays inside the formula.
    if (useTree) {
        try {
            removeFailingPart(d);
        } catch (...) {
            allocator->deallocate(d);
            throw;
        }
        allocator->deallocate(d);
        return DiagramError::check(cdd_reduce(accumulated)) != cdd_false;
    }
    AbstractTCTLExpression::StateList outside{d};
    try {
        negation->constrain(outside, allocator.get());
        // constrain replaces d by states on which the negation holds. The past of each is removed,
        // stopping once nothing deadlocked is left.
        while (!outside.empty() && accumulated.edge() != cdd_false) {
            GlobalState* part = outside.front();
            part->getZone()->wp();
            cdd past = part->getZone()->asCDD();
            accumulated = DiagramError::check(cdd_apply(accumulated, cdd_neg(past), CDD_AND));
            outside.pop_front();
            allocator->deallocate(part);
        }
    } catch (...) {
        // What a failed constrain leaves in the list is not known; the blocks go with
        // the allocator.
        outside.clear();
        throw;
    }
    for (GlobalState* part : outside) allocator->deallocate(part);
    return DiagramError::check(cdd_reduce(accumulated)) != cdd_false;
}

void DeadlockDetector::removeFailingPart(GlobalState* d) {
    const FormulaTree::Value value = negatedTree.decide(d, decision);
    // A false root means the negation fails on all of d, so nothing is removed. An empty closed
    // zone has no failing part either.
    if (value == FormulaTree::Value::kFalse || !d->closeNonEmpty()) return;
    const int dimension = d->getZone()->getDimension();
    cdd failing;
    if (value == FormulaTree::Value::kTrue) {
        failing = d->getZone()->asCDD();
    } else if (decision.convex) {
        // With a convex decision the needed clock atoms narrow d itself. An atom that cannot be
        // evaluated, or an empty zone, leaves accumulated as it is.
        if (!negatedTree.cut(d, decision)) return;
        failing = d->getZone()->asCDD();
    } else {
        failing = negatedTree.setIn(d, decision, *allocator);
    }
    // Subtracting the past removes every valuation from which delay reaches the failing part.
    accumulated = diagramMinus(accumulated, diagrams.past(failing, dimension));
}

bool DeadlockDetector::removeEnabled(Successor* successor) {
    subtractSuccessor(*system, *allocator, examined, successor, accumulated);
    return true;
}
