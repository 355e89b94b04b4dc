/*
 * Stores a new state only when no stored state of its bucket covers it, after first removing the
 * states it covers.
 */
#include "engine/pw/HashingPWList.h"

#include "model/states/GlobalState.h"

bool HashingPWList::put(WaitingState* w) {
    ensureData();
    unsigned b = bucketOf(w->hash);
    if (!scan(b, w->state)) return false;
    storeCopy(b, w->state, w->store);
    return true;
}

bool HashingPWList::lookup(WaitingState* w) { return covered(bucketOf(w->hash), w->state); }
