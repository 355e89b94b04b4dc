#ifndef OSTREL_ENGINE_STAGES_DELAYFILTER_H
#define OSTREL_ENGINE_STAGES_DELAYFILTER_H

#include "engine/stages/Successor.h"
#include "engine/pipeline/AbstractFilter.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

// Lets time pass where the delay rule allows it, then applies the invariants of the
// current locations (System::delayWithinInvariants); a state whose invariants fail is
// dropped.
class DelayFilter : public AbstractFilter<Successor, Successor> {
public:
    using Connectable::setProperty;
    // "system", "allocator".
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    static DelayFilter* create() { return new DelayFilter(); }

private:
    Ref<System> system;
    Ref<Allocator> allocator;
};

#endif
