#include "engine/RestrictedDelayFilter.h"

#include <algorithm>
#include <iostream>
#include <string_view>

#include "engine/FormulaError.h"
#include "model/CannotEvaluateExpression.h"
#include "model/ClockExpr.h"
#include "model/GlobalState.h"
#include "model/UnpackedRegion.h"
#include "model/Warnings.h"

namespace {

constexpr const char* kDeadlockInDisjunction =
    "Deadlock in a disjunction is not supported by this search";

void warn(const CannotEvaluateExpression& e) {
    if (Warnings::enabled()) std::cerr << "Cannot evaluate expression: " << e.what() << '\n';
}

bool isClockAtom(const Ref<AbstractTCTLExpression>& atom) {
    return atom->getType() == AbstractTCTLExpression::kClock;
}

bool isDeadlockAtom(const Ref<AbstractTCTLExpression>& atom) {
    return atom->getType() == AbstractTCTLExpression::kDeadlock;
}

void releaseAll(AbstractTCTLExpression::StateList& states, Allocator* allocator) {
    for (GlobalState* state : states) allocator->deallocate(state);
    states.clear();
}

}  // namespace

void RestrictedDelayFilter::setProperty(const char* name, const PropertyValue& value) {
    std::string_view key(name);
    if (key == "expression") {
        disjuncts.clear();
        firstDeadlockAtom.clear();
        if (auto* formula = value.get<AbstractTCTLExpression>()) formula->toDNF(disjuncts);
        bool anyDeadlockAtom = false;
        for (AbstractTCTLExpression::Conjunct& atoms : disjuncts) {
            auto split = std::stable_partition(atoms.begin(), atoms.end(),
                                               [](const auto& atom) { return !isDeadlockAtom(atom); });
            firstDeadlockAtom.push_back(static_cast<std::size_t>(split - atoms.begin()));
            anyDeadlockAtom = anyDeadlockAtom || split != atoms.end();
        }
        deadlockAcrossDisjuncts = anyDeadlockAtom && disjuncts.size() > 1;
    } else if (key == "system") {
        system = Ref<System>(value.get<System>());
    } else if (key == "allocator") {
        allocator = Ref<Allocator>(value.get<Allocator>());
    }
}

bool RestrictedDelayFilter::discreteAtomsHold(GlobalState* state,
                                              const AbstractTCTLExpression::Conjunct& disjunct) {
    for (const auto& atom : disjunct) {
        if (isClockAtom(atom) || isDeadlockAtom(atom)) continue;
        try {
            if (!atom->evaluate(state)) return false;
        } catch (const CannotEvaluateExpression& e) {
            warn(e);
            return false;
        }
    }
    return true;
}

bool RestrictedDelayFilter::applyClockAtoms(GlobalState* state,
                                            const AbstractTCTLExpression::Conjunct& disjunct) {
    for (const auto& atom : disjunct) {
        if (!isClockAtom(atom)) continue;
        try {
            atom->evaluate(state);
        } catch (const CannotEvaluateExpression& e) {
            warn(e);
            return false;
        }
        if (!state->closeNonEmpty()) return false;
    }
    return true;
}

bool RestrictedDelayFilter::constrainByClockAtoms(GlobalState* state, Region* zone,
                                                  const AbstractTCTLExpression::Conjunct& disjunct) {
    for (const auto& atom : disjunct) {
        if (!isClockAtom(atom)) continue;
        try {
            if (!static_cast<ClockExpr*>(atom.get())->constrainRegion(state, zone)) return false;
        } catch (const CannotEvaluateExpression& e) {
            warn(e);
            return false;
        }
    }
    return true;
}

GlobalState* RestrictedDelayFilter::newCopy(GlobalState* state) {
    GlobalState* copy = state->copyInto(allocator->allocate());
    return copy;
}

void RestrictedDelayFilter::release(GlobalState* state) { allocator->deallocate(state); }

bool RestrictedDelayFilter::put(Successor* successor) {
    GlobalState* s = successor->first;
    const Transition* const* transitions = successor->second;
    if (deadlockAcrossDisjuncts) {
        release(s);
        throw FormulaError(kDeadlockInDisjunction);
    }
    const int n = static_cast<int>(disjuncts.size());
    // One flag per disjunct: excluded from this put, or already entered along the chain of
    // delays in progress. Puts never nest on one filter, so one vector serves every put.
    std::vector<bool>& excluded = flags;
    excluded.assign(static_cast<std::size_t>(n), false);
    for (int i = 0; i < n; ++i) excluded[i] = !discreteAtomsHold(s, disjuncts[i]);

    for (int i = 0; i < n; ++i) {
        if (excluded[i]) continue;
        GlobalState* a = newCopy(s);
        if (!applyClockAtoms(a, disjuncts[i])) {
            release(a);
            continue;
        }
        if (firstDeadlockAtom[i] < disjuncts[i].size()) {
            putDeadlockParts(a, static_cast<std::size_t>(i), transitions);
            continue;
        }
        if (system->mayDelay(a)) {
            a->delay();
            if (!system->checkInvariants(a) || !applyClockAtoms(a, disjuncts[i])) {
                release(a);
                continue;
            }
            excluded[i] = true;
            delayAcross(a, i, excluded, transitions);
            excluded[i] = false;
        } else if (!system->checkInvariants(a)) {
            release(a);
            continue;
        }
        Successor out{a, transitions};
        output->put(&out);
    }
    release(s);
    return true;
}

void RestrictedDelayFilter::cutByDeadlockAtoms(std::size_t d,
                                               AbstractTCTLExpression::StateList& states) {
    const AbstractTCTLExpression::Conjunct& atoms = disjuncts[d];
    for (std::size_t k = firstDeadlockAtom[d]; k < atoms.size() && !states.empty(); ++k)
        atoms[k]->constrain(states, allocator.get());
}

void RestrictedDelayFilter::putDeadlockParts(GlobalState* a, std::size_t d,
                                             const Transition* const* transitions) {
    // The cut gives back a to the allocator. Both lists are members so that a failed
    // diagram operation leaves nothing behind.
    try {
        parts.push_back(a);
        cutByDeadlockAtoms(d, parts);
        while (!parts.empty()) {
            GlobalState* part = parts.front();
            parts.pop_front();
            if (!system->mayDelay(part)) {
                if (system->checkInvariants(part)) delayed.push_back(part);
                else release(part);
            } else {
                part->delay();
                if (!system->checkInvariants(part) || !applyClockAtoms(part, disjuncts[d])) {
                    release(part);
                    continue;
                }
                // The rest of the zone is left by going back in time only, so what delay
                // reaches inside the disjunct is the delayed zone cut once more.
                delayed.push_back(part);
                cutByDeadlockAtoms(d, delayed);
            }
            while (!delayed.empty()) {
                Successor out{delayed.front(), transitions};
                delayed.pop_front();
                output->put(&out);
            }
        }
    } catch (const CannotEvaluateExpression& e) {
        warn(e);
        releaseAll(parts, allocator.get());
        releaseAll(delayed, allocator.get());
    } catch (...) {
        releaseAll(parts, allocator.get());
        releaseAll(delayed, allocator.get());
        throw;
    }
}

void RestrictedDelayFilter::delayAcross(GlobalState* x, int from, std::vector<bool>& visited,
                                        const Transition* const* transitions) {
    const int n = static_cast<int>(disjuncts.size());
    for (int j = 0; j < n; ++j) {
        if (visited[j]) continue;
        GlobalState* y = delayWithin(x, from, j);
        if (!y) continue;
        visited[j] = true;
        delayAcross(y, j, visited, transitions);
        visited[j] = false;
        Successor out{y, transitions};
        output->put(&out);
    }
}

GlobalState* RestrictedDelayFilter::delayWithin(GlobalState* x, int from, int into) {
    // The supremum that delay approaches belongs to the next disjunct (x < 3 is left at
    // x == 3), so the strict upper bounds are relaxed before cutting.
    UnpackedRegion* z = x->getUnpackedZone()->relaxUpperBounds();
    if (!constrainByClockAtoms(x, z, disjuncts[into])) {
        Region::free(z);
        return nullptr;
    }
    GlobalState* y = x->copyDiscreteInto(allocator->allocate());
    y->getZone()->assign(*z);
    if (!applyClockAtoms(y, disjuncts[from])) {
        y->getZone()->assign(*z);
        if (!applyClockAtoms(y, disjuncts[into])) {
            Region::free(z);
            release(y);
            return nullptr;
        }
    }
    Region::free(z);
    y->delay();
    if (!system->checkInvariants(y) || !applyClockAtoms(y, disjuncts[into])) {
        release(y);
        return nullptr;
    }
    return y;
}
