/*
 * Tests each state against every disjunct of the query formula, restoring the zone between
 * disjuncts so each test starts from the same zone. The output gets the state once for each
 * disjunct it meets, and the state is then freed.
 */
#include "engine/QueryFilter.h"

#include <cstring>
#include <iostream>

#include "model/CannotEvaluateExpression.h"
#include "model/Region.h"
#include "model/UnpackedRegion.h"
#include "model/Warnings.h"

void QueryFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "expression") == 0) {
        disjuncts.clear();
        formula = value.get<AbstractTCTLExpression>();
        // The DNF is rebuilt from the new formula; with a null formula the disjuncts stay empty,
        // so put frees every state without output.
        if (formula) formula->toDNF(disjuncts);
    } else if (std::strcmp(name, "allocator") == 0) {
        allocator = value.get<Allocator>();
    }
}

bool QueryFilter::meets(const AbstractTCTLExpression::Conjunct& atoms, GlobalState* state) {
    try {
        for (const Ref<AbstractTCTLExpression>& atom : atoms)
            if (!atom->evaluate(state)) return false;
    } catch (const CannotEvaluateExpression& e) {
        // A failed evaluation counts as the disjunct not holding.
        if (Warnings::enabled()) std::cerr << "Cannot evaluate property: " << e.what() << '\n';
        return false;
    }
    // Atoms narrow the zone in place, so emptiness is only checked once, after the last atom.
    return state->closeNonEmpty();
}

bool QueryFilter::put(GlobalState* state) {
    const std::size_t n = disjuncts.size();
    for (std::size_t d = 0; d < n; ++d) {
        // Every disjunct except the last restores the zone that meets narrowed. The last needs no
        // copy because the state is freed right after. Example with n=2: d=0 saves and restores;
        // d=1 works on the state directly.
        if (d + 1 < n) {
            UnpackedRegion* saved = state->getZone()->unpack();
            try {
                if (meets(disjuncts[d], state)) output->put(state);
            } catch (...) {
                Region::free(saved);
                throw;
            }
            *state->getUnpackedZone() = *saved;
            Region::free(saved);
        } else if (meets(disjuncts[d], state)) {
            output->put(state);
        }
    }
    allocator->deallocate(state);
    return true;
}
