#ifndef OSTREL_ENGINE_LIVENESS_CYCLELIST_H
#define OSTREL_ENGINE_LIVENESS_CYCLELIST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/liveness/FrontStack.h"
#include "engine/liveness/RoundSum.h"
#include "engine/liveness/SpareZones.h"
#include "engine/liveness/StayCache.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

class GlobalState;
class PathRounds;
class Transition;
class UnpackedRegion;

// The nodes of the cycles one successor may close on the search path: node 0 is the
// successor, node k > 0 the k-th path entry from the top. Each node's zone holds the
// valuations of the node that lead along the path into the successor's zone (cut to its
// path state's zone), by pasts restricted to the stays (over a union stay, its convex
// universe, so the list holds every valuation of the exact sets). The path entries of one
// bucket are tried from the top down, so the list of a deeper entry extends that of a
// higher one; it belongs to one successor and one top.
class CycleList {
public:
    struct Node {
        // The transitions into the node and the state they are taken from (the entry
        // below; the top for node 0).
        const Transition* const* transitions = nullptr;
        GlobalState* state = nullptr;
        // The path entry (null for node 0).
        FrontStack::Entry* entry = nullptr;
        GlobalState* source = nullptr;
        UnpackedRegion* zone = nullptr;
        // The time test's sum over the steps of nodes 0..k and the zones of nodes 1..k
        // (node 0's zone is added by the caller, cut as the test needs it).
        RoundSum facts;
    };

    CycleList(StayCache& stays, PathRounds& rounds) : stays(stays), rounds(rounds) {}
    ~CycleList();
    CycleList(const CycleList&) = delete;
    CycleList& operator=(const CycleList&) = delete;

    void setSystem(Ref<System> s) { system = std::move(s); }
    // Starts the list of successor q, reached from the path's top by transitions, unless
    // it is already built for q and the same top.
    void start(GlobalState* q, const Transition* const* transitions, FrontStack* path);
    // The list must be started again (its successor's block may come back for another).
    void forget() { builtFor = nullptr; }
    // Extends the list to count nodes after the successor's own; false when a node on
    // the way has no valuations left.
    bool extendTo(int count);

    Node& operator[](std::size_t k) { return nodes[k]; }
    const StayCache::Stay& stayAt(std::size_t k);
    // Whether some node of 0..last has a union stay (each node is looked at once).
    bool unionUpTo(std::size_t last);

    UnpackedRegion* spareZone() { return spareZones.take(dimension); }
    void giveBack(UnpackedRegion* zone) { spareZones.giveBack(zone); }

private:
    StayCache& stays;
    PathRounds& rounds;
    Ref<System> system;
    // Nodes in use; the vector keeps the others' storage for the next lists.
    std::vector<Node> nodes;
    std::size_t used = 0;
    GlobalState* builtFor = nullptr;
    FrontStack::Entry* builtTop = nullptr;
    FrontStack::Entry* below = nullptr;
    bool emptied = false;
    std::size_t stayScanned = 0;
    std::size_t firstUnion = SIZE_MAX;
    int dimension = 0;
    SpareZones spareZones;

    Node& add();
};

#endif
