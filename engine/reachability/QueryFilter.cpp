/*
 * Tests each state against the query, through its disjuncts or through a FormulaTree when the
 * normal form is too large. setProperty must see "expression" before put runs: it builds the tree,
 * chooses useTree, and reorders each disjunct to put convex atoms before deadlock atoms. put tries
 * every disjunct on the same state and restores the zone between tries, because meets cuts it in
 * place. Split parts are copies freed right after they are sent, and the input state is freed at
 * the end of put.
 */
#include "engine/reachability/QueryFilter.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "engine/deadlock/DiagramZones.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/Warnings.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/Region.h"
#include "model/zones/UnpackedRegion.h"

namespace {

// The deadlock atoms hold on a part of a zone that need not be convex: they cannot cut a
// state in place but replace it by a list of states.
bool splitsZones(const Ref<AbstractTCTLExpression>& atom) {
    return atom->getType() == AbstractTCTLExpression::kDeadlock;
}

void warn(const CannotEvaluateExpression& e) {
    if (Warnings::enabled()) std::cerr << "Cannot evaluate property: " << e.what() << '\n';
}

}  // namespace

void QueryFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "expression") == 0) {
        disjuncts.clear();
        firstSplitting.clear();
        formula = value.get<AbstractTCTLExpression>();
        tree.build(formula.get(), warn);
        // The tree is used only when the normal form would exceed kLargestNormalForm; otherwise
        // disjuncts are filled and the tree path is never taken.
        useTree = tree.normalFormSize() > FormulaTree::kLargestNormalForm;
        if (formula && !useTree) formula->toDNF(disjuncts);
        // A conjunction holds on the same valuations in any order, and cutting by the
        // convex atoms first leaves the deadlock computation a smaller zone.
        for (AbstractTCTLExpression::Conjunct& atoms : disjuncts) {
            // stable_partition keeps the order within each group, and the returned iterator marks
            // the first deadlock atom. Example: [x<3, deadlock, y==1] becomes [x<3, y==1,
            // deadlock], with firstSplitting 2.
            auto split = std::stable_partition(atoms.begin(), atoms.end(),
                                               [](const auto& atom) { return !splitsZones(atom); });
            firstSplitting.push_back(static_cast<std::size_t>(split - atoms.begin()));
        }
    } else if (std::strcmp(name, "allocator") == 0) {
        allocator = value.get<Allocator>();
    }
}

bool QueryFilter::meets(std::size_t d, GlobalState* state) {
    const AbstractTCTLExpression::Conjunct& atoms = disjuncts[d];
    try {
        // A failing atom ends the disjunct with false. An atom that cannot be evaluated does the
        // same, after a warning.
        for (std::size_t k = 0; k < firstSplitting[d]; ++k)
            if (!atoms[k]->evaluate(state)) return false;
    } catch (const CannotEvaluateExpression& e) {
        warn(e);
        return false;
    }
    // The zone is closed and checked for emptiness only after all the convex atoms have run.
    return state->closeNonEmpty();
}

void QueryFilter::putParts(std::size_t d, GlobalState* state) {
    const AbstractTCTLExpression::Conjunct& atoms = disjuncts[d];
    parts.clear();
    // The splitting atoms work on a copy, so the state itself stays as meets left it for the
    // output and for the zone restore in put.
    parts.push_back(state->copyInto(allocator->allocate()));
    try {
        try {
            // The loop stops early once no part is left, since later atoms could only cut an empty
            // list.
            for (std::size_t k = firstSplitting[d]; k < atoms.size() && !parts.empty(); ++k)
                atoms[k]->constrain(parts, allocator.get());
        } catch (const CannotEvaluateExpression& e) {
            warn(e);
            // An unevaluable atom drops every part, so this disjunct sends nothing on.
            for (GlobalState* part : parts) allocator->deallocate(part);
            parts.clear();
        }
        while (!parts.empty()) {
            GlobalState* part = parts.front();
            // A part is popped only after put returns, so if put throws, the outer handler still
            // frees it.
            output->put(part);
            parts.pop_front();
            allocator->deallocate(part);
        }
    } catch (...) {
        for (GlobalState* part : parts) allocator->deallocate(part);
        parts.clear();
        throw;
    }
}

void QueryFilter::putByTree(GlobalState* state) {
    const FormulaTree::Value value = tree.decide(state, decision);
    if (value == FormulaTree::Value::kTrue) {
        output->put(state);
        return;
    }
    if (value == FormulaTree::Value::kFalse) return;
    // A convex decision cuts the state in place; put frees the state afterwards.
    if (decision.convex) {
        if (tree.cut(state, decision)) output->put(state);
        return;
    }
    // The deadlock computation wants a closed zone.
    if (!state->closeNonEmpty()) return;
    cdd rest = tree.setIn(state, decision, *allocator);
    DbmScratch record(state->getZone()->getDimension());
    // Each take moves one zone of the diagram into a fresh part. The loop ends when the diagram is
    // empty, or earlier when take yields nothing.
    while (rest.edge() != cdd_false) {
        GlobalState* part = state->copyDiscreteInto(allocator->allocate());
        try {
            if (!DiagramZones::take(rest, record.get(), part->getUnpackedZone())) {
                allocator->deallocate(part);
                return;
            }
            output->put(part);
        } catch (...) {
            allocator->deallocate(part);
            throw;
        }
        // The output must copy what it keeps, because each part is freed right after put.
        allocator->deallocate(part);
    }
}

bool QueryFilter::put(GlobalState* state) {
    if (useTree) {
        putByTree(state);
        allocator->deallocate(state);
        return true;
    }
    const std::size_t n = disjuncts.size();
    for (std::size_t d = 0; d < n; ++d) {
        // A snapshot is taken before every disjunct except the last, because meets cuts the zone
        // in place. The last disjunct may leave the zone cut, since the state is freed afterwards.
        // Example: with three disjuncts, snapshots are taken for d = 0 and d = 1.
        UnpackedRegion* saved = d + 1 < n ? state->getZone()->unpack() : nullptr;
        try {
            if (meets(d, state)) {
                if (firstSplitting[d] < disjuncts[d].size()) {
                    putParts(d, state);
                } else {
                    // With no splitting atom, the cut state itself is sent on.
                    output->put(state);
                }
            }
        } catch (...) {
            Region::free(saved);
            throw;
        }
        if (saved) {
            *state->getUnpackedZone() = *saved;
            Region::free(saved);
        }
    }
    // Every path frees the input here, including the case where no disjunct matched.
    allocator->deallocate(state);
    return true;
}
