#ifndef OSTREL_ENGINE_LIVENESS_CYCLEFIXPOINT_H
#define OSTREL_ENGINE_LIVENESS_CYCLEFIXPOINT_H

#include <cstddef>
#include <vector>

#include "constraints/Cdd.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

class CycleList;
class GlobalState;
class StayCache;
class Transition;
class UnpackedRegion;

// The greatest fixpoint of a cycle's restricted pre-images inside the successor's zone:
// over zones when every node's stay is convex, over unions of zones otherwise. Every pass
// that does not answer shrinks the first node's set strictly; over a first zone bounded in
// every direction the sets are unions of finitely many regions and the passes end by
// themselves. Over an unbounded one a bound can drop for ever: after passLimit passes the
// fixpoint answers that the cycle cannot be followed and notes that it gave up.
class CycleFixpoint {
public:
    static constexpr int kMaxPasses = 1 << 16;

    CycleFixpoint(CycleList& list, StayCache& stays) : list(list), stays(stays) {}
    ~CycleFixpoint();
    CycleFixpoint(const CycleFixpoint&) = delete;
    CycleFixpoint& operator=(const CycleFixpoint&) = delete;

    void setSystem(Ref<System> s) { system = std::move(s); }
    void setPassLimit(int limit) { passLimit = limit > 0 ? limit : kMaxPasses; }
    bool gaveUp() const { return gaveUpOnce; }
    void forgetGivingUp() { gaveUpOnce = false; }

    // Over nodes 0..last of the list, every stay convex, from first: node 0's zone cut by
    // the first pass's closing step (not owned).
    bool overZones(std::size_t last, const UnpackedRegion* first);
    // Over unions of zones, from the list's zones.
    bool overUnions(std::size_t last);

private:
    // The valuations of source from which the transitions lead into w.
    cdd stepBack(GlobalState* source, const Transition* const* transitions, const cdd& w);
    bool boundedFirst();
    void release();

    CycleList& list;
    StayCache& stays;
    Ref<System> system;
    int passLimit = kMaxPasses;
    bool gaveUpOnce = false;
    std::vector<UnpackedRegion*> work;
    std::vector<cdd> sets;
};

#endif
