/*
 * Lets time pass for each successor only where the query formula holds, splitting the result into
 * states that are put out one by one. put drops the disjuncts whose integer atoms fail. It then
 * takes one of two paths. The diagram path (putUnionParts, formulaSet, reachAvoiding, putParts)
 * restricts delay exactly to a union. The per-disjunct path cuts the state, delays it, and follows
 * chains into other disjuncts (delayAcross, delayWithin, reachedBefore), or splits it by deadlock
 * atoms (putDeadlockParts). Several members are scratch shared across calls, so puts must not
 * nest: flags, reached and reachedCount, the three zones slots, and the parts and delayed lists.
 */
#include "engine/RestrictedDelayFilter.h"

#include <algorithm>
#include <iostream>
#include <string_view>

#include "engine/CDDDeadlockExpr.h"
#include "engine/NotDeadlockExpr.h"
#include "model/Bug.h"
#include "model/CannotEvaluateExpression.h"
#include "model/ClockExpr.h"
#include "model/DbmScratch.h"
#include "model/DiagramError.h"
#include "model/GlobalState.h"
#include "model/UnpackedRegion.h"
#include "model/Warnings.h"

namespace {

// Prints only when warnings are enabled. Every caller then treats the failed atom as not holding.
void warn(const CannotEvaluateExpression& e) {
    if (Warnings::enabled()) std::cerr << "Cannot evaluate expression: " << e.what() << '\n';
}

bool isClockAtom(const Ref<AbstractTCTLExpression>& atom) {
    return atom->getType() == AbstractTCTLExpression::kClock;
}

bool isDeadlockAtom(const Ref<AbstractTCTLExpression>& atom) {
    return atom->getType() == AbstractTCTLExpression::kDeadlock;
}

// Returns the address of the helper held by either deadlock expression type, or null for any other
// atom.
const Ref<DeadlockHelper>* helperOf(const Ref<AbstractTCTLExpression>& atom) {
    if (auto* d = dynamic_cast<CDDDeadlockExpr*>(atom.get())) return &d->getHelper();
    if (auto* n = dynamic_cast<NotDeadlockExpr*>(atom.get())) return &n->getHelper();
    return nullptr;
}

cdd both(const cdd& a, const cdd& b) { return cdd(DiagramError::check(cdd_apply(a, b, CDD_AND))); }

cdd without(const cdd& a, const cdd& b) {
    return cdd(DiagramError::check(cdd_apply(a, cdd_neg(b), CDD_AND)));
}

// Disjunction built by De Morgan: not(not a and not b).
cdd either(const cdd& a, const cdd& b) {
    return cdd(cdd_neg(DiagramError::check(cdd_apply(cdd_neg(a), cdd_neg(b), CDD_AND))));
}

cdd reduced(const cdd& a) { return cdd(DiagramError::check(cdd_reduce(a))); }

// Returns every state to the allocator and empties the list, so the member lists can be reused
// after a failure.
void releaseAll(AbstractTCTLExpression::StateList& states, Allocator* allocator) {
    for (GlobalState* state : states) allocator->deallocate(state);
    states.clear();
}

}  // namespace

// Frees every reached block, including those beyond reachedCount that were kept for reuse.
RestrictedDelayFilter::~RestrictedDelayFilter() {
    for (UnpackedRegion* zone : zones) Region::free(zone);
    for (auto& list : reached)
        for (UnpackedRegion* zone : list) Region::free(zone);
}

void RestrictedDelayFilter::setProperty(const char* name, const PropertyValue& value) {
    std::string_view key(name);
    // Every table derived from the formula is cleared first, so a new expression never mixes with
    // the old one's disjuncts or helper.
    if (key == "expression") {
        disjuncts.clear();
        firstDeadlockAtom.clear();
        discreteOnly.clear();
        helper = Ref<DeadlockHelper>();
        if (auto* formula = value.get<AbstractTCTLExpression>()) formula->toDNF(disjuncts);
        bool anyDeadlockAtom = false;
        for (AbstractTCTLExpression::Conjunct& atoms : disjuncts) {
            // Deadlock atoms move to the end, with order kept. Example: [x<3, deadlock, i==1]
            // becomes [x<3, i==1, deadlock], and firstDeadlockAtom gets 2.
            auto split = std::stable_partition(atoms.begin(), atoms.end(),
                                               [](const auto& atom) { return !isDeadlockAtom(atom); });
            firstDeadlockAtom.push_back(static_cast<std::size_t>(split - atoms.begin()));
            anyDeadlockAtom = anyDeadlockAtom || split != atoms.end();
            // True when the disjunct has neither clock nor deadlock atoms.
            discreteOnly.push_back(std::none_of(atoms.begin(), atoms.end(), [](const auto& atom) {
                return isClockAtom(atom) || isDeadlockAtom(atom);
            }));
            // Every deadlock atom of one system stands for the same set; one helper serves.
            for (auto it = split; it != atoms.end() && !helper; ++it)
                if (const Ref<DeadlockHelper>* h = helperOf(*it)) helper = *h;
        }
        // A single disjunct with deadlock atoms goes through putDeadlockParts. With two or more
        // disjuncts and any deadlock atom, the diagram path is taken instead.
        delayThroughDiagram = anyDeadlockAtom && disjuncts.size() > 1;
    } else if (key == "system") {
        system = Ref<System>(value.get<System>());
    } else if (key == "allocator") {
        allocator = Ref<Allocator>(value.get<Allocator>());
    }
}

// Clock and deadlock atoms are skipped here; they are applied later, to a zone.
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

// evaluate narrows the state's zone in place and its answer is unused. Emptiness is found by
// closeNonEmpty after each atom.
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

// Each clock atom narrows the given zone through ClockExpr::constrainRegion; the state's own zone
// is left as it is.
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

// The copy is a new allocator block owned by the caller and given back through release.
GlobalState* RestrictedDelayFilter::newCopy(GlobalState* state) {
    GlobalState* copy = state->copyInto(allocator->allocate());
    return copy;
}

void RestrictedDelayFilter::release(GlobalState* state) { allocator->deallocate(state); }

bool RestrictedDelayFilter::put(Successor* successor) {
    GlobalState* s = successor->first;
    const Transition* const* transitions = successor->second;
    const int n = static_cast<int>(disjuncts.size());
    // One flag per disjunct: excluded from this put, or already entered along the chain of
    // delays in progress. Puts never nest on one filter, so one vector serves every put.
    std::vector<bool>& excluded = flags;
    excluded.assign(static_cast<std::size_t>(n), false);
    // A disjunct whose integer atoms fail is left out of every path for this put.
    for (int i = 0; i < n; ++i) excluded[i] = !discreteAtomsHold(s, disjuncts[i]);
    // On the diagram path s is released on both normal and exceptional exit, just as at the end of
    // the per-disjunct path.
    if (delayThroughDiagram) {
        try {
            putUnionParts(s, excluded, transitions);
        } catch (...) {
            release(s);
            throw;
        }
        release(s);
        return true;
    }

    // reached only grows, so its blocks are reused. Resetting the counts makes the zones of
    // earlier puts invisible.
    if (reached.size() < static_cast<std::size_t>(n)) reached.resize(static_cast<std::size_t>(n));
    reachedCount.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        if (excluded[i]) continue;
        // Each disjunct gets its own copy, since applyClockAtoms narrows the zone in place.
        GlobalState* a = newCopy(s);
        if (!applyClockAtoms(a, disjuncts[i])) {
            release(a);
            continue;
        }
        // Only reached with a single disjunct, since otherwise delayThroughDiagram holds.
        // putDeadlockParts takes over a.
        if (firstDeadlockAtom[i] < disjuncts[i].size()) {
            putDeadlockParts(a, static_cast<std::size_t>(i), transitions);
            continue;
        }
        if (system->mayDelay(a)) {
            a->delay();
            // Delay may leave the disjunct, so invariants and clock atoms cut a back into it.
            if (!system->checkInvariants(a) || !applyClockAtoms(a, disjuncts[i])) {
                release(a);
                continue;
            }
            // Marking i visited keeps the chain from re-entering it. Recording a's zone stops
            // chains from other disjuncts that later reach inside it; the return value is not used
            // here.
            excluded[i] = true;
            if (n > 1) reachedBefore(i, a);
            delayAcross(a, i, excluded, transitions);
            excluded[i] = false;
        } else if (!system->checkInvariants(a)) {
            release(a);
            continue;
        }
        // a is put out after everything its chain reached.
        Successor out{a, transitions};
        output->put(&out);
    }
    release(s);
    return true;
}

void RestrictedDelayFilter::cutByDeadlockAtoms(std::size_t d,
                                               AbstractTCTLExpression::StateList& states) {
    const AbstractTCTLExpression::Conjunct& atoms = disjuncts[d];
    // Each deadlock atom replaces the list by its parts. The loop stops once nothing is left.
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
            // A part that cannot delay is put out as is if its invariants hold.
            if (!system->mayDelay(part)) {
                if (system->checkInvariants(part)) delayed.push_back(part);
                else release(part);
            } else {
                // After delay the part is cut by invariants, clock atoms and deadlock atoms again,
                // which may split it further.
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
            // The output takes over each state block.
            while (!delayed.empty()) {
                Successor out{delayed.front(), transitions};
                delayed.pop_front();
                output->put(&out);
            }
        }
    } catch (const CannotEvaluateExpression& e) {
        // A failed evaluation drops everything still pending and returns normally. Any other
        // exception is rethrown after the same cleanup.
        warn(e);
        releaseAll(parts, allocator.get());
        releaseAll(delayed, allocator.get());
    } catch (...) {
        releaseAll(parts, allocator.get());
        releaseAll(delayed, allocator.get());
        throw;
    }
}

// Depth-first over the unvisited disjuncts. For each j, y is the part of x's delay that lies in j;
// its chain is followed before y itself is put out. x is put out by the caller.
void RestrictedDelayFilter::delayAcross(GlobalState* x, int from, std::vector<bool>& visited,
                                        const Transition* const* transitions) {
    const int n = static_cast<int>(disjuncts.size());
    for (int j = 0; j < n; ++j) {
        if (visited[j]) continue;
        GlobalState* y = delayWithin(x, from, j);
        if (!y) continue;
        // What delay reaches from a smaller zone of the disjunct it reaches from the larger
        // one too: on each delay line the formula's intervals that follow are the same, and
        // a disjunct entered before on the larger zone's chain holds on one interval of the
        // line, which that earlier entry already follows to its end. Without this, chains of
        // overlapping disjuncts are tried in every order, factorially many.
        if (reachedBefore(j, y)) {
            release(y);
            continue;
        }
        visited[j] = true;
        delayAcross(y, j, visited, transitions);
        visited[j] = false;
        Successor out{y, transitions};
        output->put(&out);
    }
}

// Relation results 2 and 4 count as already reached. Otherwise y's zone is copied into the next
// block.
bool RestrictedDelayFilter::reachedBefore(int disjunct, const GlobalState* y) {
    std::vector<UnpackedRegion*>& list = reached[static_cast<std::size_t>(disjunct)];
    std::size_t& count = reachedCount[static_cast<std::size_t>(disjunct)];
    const Region* zone = y->getZone();
    for (std::size_t k = 0; k < count; ++k) {
        const int r = zone->relation(*list[k]);
        if (r == 2 || r == 4) return true;
    }
    const int d = zone->getDimension();
    // Example: with count 0 and an empty list, one slot is added, a block of dimension d is
    // created, the zone is copied, and count becomes 1.
    if (count == list.size()) list.push_back(nullptr);
    // A block is replaced only when missing or of another dimension.
    if (!list[count] || list[count]->getDimension() != d) {
        Region::free(list[count]);
        list[count] = nullptr;
        list[count] = UnpackedRegion::create(d, false);
    }
    y->getUnpackedZone()->copyTo(list[count]);
    ++count;
    return false;
}

GlobalState* RestrictedDelayFilter::delayWithin(GlobalState* x, int from, int into) {
    // The supremum that delay approaches belongs to the next disjunct (x < 3 is left at
    // x == 3), so the strict upper bounds are relaxed before cutting.
    UnpackedRegion* z = x->getUnpackedZone()->relaxUpperBounds();
    // z is a new region and is freed on every path out. If into's clock atoms empty the relaxed
    // zone, delay cannot enter that disjunct.
    if (!constrainByClockAtoms(x, z, disjuncts[into])) {
        Region::free(z);
        return nullptr;
    }
    // y gets x's discrete part and the relaxed zone. from's clock atoms are tried first; if they
    // empty it, the zone is reset and into's atoms are used.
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
    // After delay, invariants and into's clock atoms cut y back into the target disjunct. The
    // caller owns the returned block.
    y->delay();
    if (!system->checkInvariants(y) || !applyClockAtoms(y, disjuncts[into])) {
        release(y);
        return nullptr;
    }
    return y;
}

// Slot k is one of three working zones: 0 for the blocked walk and 1 for the start walk in
// reachAvoiding, 2 for future. This lets future run inside the walk over slot 1 without clobbering
// it. A zone is reallocated only when its dimension changes.
UnpackedRegion* RestrictedDelayFilter::scratch(int k, int dimension) {
    if (!zones[k] || zones[k]->getDimension() != dimension) {
        Region::free(zones[k]);
        zones[k] = nullptr;
        zones[k] = UnpackedRegion::create(dimension, true);
    }
    return zones[k];
}

// The set is the union over active disjuncts of u's zone cut by their clock atoms. It is then
// intersected with the deadlocked set for CDDDeadlockExpr atoms, and has that set removed for the
// other deadlock atoms.
cdd RestrictedDelayFilter::formulaSet(GlobalState* u, const std::vector<bool>& excluded) {
    // The atoms are applied as in a search (strict lower bounds stay strict) to a copy.
    GlobalState* c = newCopy(u);
    cdd set(cdd_false);
    try {
        // The check sits inside the try so that c is released when it throws.
        if (!helper) throw Bug("Deadlock atom without its helper");
        cdd deadlocked;
        bool deadlockKnown = false;
        for (std::size_t i = 0; i < disjuncts.size(); ++i) {
            if (excluded[i]) continue;
            // c's zone is reset for each disjunct, since applyClockAtoms narrows it.
            c->getZone()->assign(*u->getZone());
            if (!applyClockAtoms(c, disjuncts[i])) continue;
            cdd part = c->getZone()->asCDD();
            for (std::size_t k = firstDeadlockAtom[i]; k < disjuncts[i].size(); ++k) {
                // u is delayed already, so its deadlocked part is that of every valuation.
                if (!deadlockKnown) {
                    // Computed at most once per call, and only if some active disjunct has a
                    // deadlock atom.
                    deadlocked = helper->computeDeadlock(u);
                    deadlockKnown = true;
                }
                if (dynamic_cast<CDDDeadlockExpr*>(disjuncts[i][k].get())) part = both(part, deadlocked);
                else part = without(part, deadlocked);
            }
            set = either(set, part);
        }
    } catch (...) {
        release(c);
        throw;
    }
    release(c);
    return reduced(set);
}

// Each zone that takeZone yields from the diagram is opened by sp, and the results are joined.
cdd RestrictedDelayFilter::future(const cdd& diagram, int d) {
    UnpackedRegion* zone = scratch(2, d);
    DbmScratch record(zone->getDimension());
    cdd rest = reduced(diagram);
    cdd result(cdd_false);
    while (takeZone(rest, record.get(), zone)) {
        zone->sp();
        result = either(result, zone->asCDD());
    }
    return result;
}

cdd RestrictedDelayFilter::reachAvoiding(const cdd& start, const cdd& blocked, int d) {
    DbmScratch record(d);
    UnpackedRegion* zone = scratch(0, d);
    blockedZones.clear();
    blockedFutures.clear();
    cdd rest = blocked;
    // Each blocked zone is kept together with its future, so the start walk below can test it
    // against every start zone.
    while (takeZone(rest, record.get(), zone)) {
        blockedZones.push_back(zone->asCDD());
        zone->sp();
        blockedFutures.push_back(zone->asCDD());
    }
    // From one zone a, a valuation is reached avoiding every blocked zone b exactly when
    // it is reached avoiding each: of two delays from a, the shorter is the end of the
    // longer. Avoiding one convex b, either nothing of b lies in its past, or it is
    // reached from a point of a that b's future holds but b does not (b lies behind it).
    cdd reached(cdd_false);
    UnpackedRegion* from = scratch(1, d);
    rest = start;
    while (takeZone(rest, record.get(), from)) {
        cdd a = from->asCDD();
        from->sp();
        cdd avoiding = from->asCDD();
        // later stays fixed as a's whole future, while avoiding shrinks with each blocked zone.
        const cdd later = avoiding;
        for (std::size_t k = 0; k < blockedZones.size(); ++k) {
            cdd clear = without(later, blockedFutures[k]);
            cdd behind = future(without(both(a, blockedFutures[k]), blockedZones[k]), d);
            avoiding = both(avoiding, either(clear, behind));
            avoiding = reduced(avoiding);
            // Once nothing is left, no further blocked zone can add to this start zone.
            if (avoiding.edge() == cdd_false) break;
        }
        reached = either(reached, avoiding);
    }
    return reduced(reached);
}

void RestrictedDelayFilter::putUnionParts(GlobalState* s, const std::vector<bool>& excluded,
                                          const Transition* const* transitions) {
    const int n = static_cast<int>(disjuncts.size());
    bool anyActive = false;
    for (int i = 0; i < n; ++i) anyActive = anyActive || !excluded[i];
    // With every disjunct excluded there is nothing to reach, and s is released by put.
    if (!anyActive) return;
    // u: every valuation that delay reaches from s within the invariants.
    GlobalState* u = newCopy(s);
    const bool delays = system->mayDelay(u);
    if (delays) u->delay();
    if (!system->checkInvariants(u) || !u->closeNonEmpty()) {
        release(u);
        return;
    }
    // A disjunct of integer atoms holds on all of u, so time passes there freely.
    bool whole = false;
    // If any active disjunct is of integer atoms only, all of u is inside the formula.
    for (int i = 0; i < n && !whole; ++i) whole = !excluded[i] && discreteOnly[i];
    try {
        if (!whole) whole = putParts(s, u, excluded, delays, transitions);
    } catch (const CannotEvaluateExpression& e) {
        // A failed evaluation leaves whole false, so u is released. Parts already put out stay put
        // out.
        warn(e);
    } catch (...) {
        release(u);
        throw;
    }
    if (!whole) {
        release(u);
        return;
    }
    Successor out{u, transitions};
    output->put(&out);
}

bool RestrictedDelayFilter::putParts(GlobalState* s, GlobalState* u, const std::vector<bool>& excluded,
                                     bool delays, const Transition* const* transitions) {
    const int d = u->getZone()->getDimension();
    const cdd within = u->getZone()->asCDD();
    const cdd set = formulaSet(u, excluded);
    const cdd blocked = reduced(without(within, set));
    // Nothing of u lies outside the formula, so the caller puts out u whole.
    if (blocked.edge() == cdd_false) return true;
    cdd reach = set;
    if (delays) {
        // Delay starts only from valuations of s that are already inside the formula.
        const cdd start = reduced(both(s->getZone()->asCDD(), set));
        reach = reduced(both(reachAvoiding(start, blocked, d), within));
    }
    DbmScratch record(d);
    while (reach.edge() != cdd_false) {
        // Each zone of reach becomes its own state: a copy of u's discrete part, with the zone
        // filled by takeZone.
        GlobalState* part = u->copyDiscreteInto(allocator->allocate());
        try {
            if (!takeZone(reach, record.get(), part->getUnpackedZone())) {
                release(part);
                break;
            }
        } catch (...) {
            release(part);
            throw;
        }
        Successor out{part, transitions};
        output->put(&out);
    }
    // Returns false even when no part was put out, so the caller always releases u.
    return false;
}
