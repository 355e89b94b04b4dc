#ifndef OSTREL_ENGINE_DIAGRAMZONES_H
#define OSTREL_ENGINE_DIAGRAMZONES_H

#include <vector>

#include "constraints/Cdd.h"

class UnpackedRegion;
struct _dbm_;

// Zone by zone operations on diagrams, the unions of zones that the sets of a formula of
// several disjuncts (or with a deadlock atom) become: futures, pasts, and the delays that
// keep out of a blocked set, forwards and backwards. Every result is reduced; a diagram
// operation that fails throws DiagramError.
class DiagramZones {
public:
    // A blocked set held zone by zone, with each zone's future and past.
    struct Blocked {
        std::vector<cdd> zones, futures, pasts;
    };

    DiagramZones() = default;
    DiagramZones(const DiagramZones&) = delete;
    DiagramZones& operator=(const DiagramZones&) = delete;
    ~DiagramZones();

    // Takes the next zone of rest out of it into zone (of the record's dimension), closed;
    // false when rest is empty.
    static bool take(cdd& rest, _dbm_* record, UnpackedRegion* zone);

    cdd future(const cdd& diagram, int dimension);
    cdd past(const cdd& diagram, int dimension);
    // The zones of blocked with their futures and pasts.
    void split(const cdd& blocked, int dimension, Blocked& out);
    // The valuations that a delay from start reaches without meeting the blocked set.
    cdd reachAvoiding(const cdd& start, const Blocked& blocked, int dimension);
    // The valuations from which a delay reaches target without meeting the blocked set.
    cdd reachingAvoiding(const cdd& target, const Blocked& blocked, int dimension);

private:
    UnpackedRegion* scratch(int k, int dimension);

    // Working zones, one per nesting of zone walks.
    UnpackedRegion* zones[3] = {nullptr, nullptr, nullptr};
};

// Diagram operations that throw DiagramError on failure.
cdd diagramAnd(const cdd& a, const cdd& b);
cdd diagramMinus(const cdd& a, const cdd& b);
cdd diagramOr(const cdd& a, const cdd& b);
cdd diagramReduce(const cdd& a);
// Whether a is empty (a need not be reduced).
bool diagramEmpty(const cdd& a);

#endif
