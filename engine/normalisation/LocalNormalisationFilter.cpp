/*
 * Builds per-location tables of maximal constants once, then, for each successor, joins the rows
 * of all current locations by maximum and extrapolates the zone by the result before forwarding
 * it.
 */
#include "engine/normalisation/LocalNormalisationFilter.h"

#include <algorithm>
#include <cstring>

#include "engine/normalisation/LocalClockTables.h"
#include "model/states/GlobalState.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/UnpackedRegion.h"

void LocalNormalisationFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "system") == 0) {
        system = value.get<System>();
    } else if (std::strcmp(name, "expression_info") == 0) {
        // A value without NormalisationInfo keeps the earlier query.
        if (const NormalisationInfo* info = value.get<NormalisationInfo>()) query = *info;
    }
}

namespace {

void raiseMaxima(std::vector<int32_t>& row, const NormalisationInfo& info) {
    const std::vector<int32_t>& maxima = info.getMaxima();
    // Only the clocks present in both the row and the maxima are raised.
    const std::size_t n = std::min(row.size(), maxima.size());
    for (std::size_t k = 0; k < n; ++k) row[k] = std::max(row[k], maxima[k]);
}

}  // namespace

void LocalNormalisationFilter::init() {
    clockCount = std::max(ClockInfo::size(), 1);
    local.clear();
    // This buffer is reused by every put so that no allocation happens per successor.
    maxima.assign(std::size_t(clockCount), NormalisationInfo::kInactive);
    if (!system) return;
    buildLocalClockTables<int32_t>(*system, query, clockCount, NormalisationInfo::kInactive, raiseMaxima, local);
}

bool LocalNormalisationFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    std::fill(maxima.begin(), maxima.end(), NormalisationInfo::kInactive);
    // Clock 0 is set to kInfinite after the fill and before the join.
    maxima[0] = NormalisationInfo::kInfinite;
    for (int p = 0; p < system->getProcessCount(); ++p) {
        const auto& row = local[std::size_t(p)][std::size_t(state->location(p))];
        // Per-clock maximum over all processes. For example, rows giving 3 and 5 for clock 1 yield
        // 5.
        for (int k = 0; k < clockCount; ++k)
            maxima[std::size_t(k)] = std::max(maxima[std::size_t(k)], row[std::size_t(k)]);
    }
    state->getUnpackedZone()->extrapolateActive(maxima.data());
    return output->put(successor);
}
