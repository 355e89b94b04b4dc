#include "engine/liveness/CycleFixpoint.h"

#include "engine/deadlock/DiagramZones.h"
#include "engine/liveness/CycleList.h"
#include "engine/liveness/StayCache.h"
#include "model/states/GlobalState.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/RawBound.h"
#include "model/zones/ScratchZone.h"
#include "model/zones/UnpackedRegion.h"
#include "model/zones/Zone.h"

CycleFixpoint::~CycleFixpoint() { release(); }

void CycleFixpoint::release() {
    for (UnpackedRegion* z : work) list.giveBack(z);
    work.clear();
    sets.clear();
}

bool CycleFixpoint::boundedFirst() {
    const UnpackedRegion* zone = list[0].zone;
    const int d = zone->getDimension();
    for (int k = 0; k < d * d; ++k)
        if (zone->getBounds()[k] == kNoBound) return false;
    return true;
}

bool CycleFixpoint::overZones(std::size_t last, const UnpackedRegion* first) {
    struct Release {
        CycleFixpoint* f;
        ~Release() { f->release(); }
    } guard{this};
    GlobalState* q = list[0].state;
    // Working copies: the first zone after the first pass's closing step, the others as
    // the list built them.
    for (std::size_t k = 0; k <= last; ++k) {
        work.push_back(list.spareZone());
        (k == 0 ? first : list[k].zone)->copyTo(work.back());
    }
    ScratchZone w(first->getDimension(), false);
    auto contains = [&](const UnpackedRegion* zone) {
        return !w->isEmpty() && Zone::containsOrEquals(w->relation(*zone));
    };
    // Every pass that goes on shrinks the first zone strictly (see the class comment).
    const bool bounded = boundedFirst();
    for (int pass = 0;;) {
        // Down the list: each node's zone is cut to the valuations that lead into the node
        // before it; a node whose pre-image keeps its whole zone makes the cycle stable
        // (the nodes after it were computed from that same zone).
        for (std::size_t k = 1; k <= last; ++k) {
            work[k - 1]->copyTo(w.get());
            if (!stays.coveringPast(list.stayAt(k - 1), w.get())) return false;
            system->predecessor(list[k].state, list[k - 1].transitions, w.get());
            if (contains(work[k])) return true;
            if (w->isEmpty()) return false;
            work[k]->intersect(*w.get());
            if (work[k]->isEmpty()) return false;
        }
        ++pass;
        if (!bounded && pass >= passLimit) {
            gaveUpOnce = true;
            return false;
        }
        // Closing the cycle: the valuations of Q that lead into the last node.
        work[last]->copyTo(w.get());
        if (!stays.coveringPast(list.stayAt(last), w.get())) return false;
        system->predecessor(q, list[last].transitions, w.get());
        if (contains(work[0])) return true;
        if (w->isEmpty()) return false;
        work[0]->intersect(*w.get());
        if (work[0]->isEmpty()) return false;
    }
}

cdd CycleFixpoint::stepBack(GlobalState* source, const Transition* const* transitions, const cdd& w) {
    const int d = list[0].zone->getDimension();
    DbmScratch record(d);
    UnpackedRegion* zone = list.spareZone();
    cdd result(cdd_false);
    try {
        cdd rest = diagramReduce(w);
        while (DiagramZones::take(rest, record.get(), zone)) {
            system->predecessor(source, transitions, zone);
            if (!zone->isEmpty()) result = diagramOr(result, zone->asCDD());
        }
    } catch (...) {
        list.giveBack(zone);
        throw;
    }
    list.giveBack(zone);
    return diagramReduce(result);
}

bool CycleFixpoint::overUnions(std::size_t last) {
    struct Release {
        CycleFixpoint* f;
        ~Release() { f->release(); }
    } guard{this};
    GlobalState* q = list[0].state;
    const int d = list[0].zone->getDimension();
    // The list's zones hold every valuation of the exact sets (their pasts were taken over
    // convex universes), so the greatest fixpoint below them is the exact one. The sets are
    // unions of zones; a pass that removes nothing from any of them leaves every set inside
    // its restricted pre-image: then every valuation kept goes round for ever.
    sets.assign(last + 1, cdd(cdd_false));
    for (std::size_t k = 0; k <= last; ++k) sets[k] = list[k].zone->asCDD();
    auto cut = [&](std::size_t k, GlobalState* source, std::size_t into, bool& shrank) {
        const cdd pre = diagramReduce(diagramAnd(
            sets[k], stepBack(source, list[into].transitions, stays.exactPast(list.stayAt(into), sets[into], d))));
        if (pre.edge() == cdd_false) return false;
        if (!diagramEmpty(diagramMinus(sets[k], pre))) {
            shrank = true;
            sets[k] = pre;
        }
        return true;
    };
    bool shrank = false;
    if (!cut(0, q, last, shrank)) return false;
    // As over zones, each pass that goes on shrinks the first set (a pass after one that
    // left it alone removes nothing).
    const bool bounded = boundedFirst();
    for (int pass = 0;;) {
        shrank = false;
        for (std::size_t k = 1; k <= last; ++k)
            if (!cut(k, list[k].state, k - 1, shrank)) return false;
        ++pass;
        if (!bounded && pass >= passLimit) {
            gaveUpOnce = true;
            return false;
        }
        if (!cut(0, q, last, shrank)) return false;
        if (!shrank) return true;
    }
}
