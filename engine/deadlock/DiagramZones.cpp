#include "engine/deadlock/DiagramZones.h"

#include "model/base/Bug.h"
#include "model/base/DiagramError.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"

cdd diagramAnd(const cdd& a, const cdd& b) { return cdd(DiagramError::check(cdd_apply(a, b, CDD_AND))); }

cdd diagramMinus(const cdd& a, const cdd& b) {
    return cdd(DiagramError::check(cdd_apply(a, cdd_neg(b), CDD_AND)));
}

cdd diagramOr(const cdd& a, const cdd& b) {
    return cdd(cdd_neg(DiagramError::check(cdd_apply(cdd_neg(a), cdd_neg(b), CDD_AND))));
}

cdd diagramReduce(const cdd& a) { return cdd(DiagramError::check(cdd_reduce(a))); }

bool diagramEmpty(const cdd& a) { return diagramReduce(a).edge() == cdd_false; }

DiagramZones::~DiagramZones() {
    for (UnpackedRegion* zone : zones) Region::free(zone);
}

bool DiagramZones::take(cdd& rest, _dbm_* record, UnpackedRegion* zone) {
    if (DiagramError::check(rest.edge()) == cdd_false) return false;
    cdd next = DiagramError::check(cdd_reduce(DiagramError::check(cdd_extract_dbm(rest.edge(), record))));
    // Each extraction removes a non-empty zone; a diagram that does not shrink would
    // loop for ever.
    if (next.edge() == rest.edge()) throw Bug("Diagram does not shrink");
    rest = next;
    zone->fromDBM(record);
    // The record leaves the diagonal and the clocks' lower bounds unbounded where the
    // diagram path does not test them; closing such a zone would turn the diagonal
    // into positive bounds. Every point of the diagram lies in a zone with clocks >= 0.
    const int d = zone->getDimension();
    for (int i = 0; i < d; ++i) {
        zone->set(i, i, kLessEqualZero);
        if (zone->get(0, i) > kLessEqualZero) zone->set(0, i, kLessEqualZero);
    }
    zone->close();
    return true;
}

UnpackedRegion* DiagramZones::scratch(int k, int dimension) {
    if (!zones[k] || zones[k]->getDimension() != dimension) {
        Region::free(zones[k]);
        zones[k] = nullptr;
        zones[k] = UnpackedRegion::create(dimension, true);
    }
    return zones[k];
}

namespace {

void stretch(UnpackedRegion* zone, DiagramZones::Direction direction) {
    if (direction == DiagramZones::Direction::kForward) zone->sp();
    else zone->wp();
}

}  // namespace

cdd DiagramZones::along(const cdd& diagram, int d, Direction direction) {
    UnpackedRegion* zone = scratch(2, d);
    DbmScratch record(d);
    cdd rest = diagramReduce(diagram);
    cdd result(cdd_false);
    while (take(rest, record.get(), zone)) {
        stretch(zone, direction);
        result = diagramOr(result, zone->asCDD());
    }
    return diagramReduce(result);
}

void DiagramZones::split(const cdd& blocked, int d, Blocked& out, bool withPasts) {
    DbmScratch record(d);
    UnpackedRegion* zone = scratch(0, d);
    UnpackedRegion* copy = scratch(1, d);
    out.zones.clear();
    out.futures.clear();
    out.pasts.clear();
    cdd rest = diagramReduce(blocked);
    while (take(rest, record.get(), zone)) {
        out.zones.push_back(zone->asCDD());
        zone->copyTo(copy);
        zone->sp();
        out.futures.push_back(zone->asCDD());
        if (!withPasts) continue;
        copy->wp();
        out.pasts.push_back(copy->asCDD());
    }
}

// Both directions rest on one argument. On the delay line of a valuation, a convex set
// holds one interval. From a zone a, a valuation w is reached avoiding every blocked zone
// exactly when it is reached avoiding each: of the delays from a to w that avoid one zone
// each, the shortest ends all the others, so it avoids them all (finitely many zones, so
// a shortest one exists even where a is open along the line). Avoiding one convex b, a
// delay from v to w meets b only if w lies in b's future; then it avoids b exactly when v
// lies in b's future but not in b (b's interval lies wholly before v). Backwards the
// same holds with past for future and the target for the start. Touching boundaries need
// no care: a point is in b or not, and the diagrams keep strict and non-strict bounds.
cdd DiagramZones::delayAvoiding(const cdd& diagram, const Blocked& blocked, int d, Direction direction) {
    const std::vector<cdd>& cones = direction == Direction::kForward ? blocked.futures : blocked.pasts;
    if (cones.size() != blocked.zones.size()) throw Bug("Blocked set split without its pasts");
    DbmScratch record(d);
    UnpackedRegion* zone = scratch(1, d);
    cdd result(cdd_false);
    cdd rest = diagramReduce(diagram);
    while (take(rest, record.get(), zone)) {
        const cdd a = zone->asCDD();
        stretch(zone, direction);
        const cdd swept = zone->asCDD();
        cdd avoiding = swept;
        for (std::size_t k = 0; k < blocked.zones.size(); ++k) {
            // Delays that never enter b's cone, and those that start in it past b.
            const cdd clear = diagramMinus(swept, cones[k]);
            const cdd beyond = along(diagramMinus(diagramAnd(a, cones[k]), blocked.zones[k]), d, direction);
            avoiding = diagramReduce(diagramAnd(avoiding, diagramOr(clear, beyond)));
            if (avoiding.edge() == cdd_false) break;
        }
        result = diagramOr(result, avoiding);
    }
    return diagramReduce(result);
}
