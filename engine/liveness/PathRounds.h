#ifndef OSTREL_ENGINE_LIVENESS_PATHROUNDS_H
#define OSTREL_ENGINE_LIVENESS_PATHROUNDS_H

#include <cstdint>
#include <vector>

#include "engine/liveness/FrontStack.h"
#include "engine/liveness/RoundSum.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

class GlobalState;
class Transition;
class UnpackedRegion;

// What each step of the search path gives the time test, kept per path entry while it
// stays on the path: what its transitions assign (taken from the entry below), and the
// zones in which a round through it leaves it and leaves the entry below. A cycle closing
// at entry E runs through the successor and the entries above E, so the sum of the
// successor's facts and those of every entry above E bounds what each of its rounds does:
// each entry's zone holds the cycle list's zone cut from it, and the valuations from which
// an entry's transitions lead into its zone's past hold those of the node before it (the
// successor for the entry just above E, whose discrete part it shares) that the round
// leaves by them. The entries of one bucket are tried newest first, so one sum, extended
// down the path, serves all of them. The sum down to entry E also holds for every cycle
// closing below E (each runs through everything above E; E itself is one of its nodes, or
// it is the successor's twin), so when it refutes them with the assignments of the whole
// path (summed once per entry, onto those below it) standing for theirs, the entries
// below E cost nothing more: a successor costs a few steps down the path, no cycle list
// and no fixpoint, wherever these facts refute its cycles.
class PathRounds {
public:
    void setSystem(Ref<System> system);
    // Forgets every kept entry (a new model or formula).
    void forget();

    // The assignments of entry's own transitions (from the entry below).
    const RoundSum& stepsOf(const FrontStack::Entry* entry);

    // Starts the facts of a new successor q, reached from the path's top by transitions.
    void startSuccessor(GlobalState* q, const Transition* const* transitions, const FrontStack::Entry* top);
    // Whether the rounds of every cycle closing at entry (a path entry with q's discrete
    // part) run out of time, told from the coarse facts above.
    bool refutedAt(const FrontStack::Entry* entry);
    // The assignments of the successor's own transitions (from the path's top).
    const RoundSum& successorSteps();

private:
    struct Kept {
        const FrontStack::Entry* entry = nullptr;
        uint64_t serial = 0;
        bool known = false;
        RoundSum steps, facts;
        // The steps of the entries from depth 2 up to this one.
        bool summed = false;
        RoundSum path;
    };

    Kept& kept(const FrontStack::Entry* entry);
    // What the transitions, taken from source, assign to clocks, added to sum; untold when
    // the assignments cannot be replayed (or an update hook may change clocks).
    void addSteps(GlobalState* source, const Transition* const* transitions, RoundSum& sum);
    // The successor's facts and the whole path's steps, on first use.
    void prepare();
    const RoundSum& pathSteps(const FrontStack::Entry* entry);
    // Adds to sum the zone's own bounds and those of the valuations of source from which
    // transitions lead into the zone's past.
    void addZones(GlobalState* source, const Transition* const* transitions, GlobalState* state, RoundSum& sum);

    Ref<System> system;
    // No before-update hook, and an after-update hook (if any) that resets no clock: the
    // transitions' own assignments tell what a step assigns to clocks.
    bool hooksTellAssignments = false;
    std::vector<Kept> entries;
    // The successor's facts, then those of the entries from the top down to (and not
    // including) next.
    RoundSum down;
    GlobalState* successor = nullptr;
    const Transition* const* successorTransitions = nullptr;
    bool prepared = false;
    const FrontStack::Entry* top = nullptr;
    const FrontStack::Entry* next = nullptr;
    RoundSum steps, successorFacts;
    // The successor's steps and those of the whole path.
    RoundSum anySteps;
    // Every cycle closing at an entry of at most this depth is refuted (0: none known).
    int refutedUpTo = 0;
    std::vector<const FrontStack::Entry*> unsummed;
    // Replay scratch, one slot per clock.
    std::vector<float> values;
    std::vector<int32_t> exact;
};

#endif
