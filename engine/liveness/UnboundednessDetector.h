#ifndef OSTREL_ENGINE_UNBOUNDEDNESSDETECTOR_H
#define OSTREL_ENGINE_UNBOUNDEDNESSDETECTOR_H

#include "engine/Successor.h"
#include "engine/Witness.h"
#include "engine/pw/AbstractFilter.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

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
