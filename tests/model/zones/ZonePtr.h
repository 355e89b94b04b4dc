#ifndef OSTREL_TESTS_MODEL_ZONES_ZONE_PTR_H
#define OSTREL_TESTS_MODEL_ZONES_ZONE_PTR_H

#include <memory>

#include "model/zones/PackedRegion.h"
#include "model/zones/Region.h"
#include "model/zones/UnpackedRegion.h"

// Owns a zone made by a create function (or copy, pack): such blocks go back through
// Region::free, not delete.
struct ZoneDeleter {
    void operator()(Region* r) const { Region::free(r); }
};
using ZonePtr = std::unique_ptr<UnpackedRegion, ZoneDeleter>;
using PackedPtr = std::unique_ptr<PackedRegion, ZoneDeleter>;

#endif
