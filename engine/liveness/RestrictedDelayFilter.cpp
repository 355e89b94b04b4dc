#include "engine/liveness/RestrictedDelayFilter.h"

#include <algorithm>
#include <iostream>
#include <string_view>

#include "engine/deadlock/CDDDeadlockExpr.h"
#include "engine/deadlock/NotDeadlockExpr.h"
#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/DiagramError.h"
#include "model/base/Warnings.h"
#include "model/formulas/ClockExpr.h"
#include "model/states/GlobalState.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/UnpackedRegion.h"

namespace {

void warn(const CannotEvaluateExpression& e) {
    if (Warnings::enabled()) std::cerr << "Cannot evaluate expression: " << e.what() << '\n';
}

bool isClockAtom(const Ref<AbstractTCTLExpression>& atom) {
    return atom->getType() == AbstractTCTLExpression::kClock;
}

bool isDeadlockAtom(const Ref<AbstractTCTLExpression>& atom) {
    return atom->getType() == AbstractTCTLExpression::kDeadlock;
}

const Ref<DeadlockHelper>* helperOf(const Ref<AbstractTCTLExpression>& atom) {
    if (auto* d = dynamic_cast<CDDDeadlockExpr*>(atom.get())) return &d->getHelper();
    if (auto* n = dynamic_cast<NotDeadlockExpr*>(atom.get())) return &n->getHelper();
    return nullptr;
}

void releaseAll(AbstractTCTLExpression::StateList& states, Allocator* allocator) {
    for (GlobalState* state : states) allocator->deallocate(state);
    states.clear();
}

}  // namespace

RestrictedDelayFilter::~RestrictedDelayFilter() = default;

void RestrictedDelayFilter::setProperty(const char* name, const PropertyValue& value) {
    std::string_view key(name);
    if (key == "expression") {
        disjuncts.clear();
        firstDeadlockAtom.clear();
        discreteOnly.clear();
        helper = Ref<DeadlockHelper>();
        deadlockAmongSeveral = false;
        auto* formula = value.get<AbstractTCTLExpression>();
        tree.build(formula, warn);
        useTree = tree.normalFormSize() > FormulaTree::kLargestNormalForm;
        if (formula && !useTree) formula->toDNF(disjuncts);
        for (AbstractTCTLExpression::Conjunct& atoms : disjuncts) {
            auto split = std::stable_partition(atoms.begin(), atoms.end(),
                                               [](const auto& atom) { return !isDeadlockAtom(atom); });
            firstDeadlockAtom.push_back(static_cast<std::size_t>(split - atoms.begin()));
            discreteOnly.push_back(std::none_of(atoms.begin(), atoms.end(), [](const auto& atom) {
                return isClockAtom(atom) || isDeadlockAtom(atom);
            }));
            deadlockAmongSeveral = deadlockAmongSeveral || split != atoms.end();
            // Every deadlock atom of one system stands for the same set; one helper serves.
            for (auto it = split; it != atoms.end() && !helper; ++it)
                if (const Ref<DeadlockHelper>* h = helperOf(*it)) helper = *h;
        }
        deadlockAmongSeveral = deadlockAmongSeveral && disjuncts.size() > 1;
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

GlobalState* RestrictedDelayFilter::newCopy(GlobalState* state) {
    GlobalState* copy = state->copyInto(allocator->allocate());
    return copy;
}

void RestrictedDelayFilter::release(GlobalState* state) { allocator->deallocate(state); }

int RestrictedDelayFilter::holdingDisjuncts(GlobalState* state, Scratch& scratch) {
    // One flag per disjunct, set when it cannot hold on the state's discrete part.
    const int n = static_cast<int>(disjuncts.size());
    std::vector<bool>& flags = scratch.flags;
    flags.assign(static_cast<std::size_t>(n), false);
    int holding = 0;
    for (int i = 0; i < n; ++i) {
        flags[i] = !discreteAtomsHold(state, disjuncts[i]);
        if (!flags[i]) ++holding;
    }
    return holding;
}

RestrictedDelayFilter::Shape RestrictedDelayFilter::shapeOf(GlobalState* state, Scratch& scratch) {
    if (useTree) {
        const FormulaTree::Value value = tree.decide(state, scratch.decision);
        if (value == FormulaTree::Value::kFalse) return Shape::kNone;
        // A formula that holds on the whole discrete state leaves no atom to cut by.
        return value == FormulaTree::Value::kTrue || scratch.decision.convex ? Shape::kConvex : Shape::kUnion;
    }
    const int holding = holdingDisjuncts(state, scratch);
    if (holding == 0) return Shape::kNone;
    const std::vector<bool>& flags = scratch.flags;
    for (std::size_t i = 0; i < disjuncts.size(); ++i) {
        if (!flags[i] && discreteOnly[i]) {
            scratch.convexDisjunct = i;
            return Shape::kConvex;
        }
    }
    if (holding > 1) return Shape::kUnion;
    for (std::size_t i = 0; i < disjuncts.size(); ++i) {
        if (flags[i]) continue;
        scratch.convexDisjunct = i;
        return firstDeadlockAtom[i] < disjuncts[i].size() ? Shape::kUnion : Shape::kConvex;
    }
    return Shape::kNone;
}

bool RestrictedDelayFilter::cutConvex(GlobalState* state, const Scratch& scratch) {
    if (useTree) return tree.cut(state, scratch.decision);
    return applyClockAtoms(state, disjuncts[scratch.convexDisjunct]);
}

RestrictedDelayFilter::Shape RestrictedDelayFilter::shapeIn(GlobalState* state) { return shapeOf(state, asked); }

bool RestrictedDelayFilter::cutToFormula(GlobalState* state) {
    if (shapeOf(state, asked) != Shape::kConvex) throw Bug("Formula set is not convex");
    return cutConvex(state, asked);
}

cdd RestrictedDelayFilter::formulaSetIn(GlobalState* u) {
    if (useTree) {
        const FormulaTree::Value value = tree.decide(u, asked.decision);
        if (value == FormulaTree::Value::kFalse) return cdd(cdd_false);
        if (value == FormulaTree::Value::kTrue) return diagramReduce(u->getZone()->asCDD());
        return formulaSet(u, asked);
    }
    if (holdingDisjuncts(u, asked) == 0) return cdd(cdd_false);
    return formulaSet(u, asked);
}

bool RestrictedDelayFilter::put(Successor* successor) {
    GlobalState* s = successor->first;
    const Transition* const* transitions = successor->second;
    try {
        if (useTree) {
            // The tree leaves no single disjunct with deadlock atoms: those go through the
            // diagram, exact as well.
            const Shape shape = shapeOf(s, own);
            if (shape == Shape::kConvex) putConvex(s, transitions);
            else if (shape == Shape::kUnion) putUnionParts(s, transitions);
        } else {
            const int holding = holdingDisjuncts(s, own);
            // Several disjuncts: the formula's set may be any union of zones, with gaps and
            // touching boundaries along a delay line, so the delay goes through the diagram.
            // Both ways are exact for a single disjunct with deadlock atoms; in a formula of
            // several disjuncts the diagram (one deadlock computation per state, not two
            // cuts) was measured cheaper.
            if (holding > 1 || (holding == 1 && deadlockAmongSeveral)) {
                putUnionParts(s, transitions);
            } else if (holding == 1) {
                std::size_t i = 0;
                while (own.flags[i]) ++i;
                own.convexDisjunct = i;
                if (firstDeadlockAtom[i] < disjuncts[i].size()) {
                    GlobalState* a = newCopy(s);
                    if (applyClockAtoms(a, disjuncts[i])) putDeadlockParts(a, i, transitions);
                    else release(a);
                } else {
                    putConvex(s, transitions);
                }
            }
        }
    } catch (...) {
        release(s);
        throw;
    }
    release(s);
    return true;
}

void RestrictedDelayFilter::putConvex(GlobalState* s, const Transition* const* transitions) {
    GlobalState* a = newCopy(s);
    bool kept = cutConvex(a, own);
    if (kept && system->mayDelay(a)) {
        a->delay();
        kept = system->checkInvariants(a) && cutConvex(a, own);
    } else if (kept) {
        kept = system->checkInvariants(a);
    }
    if (!kept) {
        release(a);
        return;
    }
    Successor out{a, transitions};
    output->put(&out);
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

cdd RestrictedDelayFilter::formulaSet(GlobalState* u, Scratch& scratch) {
    if (useTree) return tree.setIn(u, scratch.decision, *allocator);
    const std::vector<bool>& flags = scratch.flags;
    // The atoms are applied as in a search (strict lower bounds stay strict) to a copy.
    GlobalState* c = newCopy(u);
    cdd set(cdd_false);
    try {
        cdd deadlocked;
        bool deadlockKnown = false;
        for (std::size_t i = 0; i < disjuncts.size(); ++i) {
            if (flags[i]) continue;
            c->getZone()->assign(*u->getZone());
            if (!applyClockAtoms(c, disjuncts[i])) continue;
            cdd part = c->getZone()->asCDD();
            for (std::size_t k = firstDeadlockAtom[i]; k < disjuncts[i].size(); ++k) {
                // u is closed under delay already, so its deadlocked part is that of
                // every valuation.
                if (!deadlockKnown) {
                    if (!helper) throw Bug("Deadlock atom without its helper");
                    deadlocked = helper->computeDeadlock(u);
                    deadlockKnown = true;
                }
                if (dynamic_cast<CDDDeadlockExpr*>(disjuncts[i][k].get())) part = diagramAnd(part, deadlocked);
                else part = diagramMinus(part, deadlocked);
            }
            set = diagramOr(set, part);
        }
    } catch (...) {
        release(c);
        throw;
    }
    release(c);
    return diagramReduce(set);
}

void RestrictedDelayFilter::putUnionParts(GlobalState* s, const Transition* const* transitions) {
    const int n = static_cast<int>(disjuncts.size());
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
    for (int i = 0; i < n && !whole; ++i) whole = !own.flags[i] && discreteOnly[i];
    try {
        Cover cover = Cover::kNone;
        if (!whole && !useTree) cover = coverOf(u);
        whole = whole || cover == Cover::kWhole;
        if (cover == Cover::kOne || cover == Cover::kEmpty) {
            release(u);
            u = nullptr;
            if (cover == Cover::kOne) putConvex(s, transitions);
            return;
        }
        if (!whole) whole = putParts(s, u, delays, transitions);
    } catch (const CannotEvaluateExpression& e) {
        warn(e);
    } catch (...) {
        releaseCuts();
        if (u) release(u);
        throw;
    }
    releaseCuts();
    if (!whole) {
        if (u) release(u);
        return;
    }
    Successor out{u, transitions};
    output->put(&out);
}

// The formula's set on u is the union of the holding disjuncts' sets on u. Where one of
// them holds every other (or the others miss u), that union is the one disjunct's set, a
// zone, and the convex way is exact: every delay from s within the invariants stays in u,
// where the formula and the disjunct agree. Where that set is all of u, every such delay
// stays in the formula and u is the answer; where no disjunct meets u, nothing is. All
// are zone cuts and inclusions, no diagram.
RestrictedDelayFilter::Cover RestrictedDelayFilter::coverOf(GlobalState* u) {
    const std::vector<bool>& flags = own.flags;
    for (std::size_t i = 0; i < disjuncts.size(); ++i)
        if (!flags[i] && firstDeadlockAtom[i] < disjuncts[i].size()) return Cover::kNone;
    Cover cover = Cover::kNone;
    try {
        for (std::size_t i = 0; i < disjuncts.size() && cover == Cover::kNone; ++i) {
            if (flags[i]) continue;
            GlobalState* c = newCopy(u);
            cuts.push_back(c);
            if (!applyClockAtoms(c, disjuncts[i])) {
                cuts.pop_back();
                release(c);
                continue;
            }
            cutDisjuncts.push_back(i);
            if (c->getZone()->relation(*u->getZone()) == Zone::Equal) cover = Cover::kWhole;
        }
        for (std::size_t k = 0; k < cuts.size() && cover == Cover::kNone; ++k) {
            bool holdsAll = true;
            for (std::size_t j = 0; j < cuts.size() && holdsAll; ++j) {
                const Zone::Relation r = cuts[j]->getZone()->relation(*cuts[k]->getZone());
                holdsAll = j == k || r == Zone::Subset || r == Zone::Equal;
            }
            if (holdsAll) {
                own.convexDisjunct = cutDisjuncts[k];
                cover = Cover::kOne;
            }
        }
        if (cuts.empty()) cover = Cover::kEmpty;
    } catch (...) {
        releaseCuts();
        throw;
    }
    // The diagram way builds the formula's set from the cuts.
    if (cover != Cover::kNone) releaseCuts();
    return cover;
}

void RestrictedDelayFilter::releaseCuts() {
    for (GlobalState* c : cuts) release(c);
    cuts.clear();
    cutDisjuncts.clear();
}

bool RestrictedDelayFilter::putParts(GlobalState* s, GlobalState* u, bool delays,
                                     const Transition* const* transitions) {
    const int d = u->getZone()->getDimension();
    const cdd within = u->getZone()->asCDD();
    cdd set(cdd_false);
    if (cuts.empty()) {
        set = formulaSet(u, own);
    } else {
        // coverOf's cuts: the holding disjuncts' sets on u, no deadlock atom among them.
        for (GlobalState* c : cuts) set = diagramOr(set, c->getZone()->asCDD());
        set = diagramReduce(set);
    }
    const cdd outside = diagramReduce(diagramMinus(within, set));
    if (outside.edge() == cdd_false) return true;
    cdd reach = set;
    if (delays) {
        // Every delay from s within the invariants stays in u (a zone), so it stays in
        // the formula exactly when it avoids u minus the formula's set.
        diagrams.split(outside, d, blocked, false);
        const cdd start = diagramReduce(diagramAnd(s->getZone()->asCDD(), set));
        reach = diagramReduce(diagramAnd(diagrams.reachAvoiding(start, blocked, d), within));
    }
    DbmScratch record(d);
    while (reach.edge() != cdd_false) {
        GlobalState* part = u->copyDiscreteInto(allocator->allocate());
        try {
            if (!DiagramZones::take(reach, record.get(), part->getUnpackedZone())) {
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
    return false;
}
