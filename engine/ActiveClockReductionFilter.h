#ifndef OSTREL_ENGINE_ACTIVECLOCKREDUCTIONFILTER_H
#define OSTREL_ENGINE_ACTIVECLOCKREDUCTIONFILTER_H

#include <cstdint>
#include <vector>

#include "engine/NormalisationInfo.h"
#include "engine/Successor.h"
#include "engine/pw/AbstractFilter.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

// Frees every clock that no current location can still compare before a reset: the
// active clocks of a location are those of the query, of its invariant and of its outgoing
// guards, and those active after an edge that the edge does not reset.
class ActiveClockReductionFilter : public AbstractFilter<Successor, Successor> {
public:
    using Connectable::setProperty;
    // "system", "expression_info".
    void setProperty(const char* name, const PropertyValue& value) override;
    // Builds the per-location tables.
    void init() override;
    bool put(Successor* successor) override;

    // Whether clock is active in location of process (after init).
    bool isActive(int process, int location, int clock) const;

private:
    Ref<System> system;
    NormalisationInfo query;
    int clockCount = 1;
    // active[process][location][clock]
    std::vector<std::vector<std::vector<uint8_t>>> active;
    std::vector<uint8_t> used;
};

#endif
