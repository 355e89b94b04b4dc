#ifndef OSTREL_ENGINE_DEALLOCATIONSINK_H
#define OSTREL_ENGINE_DEALLOCATIONSINK_H

#include "engine/pw/PureSink.h"
#include "model/Allocator.h"
#include "model/GlobalState.h"
#include "model/Ref.h"

// Returns each state it receives to the allocator.
class DeallocationSink : public PureSink<GlobalState> {
public:
    using Connectable::setProperty;
    // "allocator".
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(GlobalState* state) override;

    static DeallocationSink* create() { return new DeallocationSink(); }

private:
    Ref<Allocator> allocator;
};

#endif
