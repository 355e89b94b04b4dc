#include "model/zones/Region.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "constraints/Cdd.h"
#include "model/base/Bug.h"
#include "model/base/DiagramError.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"

void Region::free(Region* region) {
    if (!region) return;
    region->~Region();
    ::operator delete(region);
}

namespace {

struct RegionFree {
    void operator()(UnpackedRegion* zone) const { Region::free(zone); }
};
using OwnedZone = std::unique_ptr<UnpackedRegion, RegionFree>;

// Depth first: every path to true appends its zone, the constraints of the path on a
// fresh zone; a path to false drops it.
void collectPaths(cdd_edge e, OwnedZone zone, std::vector<UnpackedRegion*>& zones) {
    if (e == cdd_true) {
        zones.push_back(zone.get());
        zone.release();
        return;
    }
    if (e == cdd_false) return;
    if (e == cdd_null) throw DiagramError();
    const cdd_level_info* level = cdd_level(cdd_node_level(e));
    if (level->kind != CDD_LEVEL_CLOCKS)
        throw Bug("Region::fromCDD: boolean level %d", cdd_node_level(e));
    const int i = level->clock_i;
    const int j = level->clock_j;
    int32_t lower = CDD_NO_LOWER;
    for (int k = 0, width = cdd_node_width(e); k < width; ++k) {
        const cdd_pair interval = cdd_node_interval(e, k);
        OwnedZone copy(zone->copy());
        if (interval.upper != CDD_NO_UPPER) {
            // A boundary above the zone's largest bound would read as no bound.
            if (interval.upper > kLargestBound) dbm_note_overflow();
            copy->tightenRaw(i, j, std::min(interval.upper, kLargestBound));
        }
        // Above lower on x_i - x_j is its negation bounding x_j - x_i.
        if (lower > CDD_NO_LOWER) copy->tightenRaw(j, i, static_cast<int32_t>(1 - int64_t(lower)));
        collectPaths(interval.child, std::move(copy), zones);
        lower = interval.upper;
    }
}

}  // namespace

std::vector<UnpackedRegion*> Region::fromCDD(const cdd& diagram) {
    std::vector<UnpackedRegion*> zones;
    try {
        collectPaths(diagram.edge(), OwnedZone(UnpackedRegion::create(ClockInfo::size(), true)), zones);
    } catch (...) {
        for (UnpackedRegion* zone : zones) Region::free(zone);
        throw;
    }
    return zones;
}
