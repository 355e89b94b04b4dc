#ifndef OSTREL_ENGINE_NORMALISATION_ACTIVECLOCKREDUCTIONFILTER_H
#define OSTREL_ENGINE_NORMALISATION_ACTIVECLOCKREDUCTIONFILTER_H

#include <bitset>
#include <cstdint>
#include <vector>

#include "engine/normalisation/NormalisationInfo.h"
#include "engine/stages/Successor.h"
#include "engine/pipeline/AbstractFilter.h"
#include "model/tables/ClockInfo.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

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

    using ClockSet = std::bitset<ClockInfo::kMaxClocks + 1>;
    // The clocks that put frees in a state with these locations (after init). Their values
    // are reset before they are read on every path, so no later stage may cut or keep a
    // difference over them.
    void freedIn(const GlobalState* state, ClockSet& freed) const;

private:
    Ref<System> system;
    NormalisationInfo query;
    int clockCount = 1;
    // active[process][location][clock]
    std::vector<std::vector<std::vector<uint8_t>>> active;
};

#endif
