#ifndef OSTREL_ENGINE_DEADLOCK_DEADLOCKDETECTOR_H
#define OSTREL_ENGINE_DEADLOCK_DEADLOCKDETECTOR_H

#include "constraints/Cdd.h"
#include "engine/deadlock/DiagramZones.h"
#include "engine/deadlock/FormulaTree.h"
#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "engine/pw/GlobalStateReference.h"
#include "engine/pipeline/NewCompoundFilter.h"
#include "engine/pipeline/Sink.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

// Reports a successor with a part from which no transition can ever be taken and from
// which no delay leaves the formula of the search: a run can stay there for ever. The
// witness is (i, i), i the successor's record index. A negation of a large normal form (a
// formula that is a union of many boxes) is held as its tree, and the part where the
// formula fails is its set in the delayed zone, a diagram, not a list of pieces split
// atom by atom.
class DeadlockDetector : public NewCompoundFilter<Successor, Witness> {
public:
    DeadlockDetector();

    using Connectable::setProperty;
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    bool isDeadlocked();
    bool removeEnabled(Successor* successor);

private:
    // Removes from the accumulator the past of the part of d where the formula fails.
    void removeFailingPart(GlobalState* d);

    Ref<System> system;
    Ref<AbstractTCTLExpression> negation;
    FormulaTree negatedTree;
    FormulaTree::Decision decision;
    bool useTree = false;
    DiagramZones diagrams;
    Ref<Allocator> allocator;
    Sink<GlobalStateReference>* entry = nullptr;
    cdd accumulated;
    GlobalState* examined = nullptr;
};

#endif
