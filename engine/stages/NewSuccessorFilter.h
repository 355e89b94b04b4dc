#ifndef OSTREL_ENGINE_STAGES_NEWSUCCESSORFILTER_H
#define OSTREL_ENGINE_STAGES_NEWSUCCESSORFILTER_H

#include <cstdint>
#include <vector>

#include "engine/pipeline/AbstractFilter.h"
#include "engine/stages/Successor.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"
#include "model/states/Allocator.h"

// Takes the transitions of a successor: clock guards (each followed by a closure), moves,
// the system's before-update, the assignments in list order, the after-update, then the
// real-cost bound. A state that fails any of them, or whose updates cannot be evaluated,
// is dropped (its block goes back to the allocator and put answers false).
class NewSuccessorFilter : public AbstractFilter<Successor, Successor> {
public:
    using Connectable::setProperty;
    // "minCost", "system" (also copies the system-level updates), "allocator", "realCost".
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    static NewSuccessorFilter* create() { return new NewSuccessorFilter(); }

private:
    bool drop(GlobalState* state);
    void run(Expression* update, GlobalState* state);

    Ref<System> system;
    Ref<Allocator> allocator;
    CostFunction realCost = nullptr;
    int minCost = kNoCostBound;
    Ref<Expression> beforeUpdate;
    Ref<Expression> afterUpdate;
    std::vector<int32_t> out;
};

#endif
