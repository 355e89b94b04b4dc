/*
 * Pops spare zones until one matches the requested dimension, freeing the others; creates a new
 * zone when none is left.
 */
#include "engine/liveness/SpareZones.h"

#include "model/zones/UnpackedRegion.h"

SpareZones::~SpareZones() {
    for (UnpackedRegion* z : zones) Region::free(z);
}

UnpackedRegion* SpareZones::take(int dimension) {
    while (!zones.empty()) {
        UnpackedRegion* z = zones.back();
        zones.pop_back();
        if (z->getDimension() == dimension) return z;
        Region::free(z);
    }
    return UnpackedRegion::create(dimension, false);
}
