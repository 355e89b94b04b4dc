#ifndef OSTREL_ENGINE_LIVENESS_STAYCACHE_H
#define OSTREL_ENGINE_LIVENESS_STAYCACHE_H

#include <cstdint>
#include <vector>

#include "constraints/Cdd.h"
#include "engine/deadlock/DiagramZones.h"
#include "engine/liveness/FrontStack.h"
#include "engine/liveness/SpareZones.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

class GlobalState;
class RestrictedDelayFilter;
class UnpackedRegion;

// Where a run may wait in the discrete state of a cycle node, and the pasts restricted to
// it. A node's universe is the past of the zone it is made from (a path entry's own zone,
// or the successor's) within the invariants: convex, and closed under going back within
// them, so every delay into a set inside it stays in it. Its stay is the part inside the
// formula: a zone where that part is convex (one disjunct without deadlock atoms, or any
// formula whose set is one zone of the universe or covers it), otherwise a union held as a
// diagram with the blocked rest zone by zone. A path entry's stay depends on its state
// alone (the past of its zone holds that of every list zone cut from it), so it is kept
// while the entry stays on the path and serves every successor tested against it.
class StayCache {
public:
    struct Stay {
        bool empty = false;
        bool convex = true;
        bool delays = false;
        // Convex and equal to the past of the zone it was made from: cutting by it changes
        // nothing.
        bool covers = false;
        // Convex: the universe inside the formula; a union: the universe.
        UnpackedRegion* zone = nullptr;
        cdd universe, inside;
        DiagramZones::Blocked blocked;
    };

    explicit StayCache(RestrictedDelayFilter* formula) : formula(formula) {}
    ~StayCache();
    StayCache(const StayCache&) = delete;
    StayCache& operator=(const StayCache&) = delete;

    void setSystem(Ref<System> s) { system = std::move(s); }
    void setAllocator(Ref<Allocator> a) { allocator = std::move(a); }
    // Drops every kept stay: what they hold depends on the formula and the model.
    void forget();
    // Drops the successor's stay (a new successor is tested).
    void forgetSuccessor();

    const Stay& ofEntry(const FrontStack::Entry* entry);
    const Stay& ofSuccessor(GlobalState* successor);

    // Turns w, valuations of a node, into those right after its incoming transitions that
    // reach w by a delay within the invariants and the stay's zone; false when none. Exact
    // where the stay is convex; for a union it takes the universe's past instead, which
    // holds every valuation of the exact set.
    bool coveringPast(const Stay& stay, UnpackedRegion* w);
    // The same exactly, on a diagram, for either shape.
    cdd exactPast(const Stay& stay, const cdd& w, int dimension);

private:
    struct Kept {
        const FrontStack::Entry* entry = nullptr;
        uint64_t serial = 0;
        bool known = false;
        Stay stay;
    };

    void compute(Stay& stay, GlobalState* state, const UnpackedRegion* zone);
    void drop(Stay& stay);

    RestrictedDelayFilter* formula;
    Ref<System> system;
    Ref<Allocator> allocator;
    DiagramZones diagrams;
    // By path depth.
    std::vector<Kept> entries;
    Kept successor;
    SpareZones spareZones;
};

#endif
