#include "engine/liveness/StayCache.h"

#include <algorithm>

#include "engine/liveness/RestrictedDelayFilter.h"
#include "model/states/GlobalState.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/ScratchZone.h"
#include "model/zones/UnpackedRegion.h"
#include "model/zones/Zone.h"

StayCache::~StayCache() {
    for (Kept& k : entries) Region::free(k.stay.zone);
    Region::free(successor.stay.zone);
}

void StayCache::drop(Stay& st) {
    if (st.zone) spareZones.giveBack(st.zone);
    st = Stay{};
}

void StayCache::forget() {
    for (Kept& k : entries) drop(k.stay);
    entries.clear();
    forgetSuccessor();
}

void StayCache::forgetSuccessor() {
    drop(successor.stay);
    successor.known = false;
}

const StayCache::Stay& StayCache::ofSuccessor(GlobalState* q) {
    if (!successor.known) {
        compute(successor.stay, q, q->getUnpackedZone());
        successor.known = true;
    }
    return successor.stay;
}

const StayCache::Stay& StayCache::ofEntry(const FrontStack::Entry* e) {
    const std::size_t at = static_cast<std::size_t>(e->depth);
    if (entries.size() <= at) entries.resize(std::max(at + 1, 2 * entries.size()));
    Kept& kept = entries[at];
    if (kept.entry != e || kept.serial != e->pushSerial || !kept.known) {
        drop(kept.stay);
        kept.known = false;
        kept.entry = e;
        kept.serial = e->pushSerial;
        compute(kept.stay, e->step.state, e->step.state->getUnpackedZone());
        kept.known = true;
    }
    return kept.stay;
}

void StayCache::compute(Stay& st, GlobalState* state, const UnpackedRegion* zone) {
    const int d = zone->getDimension();
    GlobalState* g = state->copyInto(allocator->allocate());
    GlobalState* e = nullptr;
    try {
        UnpackedRegion* z = g->getUnpackedZone();
        zone->copyTo(z);
        st.delays = system->mayDelay(g);
        if (st.delays) z->wp();
        ScratchZone before(d, false);
        z->copyTo(before.get());
        const RestrictedDelayFilter::Shape shape =
            system->checkInvariants(g) ? formula->shapeIn(g) : RestrictedDelayFilter::Shape::kNone;
        st.convex = shape != RestrictedDelayFilter::Shape::kUnion;
        if (shape == RestrictedDelayFilter::Shape::kNone || (st.convex && !formula->cutToFormula(g))) {
            st.empty = true;
        } else {
            st.zone = spareZones.take(d);
            g->getUnpackedZone()->copyTo(st.zone);
            st.universe = st.zone->asCDD();
            st.inside = st.universe;
            if (!st.convex) {
                // The deadlocked part of a zone closed under delay within the invariants is
                // that of each of its valuations; the universe's future is such a zone.
                e = g->copyInto(allocator->allocate());
                if (st.delays) e->delay();
                if (system->checkInvariants(e))
                    st.inside = diagramReduce(diagramAnd(formula->formulaSetIn(e), st.universe));
                else
                    st.inside = cdd(cdd_false);
                // A set that covers the universe, or is one zone of it, is convex whatever
                // the formula's shape (two disjuncts that both hold, a deadlock atom that
                // holds throughout): the pasts then stay zones.
                if (diagramEmpty(diagramMinus(st.universe, st.inside))) {
                    st.convex = true;
                } else {
                    cdd rest = st.inside;
                    DbmScratch record(d);
                    ScratchZone one(d, false);
                    if (!DiagramZones::take(rest, record.get(), one.get())) {
                        st.empty = true;
                    } else if (diagramEmpty(rest)) {
                        st.convex = true;
                        one->copyTo(st.zone);
                    }
                }
                if (st.empty) {
                    drop(st);
                    st.empty = true;
                } else if (st.convex) {
                    st.inside = st.zone->asCDD();
                } else if (st.delays) {
                    diagrams.split(diagramMinus(st.universe, st.inside), d, st.blocked);
                }
            }
            if (st.convex && !st.empty) st.covers = st.zone->relation(*before.get()) == Zone::Equal;
        }
    } catch (...) {
        allocator->deallocate(g);
        if (e) allocator->deallocate(e);
        throw;
    }
    allocator->deallocate(g);
    if (e) allocator->deallocate(e);
}

bool StayCache::coveringPast(const Stay& st, UnpackedRegion* w) {
    if (st.empty) return false;
    if (st.delays) w->wp();
    if (!st.covers) w->intersect(*st.zone);
    return !w->isEmpty();
}

cdd StayCache::exactPast(const Stay& st, const cdd& w, int d) {
    if (st.empty) return cdd(cdd_false);
    // Without delay a run stays at its point, which must lie inside.
    if (!st.delays) return diagramReduce(diagramAnd(w, st.inside));
    if (st.convex) return diagramReduce(diagramAnd(diagrams.past(w, d), st.inside));
    // Every delay into w from the universe stays in it (a convex set closed under going
    // back within the invariants), so it stays in the formula exactly when it avoids the
    // universe minus the formula's set.
    return diagramReduce(diagramAnd(diagrams.reachingAvoiding(w, st.blocked, d), st.universe));
}
