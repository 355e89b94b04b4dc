/*
 * Builds a cycle's time summary and tests it. clear sizes the per-clock tables, assignConstant and
 * addZone record one step or zone, and add merges another sum by taking the larger value per
 * clock. runsOutWithin then looks for a bounded, never-reset clock together with a constant-reset
 * clock that must gain a full unit each round.
 */
#include "engine/liveness/RoundSum.h"

#include <algorithm>
#include <limits>

#include "model/tables/ClockInfo.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"

namespace {

// As the smallest int64_t, it loses every std::max, so any known value replaces it.
constexpr int64_t kUnknown = std::numeric_limits<int64_t>::min();

// Neither a reference clock nor "#tau": a clock whose value is the time since its last
// assignment.
bool measuresTime(std::size_t x) {
    const int i = static_cast<int>(x);
    return i > 0 && !ClockInfo::isReference(i) && i != ClockInfo::getTauIndex();
}

}  // namespace

void RoundSum::clear(std::size_t count) {
    told = true;
    clocks = count;
    constant.clear(count);
    bounded.clear(count);
    largestReset.assign(count, kUnknown);
    largestLower.assign(count, kUnknown);
}

void RoundSum::assignConstant(std::size_t x, int64_t value) {
    constant.insert(x);
    largestReset[x] = std::max(largestReset[x], value);
}

void RoundSum::addZone(const UnpackedRegion* zone) {
    // Clamping to both sizes keeps the tables and the zone in range; clock 0 is skipped.
    const std::size_t d = std::min(clocks, static_cast<std::size_t>(zone->getDimension()));
    for (std::size_t x = 1; x < d; ++x) {
        const int i = static_cast<int>(x);
        // get(0, i) bounds 0 - x, so its negated constant is x's lower bound: 0 - x < -3 records
        // 3.
        if (zone->get(i, 0) != kNoBound) bounded.insert(x);
        // x > c counts as c: it alone lets rounds take ever less time.
        const int32_t raw = zone->get(0, i);
        if (raw != kNoBound) largestLower[x] = std::max(largestLower[x], -int64_t(rawConstant(raw)));
    }
}

void RoundSum::add(const RoundSum& sum) {
    // Once either sum is untold, the merged sum stays untold.
    told = told && sum.told;
    constant.add(sum.constant);
    bounded.add(sum.bounded);
    const std::size_t n = std::min(clocks, sum.clocks);
    for (std::size_t x = 0; x < n; ++x) {
        largestReset[x] = std::max(largestReset[x], sum.largestReset[x]);
        largestLower[x] = std::max(largestLower[x], sum.largestLower[x]);
    }
}

// clear takes sum's size, so add copies every clock.
void RoundSum::assign(const RoundSum& sum) {
    clear(sum.clocks);
    add(sum);
}

bool RoundSum::runsOutWithin(const RoundSum& any) const {
    if (!told || !any.told) return false;
    bool limit = false;
    // Some time-measuring clock is bounded above somewhere and is never assigned a constant by any
    // cycle.
    bounded.forEachOutside(any.constant, [&](std::size_t x) {
        if (measuresTime(x)) limit = true;
    });
    if (!limit) return false;
    bool progress = false;
    constant.forEach([&](std::size_t x) {
        // For example, with a largest reset of 2, a lower bound of 3 passes (3 >= 2 + 1) but a
        // lower bound of 2 does not.
        if (measuresTime(x) && largestLower[x] != kUnknown && x < any.clocks &&
            largestLower[x] >= std::max(largestReset[x], any.largestReset[x]) + 1)
            progress = true;
    });
    return progress;
}
