/*
 * Keeps each state as one fixed-size record from a single pool. storeCopy fills a record and links
 * it as waiting; get points the list's one reference at the Store's first live entry, whose
 * release frees the record or leaves it in the chain as passed.
 */
#include "engine/pw/ChunkPWListBase.h"

#include "model/states/GlobalState.h"
#include "model/zones/UnpackedRegion.h"

ChunkPWListBase::ChunkPWListBase(unsigned bucketCount, Ref<Store> storePrototype, size_t stateBytes)
    : PWListBase(bucketCount, storePrototype), recordBytes(kStateOffset + stateBytes) {
    prefetchBytes = recordBytes;
}

void ChunkPWListBase::makeData() {
    auto* d = new chunk_data_t(recordBytes);
    data.reset(d);
    d->store = storePrototype->clone();
    d->reference = new ChunkGSR(this);
}

bool ChunkPWListBase::get(GlobalStateReference** slot) {
    ensureData();
    Entry* e = store()->front();
    if (!e) return false;
    chunkData()->reference->entry = e;
    *slot = chunkData()->reference.get();
    return true;
}

void ChunkPWListBase::freeRecord(void* record) { chunkData()->records->deallocate(record); }

void ChunkPWListBase::storeCopy(unsigned b, GlobalState* state, bool flag) {
    void* record = chunkData()->records->allocate();
    *static_cast<Link*>(record) = 0;
    state->copyInto(stateOf(record));
    linkWaiting(b, record, flag);
}

void ChunkPWListBase::ChunkGSR::release(bool discard) {
    if (discard) {
        list->freeRecord(takeRecord(entry->back));
    } else {
        relink(entry->back, reinterpret_cast<Link>(record()));
        // The entry is dead now; the Store frees it when it reaches the front.
        entry->record = 0;
    }
}
