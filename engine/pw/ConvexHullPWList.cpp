/*
 * Keeps at most one element per discrete part in each chain and widens its zone instead of adding
 * another. put finds that element with findSameDiscrete, then rejects a covered state, replaces a
 * smaller zone, or takes the convex hull. A passed record that grew gets a new Store entry that
 * takes its place in the chain, so it is expanded again.
 */
#include "engine/pw/ConvexHullPWList.h"

#include "model/states/GlobalState.h"
#include "model/zones/UnpackedRegion.h"

PWListBase::Link* ConvexHullPWList::findSameDiscrete(unsigned b, GlobalState* state) {
    Link* slot = &buckets[b];
    // Masking drops a link word's waiting tag; after a mismatch the slot becomes the element's own
    // link word.
    for (Link e = *slot & ~Link(1); e; e = *slot & ~Link(1)) {
        if (stateOf(recordOf(e))->sameDiscrete(*state)) return slot;
        slot = reinterpret_cast<Link*>(e);
    }
    return nullptr;
}

bool ConvexHullPWList::put(WaitingState* w) {
    ensureData();
    unsigned b = bucketOf(w->hash);
    Link* slot = findSameDiscrete(b, w->state);
    if (!slot) {
        storeCopy(b, w->state, w->store);
        return true;
    }
    Link element = *slot & ~Link(1);
    void* record = recordOf(element);
    UnpackedRegion* stored = stateOf(record)->getUnpackedZone();
    UnpackedRegion* offered = w->state->getUnpackedZone();
    switch (stored->relation(*offered)) {
        case Zone::Superset:
        case Zone::Equal:
            return false;
        case Zone::Subset:
            *stored = *offered;
            break;
        default:
            stored->convexHull(offered);
            *offered = *stored;
    }
    if (!isWaiting(element)) {
        // A grown passed record waits again, in its own place in the chain.
        Entry* entry = store()->push(record, true);
        entry->link = 1;
        entry->bucket = &buckets[b];
        relink(slot, reinterpret_cast<Link>(entry));
    }
    return true;
}

bool ConvexHullPWList::lookup(WaitingState* w) {
    Link* slot = findSameDiscrete(bucketOf(w->hash), w->state);
    if (!slot) return false;
    const UnpackedRegion* stored = stateOf(recordOf(*slot & ~Link(1)))->getUnpackedZone();
    return Zone::containsOrEquals(stored->relation(*w->state->getUnpackedZone()));
}
