#ifndef OSTREL_ENGINE_DEADLOCK_DIAGRAMZONES_H
#define OSTREL_ENGINE_DEADLOCK_DIAGRAMZONES_H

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

    // Which way time runs: forward (futures, delays from a start) or backward (pasts,
    // delays into a target).
    enum class Direction { kForward, kBackward };

    DiagramZones() = default;
    DiagramZones(const DiagramZones&) = delete;
    DiagramZones& operator=(const DiagramZones&) = delete;
    ~DiagramZones();

    // Takes the next zone of rest out of it into zone (of the record's dimension), closed;
    // false when rest is empty.
    static bool take(cdd& rest, _dbm_* record, UnpackedRegion* zone);

    // The future (forward) or past (backward) of the diagram, zone by zone.
    cdd along(const cdd& diagram, int dimension, Direction direction);
    cdd future(const cdd& diagram, int dimension) { return along(diagram, dimension, Direction::kForward); }
    cdd past(const cdd& diagram, int dimension) { return along(diagram, dimension, Direction::kBackward); }
    // The zones of blocked with their futures and (unless only forward delays are asked
    // of it) their pasts.
    void split(const cdd& blocked, int dimension, Blocked& out, bool withPasts = true);
    // Forward: the valuations that a delay from the diagram reaches without meeting the
    // blocked set. Backward: those from which a delay reaches the diagram without meeting it.
    cdd delayAvoiding(const cdd& diagram, const Blocked& blocked, int dimension, Direction direction);
    cdd reachAvoiding(const cdd& start, const Blocked& blocked, int dimension) {
        return delayAvoiding(start, blocked, dimension, Direction::kForward);
    }
    cdd reachingAvoiding(const cdd& target, const Blocked& blocked, int dimension) {
        return delayAvoiding(target, blocked, dimension, Direction::kBackward);
    }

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
