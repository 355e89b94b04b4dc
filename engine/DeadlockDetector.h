#ifndef OSTREL_ENGINE_DEADLOCKDETECTOR_H
#define OSTREL_ENGINE_DEADLOCKDETECTOR_H

#include "constraints/Cdd.h"
#include "engine/Successor.h"
#include "engine/Witness.h"
#include "engine/pw/GlobalStateReference.h"
#include "engine/pw/NewCompoundFilter.h"
#include "engine/pw/Sink.h"
#include "model/AbstractTCTLExpression.h"
#include "model/Allocator.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

// Reports a successor with a part from which no transition can ever be taken and from
// which no delay leaves the formula of the search: a run can stay there for ever. The
// witness is (i, i), i the successor's record index.
class DeadlockDetector : public NewCompoundFilter<Successor, Witness> {
public:
    DeadlockDetector();

    using Connectable::setProperty;
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    bool isDeadlocked();
    bool removeEnabled(Successor* successor);

private:
    Ref<System> system;
    Ref<AbstractTCTLExpression> negation;
    Ref<Allocator> allocator;
    Sink<GlobalStateReference>* entry = nullptr;
    cdd accumulated;
    GlobalState* examined = nullptr;
};

#endif
