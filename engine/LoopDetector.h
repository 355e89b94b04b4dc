#ifndef OSTREL_ENGINE_LOOPDETECTOR_H
#define OSTREL_ENGINE_LOOPDETECTOR_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "constraints/Cdd.h"
#include "engine/DiagramZones.h"
#include "engine/FrontStack.h"
#include "engine/Successor.h"
#include "engine/Witness.h"
#include "engine/pw/AbstractFilter.h"
#include "model/AbstractTCTLExpression.h"
#include "model/Allocator.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

class RestrictedDelayFilter;
class UnpackedRegion;

// Reports a successor that closes a cycle on the search path which clock valuations can
// really follow. The witness is (e, c): e the record index of the path state where the
// cycle closes, c that of the successor. Between two transitions a run may only wait
// inside the formula and the invariants, which the restricted delay stage tells per
// discrete state; the cycle test takes its pasts within that set.
class LoopDetector : public AbstractFilter<Successor, Witness> {
public:
    // When the successor's zone is unbounded in some direction, the backward fixpoint of
    // closesCycle gives up after this many passes and answers that the cycle cannot be
    // followed, noting that it gave up; over bounded zones it always ends by itself.
    static constexpr int kMaxPasses = 1 << 16;

    // formula: the search's restricted delay stage, which knows the formula's set in each
    // discrete state. passLimit: the fixpoint's cap over unbounded zones.
    LoopDetector(FrontStack* path, RestrictedDelayFilter* formula, int passLimit = kMaxPasses)
        : passLimit(passLimit), path(path), formula(formula) {}
    ~LoopDetector() override;

    using Connectable::setProperty;
    // "system"; "expression" (a new query) forgets that a fixpoint gave up.
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    // Whether valuations can go around the cycle from entry (which has the successor's
    // discrete part) up the path to the top and through the successor back to the entry's
    // discrete part: the successor's zone contains or equals the entry's, or the greatest
    // fixpoint of the cycle's restricted pre-images in the successor's zone is non-empty.
    bool closesCycle(FrontStack::Entry* entry);
    // Whether the successor can close a cycle at entry only by containing or equalling
    // its zone: entry lies below the top and the rounds of every cycle closing there run
    // out of time (see timeRunsOutBelowTop). Along a long path with one discrete part
    // the search then costs one zone comparison per entry.
    bool closesOnlyByRepeating(const FrontStack::Entry* entry);

    // Whether some fixpoint since the last "expression" stopped at the pass limit: a cycle
    // it refuted may still be followed for ever, so finding no witness proves nothing.
    bool gaveUp() const { return gaveUpOnce; }

private:
    // Where a run may wait in a node's discrete state, over the past within the invariants
    // (the universe) of the zone it is made from (a path entry's own zone, or the
    // successor's): the part inside the formula, and the rest zone by zone when the
    // formula's set there is a union. Filled on first use.
    struct Stay {
        bool known = false;
        bool empty = false;
        bool convex = true;
        bool delays = false;
        // Convex and equal to the past of the zone it was made from: it holds the past of
        // every part of that zone, so cutting by it changes nothing.
        bool covers = false;
        // Convex: the universe inside the formula; a union: the universe.
        UnpackedRegion* zone = nullptr;
        cdd universe, inside;
        DiagramZones::Blocked blocked;
    };

    // The stay of a path entry, kept while the entry stays on the path (by depth).
    struct EntryStay {
        const FrontStack::Entry* entry = nullptr;
        uint64_t serial = 0;
        Stay stay;
    };

    const int passLimit;
    bool gaveUpOnce = false;
    // One node of the cycle list: node 0 is the successor, node k > 0 the k-th path entry
    // from the top. Its zone holds the valuations of the node that lead along the path
    // into the successor's zone.
    struct Node {
        const Transition* const* transitions;
        GlobalState* state;
        // The path entry (null for node 0) and the state its transitions are taken from
        // (the entry below; the top for node 0).
        FrontStack::Entry* entry;
        GlobalState* source;
        UnpackedRegion* zone;
        // Clocks, bit x for clock x, over this node and every node before it (bounds of
        // node 0's zone excepted, which the caller adds): assigned known constants by the
        // transitions, assigned anything else (or not known), bounded above. The largest
        // constants assigned and the largest lower bounds when the nodes are left, per
        // clock over the same nodes, are in clockValues.
        uint64_t constantResets, otherResets, boundedAbove;
        // Node 0's stay; path entries keep theirs in entryStays.
        Stay stay = {};
    };

    UnpackedRegion* spareZone();
    // The list's nodes give their zones (and stay zones) back to the spare zones.
    void dropNodes();
    void giveBack(std::vector<UnpackedRegion*>& zones);
    // The cycle list for the current successor, extended down the path to count nodes
    // after the successor's own; false when a node on the way has no valuations left.
    bool extendTo(int count);
    // The clock masks of nodes up to last; false when some transition's assignments
    // cannot be told.
    bool masksUpTo(std::size_t last);
    // The clocks that node's transitions assign known constants (constant) and anything
    // else or unknown values (other); false when the assignments cannot be told. The
    // constants are then in resetValues(node), indexed by clock.
    bool assignedClocks(const Node& node, uint64_t& constant, uint64_t& other);
    const int32_t* resetValues(const Node& node) const;
    // Row k of clockValues: the largest constant assigned to each clock by nodes 0..k, then
    // the largest lower bound of each clock in the zones of nodes 1..k.
    int32_t* largestResets(std::size_t node) { return clockValues.data() + node * 2 * clockCount; }
    int32_t* largestLowerBounds(std::size_t node) { return largestResets(node) + clockCount; }
    // Whether every round of the cycle takes a time unit while a clock that the cycle
    // never assigns stays bounded: then no run goes round for ever.
    bool roundsRunOutOfTime(std::size_t last, const UnpackedRegion* first);
    Stay& stayAt(std::size_t k);
    // Fills st for the discrete state of state over the past of zone.
    void computeStay(Stay& st, GlobalState* state, const UnpackedRegion* zone);
    void dropStay(Stay& st);
    void dropEntryStays();
    // Turns w, valuations of node k, into those right after node k's transitions that reach
    // w by a delay inside the formula and the invariants; false when none. Exact where the
    // node's stay is convex, the convex universe's past otherwise.
    bool restrictedPast(std::size_t k, UnpackedRegion* w);
    // The same exactly, on a diagram.
    cdd restrictedPast(std::size_t k, const cdd& w);
    // The valuations of source from which the transitions lead into w.
    cdd stepBack(GlobalState* source, const Transition* const* transitions, const cdd& w);
    // The clocks that make each round take a time unit: assigned only known constants,
    // largest r, and at least r + 1 when some node (node 0 with the zone first) is left.
    uint64_t progressClocks(std::size_t last, const UnpackedRegion* first);
    // Whether the rounds of every cycle that closes below the top of the path run out of
    // time, told from the two nodes that all of them share and the assignments of the
    // whole path; once per successor.
    bool timeRunsOutBelowTop();
    // What the transitions of the path entries from depth 2 up to entry assign (as
    // assignedClocks tells it) and the largest constant per clock; false when some
    // assignment cannot be told.
    bool pathResetsUpTo(FrontStack::Entry* entry, uint64_t& constant, uint64_t& other, const int32_t*& largest);
    // The backward fixpoint over nodes 0..last, from the first pass's first zone (the one
    // working copy made so far), when every node's stay is convex.
    bool fixpoint(std::size_t last);
    // The same over unions of zones.
    bool unionFixpoint(std::size_t last);
    bool boundedFirst() const;

    Ref<System> system;
    // No before-update hook, and an after-update hook (if any) that resets no clock: the
    // transitions' own assignments tell what a step assigns to clocks.
    bool hooksTellAssignments = false;
    Ref<Allocator> allocator;
    FrontStack* path;
    RestrictedDelayFilter* formula;
    Successor current{nullptr, nullptr};
    // The cycle list shared by the path entries that one successor is tested against:
    // they are tried from the top down, and the list of a deeper entry extends that of a
    // higher one. Built for builtFor below builtTop; below is the next entry to add.
    std::vector<Node> nodes;
    GlobalState* builtFor = nullptr;
    FrontStack::Entry* builtTop = nullptr;
    FrontStack::Entry* below = nullptr;
    bool emptied = false;
    // Nodes whose stays were looked at for convexity, and the first that is a union.
    std::size_t stayScanned = 0;
    std::size_t firstUnion = SIZE_MAX;
    // Nodes whose clock masks are known; masking stops at the first that cannot be told.
    std::size_t masked = 0;
    bool unmaskable = false;
    // Clocks per row of the tables below (the zones' dimension).
    std::size_t clockCount = 0;
    // Two rows per masked node (see largestResets).
    std::vector<int32_t> clockValues;
    // The constants that path entries assign, one row per path depth (row 0 for node 0),
    // valid while the entry at that depth has its assignments known (resetsKnown != 0).
    std::vector<int32_t> entryResets;
    // Whether timeRunsOutBelowTop holds for the current successor (-1: not yet asked).
    int runsOutBelowTop = -1;
    // Per path depth: the assignments of the entries from depth 2 up to that depth, valid
    // while the entry there has pathResetsKnown set; the largest constants per clock in
    // pathLargest, one row per depth.
    struct PathResets {
        bool known;
        uint64_t constant, other;
    };
    std::vector<PathResets> pathResets;
    std::vector<int32_t> pathLargest;
    std::vector<FrontStack::Entry*> unsummed;
    // Working copies of the list's zones for one fixpoint, and zones kept for reuse (one
    // dimension).
    std::vector<UnpackedRegion*> work;
    std::vector<UnpackedRegion*> spareZones;
    DiagramZones diagrams;
    std::vector<cdd> sets;
    std::vector<EntryStay> entryStays;
};

#endif
