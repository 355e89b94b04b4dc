/*
 * Releases regions and splits a clock difference diagram into its zones. Every failing diagram
 * operation throws DiagramError.
 */
#include "model/Region.h"

#include <new>

#include "constraints/Cdd.h"
#include "model/ClockInfo.h"
#include "model/DbmScratch.h"
#include "model/DiagramError.h"
#include "model/UnpackedRegion.h"

// Null is ignored. The destructor runs first, and then the raw storage is freed on its own.
void Region::free(Region* region) {
    if (!region) return;
    region->~Region();
    ::operator delete(region);
}

// Gives one new UnpackedRegion per zone, owned by the caller. An empty diagram gives an empty
// vector.
std::vector<UnpackedRegion*> Region::fromCDD(const cdd& diagram) {
    std::vector<UnpackedRegion*> zones;
    int d = ClockInfo::size();
    DbmScratch record(d);
    cdd rest = DiagramError::check(cdd_reduce(diagram.edge()));
    // Each pass extracts one zone and reduces the remainder again, ending once nothing is left.
    while (rest.edge() != cdd_false) {
        cdd next = DiagramError::check(cdd_extract_dbm(rest.edge(), record.get()));
        UnpackedRegion* zone = UnpackedRegion::create(d, false);
        zone->fromDBM(record.get());
        zones.push_back(zone);
        rest = DiagramError::check(cdd_reduce(next.edge()));
    }
    return zones;
}
