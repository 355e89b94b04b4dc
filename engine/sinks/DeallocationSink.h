/*
 * Declares a sink of global states whose only work is freeing them through a property-supplied
 * allocator.
 */
#ifndef OSTREL_ENGINE_SINKS_DEALLOCATIONSINK_H
#define OSTREL_ENGINE_SINKS_DEALLOCATIONSINK_H

#include "engine/pipeline/PureSink.h"
#include "model/base/Ref.h"
#include "model/states/Allocator.h"
#include "model/states/GlobalState.h"

// Returns each state it receives to the allocator.
class DeallocationSink : public PureSink<GlobalState> {
public:
    using Connectable::setProperty;
    // "allocator".
    void setProperty(const char* name, const PropertyValue& value) override;
    // Always accepts; the state must not be used after this call.
    bool put(GlobalState* state) override;

    static DeallocationSink* create() { return new DeallocationSink(); }

private:
    Ref<Allocator> allocator;
};

#endif
