#ifndef OSTREL_ENGINE_SPLITFILTER_H
#define OSTREL_ENGINE_SPLITFILTER_H

#include "engine/Successor.h"
#include "engine/pw/AbstractFilter.h"
#include "model/Allocator.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"
#include "model/Zone.h"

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
