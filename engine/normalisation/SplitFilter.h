#ifndef OSTREL_ENGINE_NORMALISATION_SPLITFILTER_H
#define OSTREL_ENGINE_NORMALISATION_SPLITFILTER_H

#include "engine/stages/Successor.h"
#include "engine/pipeline/AbstractFilter.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"
#include "model/zones/Zone.h"

// Splits a zone that meets both sides of one difference constraint into the two sides,
// the constraint's side first; a zone on one side passes unchanged.
class SplitFilter : public AbstractFilter<Successor, Successor> {
public:
    SplitFilter(Ref<System> system, Allocator* allocator, Zone::Constraint constraint,
                Sink<Successor>* next);
    bool put(Successor* successor) override;

    // (j, i, 1 - r); no bound stays no bound.
    static Zone::Constraint negation(Zone::Constraint c);

private:
    Ref<System> system;
    Allocator* allocator;
    Zone::Constraint constraint;
};

#endif
