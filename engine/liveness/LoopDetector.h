#ifndef OSTREL_ENGINE_LIVENESS_LOOPDETECTOR_H
#define OSTREL_ENGINE_LIVENESS_LOOPDETECTOR_H

#include "engine/liveness/CycleFixpoint.h"
#include "engine/liveness/CycleList.h"
#include "engine/liveness/FrontStack.h"
#include "engine/liveness/PathRounds.h"
#include "engine/liveness/RoundSum.h"
#include "engine/liveness/StayCache.h"
#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "engine/pipeline/AbstractFilter.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

class RestrictedDelayFilter;

// Reports a successor that closes a cycle on the search path which clock valuations can
// really follow. The witness is (e, c): e the record index of the path state where the
// cycle closes, c that of the successor. Between two transitions a run may only wait
// inside the formula and the invariants, which the restricted delay stage tells per
// discrete state (the stays); the cycle test takes its pasts within them.
//
// A cycle test runs in three steps, the same for every shape of the formula's set: a
// successor that contains or equals the entry's zone repeats it; the time test refutes the
// cycle from the path's facts (PathRounds), then from the cycle list's zones with the
// successor's zone cut by the closing step; the greatest fixpoint decides the rest.
class LoopDetector : public AbstractFilter<Successor, Witness> {
public:
    // formula: the search's restricted delay stage, which knows the formula's set in each
    // discrete state.
    LoopDetector(FrontStack* path, RestrictedDelayFilter* formula)
        : path(path), stays(formula), list(stays, rounds), fixpoint(list, stays) {}

    using Connectable::setProperty;
    // "system", "allocator"; "expression" (a new query) forgets that a fixpoint gave up.
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    // Whether valuations can go around the cycle from entry (which has the successor's
    // discrete part) up the path to the top and through the successor back to the entry's
    // discrete part.
    bool closesCycle(FrontStack::Entry* entry);
    // Whether the successor can close a cycle at entry only by containing or equalling its
    // zone: the path's facts refute every other cycle there. Along a long path with one
    // discrete part the search then costs one zone comparison and one step of a sum per
    // entry.
    bool closesOnlyByRepeating(const FrontStack::Entry* entry);

    // The fixpoint's cap over unbounded zones (CycleFixpoint::kMaxPasses unless set).
    void setPassLimit(int limit) { fixpoint.setPassLimit(limit); }
    // Whether some fixpoint since the last "expression" stopped at the pass limit: a cycle
    // it refuted may still be followed for ever, so finding no witness proves nothing.
    bool gaveUp() const { return fixpoint.gaveUp(); }

private:
    bool test(FrontStack::Entry* entry);

    Ref<System> system;
    FrontStack* path;
    Successor current{nullptr, nullptr};
    // The last entry asked about by closesOnlyByRepeating, and its answer.
    const FrontStack::Entry* refutedEntry = nullptr;
    bool refuted = false;
    StayCache stays;
    PathRounds rounds;
    CycleList list;
    CycleFixpoint fixpoint;
    RoundSum roundSum;
};

#endif
