/*
 * Default behaviour for formulas: filtering a state list through evaluate, adding no clocks, a
 * one-conjunct normal form, and printing through a handle.
 */
#include "model/formulas/AbstractTCTLExpression.h"

#include <ostream>

#include "model/states/Allocator.h"
#include "model/states/GlobalState.h"

void AbstractTCTLExpression::constrain(StateList& states, Allocator* allocator) {
    for (auto it = states.begin(); it != states.end();) {
        GlobalState* s = *it;
        // closeNonEmpty runs only when evaluate held; a state failing either is freed and removed,
        // with erase returning the next position.
        if (evaluate(s) && s->closeNonEmpty()) {
            ++it;
        } else {
            allocator->deallocate(s);
            it = states.erase(it);
        }
    }
}

void AbstractTCTLExpression::collectClocks(std::set<int32_t>&) {}

void AbstractTCTLExpression::toDNF(DNF& conjuncts) {
    conjuncts.push_back(Conjunct{Ref<AbstractTCTLExpression>(this)});
}

std::ostream& operator<<(std::ostream& out, const Ref<AbstractTCTLExpression>& formula) {
    if (formula) {
        formula->print(out);
    } else {
        out << "(NULL)";
    }
    return out;
}
