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
        // Clocks, bit x for clock x, over this node and every node before it (resets and
        // bounds of node 0's zone excepted, which the caller adds): assigned 0 by the
        // transitions, assigned anything else (or not known), at least 1 when the node is
        // left, bounded above.
        uint64_t zeroResets, otherResets, atLeastOne, boundedAbove;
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
    bool assignedClocks(const Node& node, uint64_t& zero, uint64_t& other);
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
    // The backward fixpoint over nodes 0..last, from the first pass's first zone (the one
    // working copy made so far), when every node's stay is convex.
    bool fixpoint(std::size_t last);
    // The same over unions of zones.
    bool unionFixpoint(std::size_t last);
    bool boundedFirst() const;

    Ref<System> system;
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
    // Working copies of the list's zones for one fixpoint, and zones kept for reuse (one
    // dimension).
    std::vector<UnpackedRegion*> work;
    std::vector<UnpackedRegion*> spareZones;
    DiagramZones diagrams;
    std::vector<cdd> sets;
    std::vector<EntryStay> entryStays;
};

#endif
