#ifndef OSTREL_ENGINE_LIVENESS_UNBOUNDEDNESSDETECTOR_H
#define OSTREL_ENGINE_LIVENESS_UNBOUNDEDNESSDETECTOR_H

#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "engine/pipeline/AbstractFilter.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

// Reports a successor in which time may pass for ever: time is not blocked by urgency and
// no clock has an upper bound. The witness is (i, i), i the successor's record index.
class UnboundednessDetector : public AbstractFilter<Successor, Witness> {
public:
    using Connectable::setProperty;
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

private:
    Ref<System> system;
};

#endif
