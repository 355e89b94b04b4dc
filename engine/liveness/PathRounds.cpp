#include "engine/liveness/PathRounds.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <set>

#include "model/expressions/Expression.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/states/ResetIndicator.h"
#include "model/zones/ScratchZone.h"
#include "model/zones/UnpackedRegion.h"

namespace {

// Whether evaluating the expression may reset a clock: only clock assignments add to
// the sets collect passes down.
bool assignsClocks(const Ref<Expression>& expression) {
    if (!expression) return false;
    std::set<int32_t> first, second, third;
    expression->collect(first, second, third);
    return !first.empty() || !second.empty() || !third.empty();
}

}  // namespace

void PathRounds::setSystem(Ref<System> s) {
    system = std::move(s);
    hooksTellAssignments = system && !system->getBeforeUpdate() && !assignsClocks(system->getAfterUpdate());
    forget();
}

void PathRounds::forget() {
    for (Kept& k : entries) k.known = false;
    top = next = nullptr;
}

void PathRounds::addSteps(GlobalState* source, const Transition* const* transitions, RoundSum& sum) {
    // The system's update hooks run with the target locations, which a recording wrapper
    // over the source cannot show them; an after-update hook that resets no clock (the
    // step counter of shortest traces) changes nothing the transitions assign to clocks.
    if (!source || !hooksTellAssignments) {
        sum.markUntold();
        return;
    }
    const std::size_t d = static_cast<std::size_t>(source->getZone()->getDimension());
    values.assign(d, std::numeric_limits<float>::quiet_NaN());
    exact.assign(d, 0);
    try {
        ResetIndicator indicator(source, values.data(), exact.data());
        for (const Transition* const* t = transitions; *t; ++t) (*t)->apply(&indicator);
    } catch (const std::exception&) {
        // An assignment that cannot be replayed here only costs the refutation.
        sum.markUntold();
        return;
    }
    // A later assignment of the same clock overwrites an earlier one; the largest value
    // assigned along the steps is all the test needs either way.
    for (std::size_t x = 1; x < d; ++x)
        if (!std::isnan(values[x])) sum.assignConstant(x, exact[x]);
}

void PathRounds::addZones(GlobalState* source, const Transition* const* transitions, GlobalState* state,
                          RoundSum& sum) {
    const UnpackedRegion* zone = state->getUnpackedZone();
    sum.addZone(zone);
    if (!source || zone->isEmpty()) return;
    ScratchZone before(zone->getDimension(), false);
    zone->copyTo(before.get());
    before->wp();
    try {
        system->predecessor(source, transitions, before.get());
    } catch (const std::exception&) {
        // Only costs evidence.
        return;
    }
    if (!before->isEmpty()) sum.addZone(before.get());
}

PathRounds::Kept& PathRounds::kept(const FrontStack::Entry* e) {
    const std::size_t at = static_cast<std::size_t>(e->depth);
    if (entries.size() <= at) entries.resize(std::max(at + 1, 2 * entries.size()));
    Kept& k = entries[at];
    if (!k.known || k.entry != e || k.serial != e->pushSerial) {
        const std::size_t d = static_cast<std::size_t>(e->step.state->getZone()->getDimension());
        GlobalState* source = e->next ? e->next->step.state : nullptr;
        k.steps.clear(d);
        addSteps(source, e->step.transitions(), k.steps);
        k.facts.assign(k.steps);
        addZones(source, e->step.transitions(), e->step.state, k.facts);
        k.entry = e;
        k.serial = e->pushSerial;
        k.known = true;
        k.summed = false;
    }
    return k;
}

const RoundSum& PathRounds::stepsOf(const FrontStack::Entry* entry) { return kept(entry).steps; }

void PathRounds::startSuccessor(GlobalState* q, const Transition* const* transitions, const FrontStack::Entry* t) {
    successor = q;
    successorTransitions = transitions;
    prepared = false;
    top = next = t;
    refutedUpTo = 0;
}

void PathRounds::prepare() {
    const std::size_t d = static_cast<std::size_t>(successor->getZone()->getDimension());
    GlobalState* source = top ? top->step.state : nullptr;
    steps.clear(d);
    addSteps(source, successorTransitions, steps);
    anySteps.assign(steps);
    successorFacts.assign(steps);
    addZones(source, successorTransitions, successor, successorFacts);
    down.assign(successorFacts);
    next = top;
    if (top) anySteps.add(pathSteps(top));
    prepared = true;
}

const RoundSum& PathRounds::successorSteps() {
    if (!prepared) prepare();
    return steps;
}

const RoundSum& PathRounds::pathSteps(const FrontStack::Entry* entry) {
    // Summed once while the entries stay on the path, lowest first, each onto the sum of
    // those below it; the bottom entry was reached by no transition of the path.
    unsummed.clear();
    for (const FrontStack::Entry* e = entry; e; e = e->next) {
        if (kept(e).summed) break;
        unsummed.push_back(e);
    }
    for (auto it = unsummed.rbegin(); it != unsummed.rend(); ++it) {
        Kept& k = kept(*it);
        if ((*it)->depth < 2) {
            k.path.clear(static_cast<std::size_t>((*it)->step.state->getZone()->getDimension()));
        } else {
            k.path.assign(kept((*it)->next).path);
            k.path.add(k.steps);
        }
        k.summed = true;
    }
    return kept(entry).path;
}

bool PathRounds::refutedAt(const FrontStack::Entry* entry) {
    if (!top) return false;
    if (entry->depth <= refutedUpTo) return true;
    if (!prepared) prepare();
    // Entries come newest first; one out of order starts the sum again.
    if (!next || next->depth < entry->depth) {
        down.assign(successorFacts);
        next = top;
    }
    while (next && next->depth > entry->depth) {
        down.add(kept(next).facts);
        next = next->next;
    }
    if (down.runsOutWithin(anySteps)) {
        refutedUpTo = entry->depth;
        return true;
    }
    return down.runsOut();
}
