/*
 * Turns a state and its null-terminated transition list into the successor state in place. Every
 * guard is checked first, then locations move, then the system updates wrap the edge assignments.
 * Any failure, including an expression that cannot be evaluated, frees the state through drop and
 * answers false. A survivor is forwarded only while its real cost stays below the bound.
 */
#include "engine/stages/NewSuccessorFilter.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "model/base/CannotEvaluateExpression.h"
#include "model/base/Warnings.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"

void NewSuccessorFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "minCost") == 0) {
        // A null value leaves the bound as it was.
        if (const int* c = value.get<int>()) minCost = *c;
    } else if (std::strcmp(name, "system") == 0) {
        system = value.get<System>();
        beforeUpdate = system ? system->getBeforeUpdate() : Ref<Expression>();
        afterUpdate = system ? system->getAfterUpdate() : Ref<Expression>();
        std::size_t size = 1;
        // The scratch buffer gets the larger getSize() of the two updates, at least 1: sizes 3 and
        // 0 give 3.
        if (beforeUpdate) size = std::max(size, std::size_t(std::max(beforeUpdate->getSize(), 1)));
        if (afterUpdate) size = std::max(size, std::size_t(std::max(afterUpdate->getSize(), 1)));
        out.assign(size, 0);
    } else if (std::strcmp(name, "allocator") == 0) {
        allocator = value.get<Allocator>();
    } else if (std::strcmp(name, "realCost") == 0) {
        realCost = value.costFunction();
    }
}

bool NewSuccessorFilter::drop(GlobalState* state) {
    allocator->deallocate(state);
    return false;
}

void NewSuccessorFilter::run(Expression* update, GlobalState* state) {
    update->eval(state, out.data());
}

bool NewSuccessorFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    const Transition* const* transitions = successor->second;
    try {
        for (const Transition* const* t = transitions; *t != nullptr; ++t) {
            if (!(*t)->evaluateClockGuard(state)) return drop(state);
            if (!state->closeNonEmpty()) return drop(state);
        }
        // Locations change only after all guards passed, so guards read the source locations.
        for (const Transition* const* t = transitions; *t != nullptr; ++t)
            state->setLocation((*t)->getProcessIndex(), (*t)->getTarget());
        if (beforeUpdate) run(beforeUpdate.get(), state);
        for (const Transition* const* t = transitions; *t != nullptr; ++t) (*t)->apply(state);
        if (afterUpdate) run(afterUpdate.get(), state);
    } catch (const CannotEvaluateExpression& e) {
        if (Warnings::enabled()) std::cerr << "State discarded: " << e.what() << '\n';
        return drop(state);
    }
    // Equal cost is cut too: bound 10 drops a state of cost 10.
    if (realCost != nullptr && realCost(state) >= minCost) return drop(state);
    return output->put(successor);
}
