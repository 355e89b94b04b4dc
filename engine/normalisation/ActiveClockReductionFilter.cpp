/*
 * Builds per-location tables of active clocks once, then, for each successor, frees in its zone
 * every clock that no process's current location marks as active, and forwards the successor.
 * freedIn serves both put and other stages that must skip freed clocks.
 */
#include "engine/normalisation/ActiveClockReductionFilter.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/normalisation/LocalClockTables.h"
#include "model/states/GlobalState.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/UnpackedRegion.h"

void ActiveClockReductionFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "system") == 0) {
        system = value.get<System>();
    } else if (std::strcmp(name, "expression_info") == 0) {
        // A value without NormalisationInfo leaves the earlier query in place.
        if (const NormalisationInfo* info = value.get<NormalisationInfo>()) query = *info;
    }
}

namespace {

void markActive(std::vector<uint8_t>& row, const NormalisationInfo& info) {
    std::set<int32_t> clocks;
    info.addActiveClocks(clocks);
    for (int32_t k : clocks)
        if (k >= 0 && k < static_cast<int32_t>(row.size())) row[std::size_t(k)] = 1;
}

}  // namespace

void ActiveClockReductionFilter::init() {
    // At least one column, so that clock 0 always exists.
    clockCount = std::max(ClockInfo::size(), 1);
    active.clear();
    if (!system) return;
    buildLocalClockTables<uint8_t>(*system, query, clockCount, 0, markActive, active);
}

bool ActiveClockReductionFilter::isActive(int process, int location, int clock) const {
    return active[std::size_t(process)][std::size_t(location)][std::size_t(clock)] != 0;
}

void ActiveClockReductionFilter::freedIn(const GlobalState* state, ClockSet& freed) const {
    freed.reset();
    if (!system) return;
    // All clocks from 1 up start out freed; clock 0 is never freed.
    for (int k = 1; k < clockCount; ++k) freed.set(std::size_t(k));
    // A clock stays freed only if no process's current location marks it. For example, clock 2
    // active in process 1's location alone is kept.
    for (int p = 0; p < system->getProcessCount(); ++p) {
        const auto& row = active[std::size_t(p)][std::size_t(state->location(p))];
        for (int k = 1; k < clockCount; ++k)
            if (row[std::size_t(k)]) freed.reset(std::size_t(k));
    }
    const int tau = ClockInfo::getTauIndex();
    // The tau clock is never freed.
    if (tau >= 0 && tau < clockCount) freed.reset(std::size_t(tau));
}

bool ActiveClockReductionFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    ClockSet freed;
    freedIn(state, freed);
    UnpackedRegion* zone = state->getUnpackedZone();
    for (int k = 1; k < clockCount; ++k)
        if (freed.test(std::size_t(k))) zone->freeClock(k);
    return output->put(successor);
}
