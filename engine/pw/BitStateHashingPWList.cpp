/*
 * Bit-state passed/waiting list. Waiting states are copied into records from a chunk allocator.
 * put scans the bucket before storing. get skips front entries whose bit is already set and hands
 * out one reused reference. Releasing that reference sets the state's bit unless it is discarded,
 * then frees the record.
 */
#include "engine/pw/BitStateHashingPWList.h"

#include <algorithm>

#include "constraints/Hash.h"
#include "engine/pw/DiscreteHash.h"
#include "model/states/GlobalState.h"
#include "model/zones/UnpackedRegion.h"

// A bit count of 0 becomes 1, so the modulo in zoneBit never divides by zero. The bit vector holds
// bitCount rounded up to whole 32-bit words, for example 40 bits in 2 words.
BitStateHashingPWList::BitStateHashingPWList(unsigned bucketCount, unsigned bitCount,
                                             Ref<Store> storePrototype, size_t stateBytes)
    : PWListBase(bucketCount, storePrototype), bitCount(bitCount ? bitCount : 1), stateBytes(stateBytes),
      records(NewChunkAllocator::create(kStateOffset + stateBytes)), reference(new BitStateGSR(this)),
      bits((size_t(this->bitCount) + 31) / 32, 0) {
    // Covers the link header and the copied state of one record.
    prefetchBytes = kStateOffset + stateBytes;
}

void BitStateHashingPWList::makeData() {
    data.reset(new data_t);
    data->store = storePrototype->clone();
}

void BitStateHashingPWList::freeRecord(void* record) { records->deallocate(record); }

uint32_t BitStateHashingPWList::zoneBit(const GlobalState* state, uint32_t discrete) const {
    const UnpackedRegion* zone = state->getUnpackedZone();
    int d = zone->getDimension();
    // Signed and unsigned views of the bounds may alias.
    uint32_t h = hash_words(reinterpret_cast<const uint32_t*>(zone->getBounds()), size_t(d) * size_t(d),
                            discrete);
    return h % bitCount;
}

uint32_t BitStateHashingPWList::bitOf(const GlobalState* state) const {
    return zoneBit(state, discreteHash(*state));
}

bool BitStateHashingPWList::put(WaitingState* w) {
    unsigned b = bucketOf(w->hash);
    // The scan runs only once data exists; when it answers false, the state is refused without a
    // record.
    if (data && !scan(b, w->state)) return false;
    void* record = records->allocate();
    *static_cast<Link*>(record) = 0;
    w->state->copyInto(stateOf(record));
    ensureData();
    linkWaiting(b, record, w->store);
    return true;
}

bool BitStateHashingPWList::get(GlobalStateReference** slot) {
    ensureData();
    for (;;) {
        Entry* e = store()->front();
        if (!e) return false;
        // The low bit of the stored record pointer is a tag and is masked off.
        void* record = reinterpret_cast<void*>(e->record & ~uintptr_t(1));
        uint32_t bit = bitOf(stateOf(record));
        if (!isSet(bit)) {
            reference->entry = e;
            reference->bit = bit;
            *slot = reference.get();
            return true;
        }
        // Already-set states are dropped here and the loop moves to the next front entry.
        freeRecord(takeRecord(e->back));
    }
}

void BitStateHashingPWList::BitStateGSR::release(bool discard) {
    // A discarded state leaves no bit, so an equal state can still be explored later.
    if (!discard) list->set(bit);
    list->freeRecord(takeRecord(entry->back));
}

bool BitStateHashingPWList::lookup(WaitingState* w) {
    if (isSet(zoneBit(w->state, w->hash))) return true;
    return covered(bucketOf(w->hash), w->state);
}

Ref<PureSource<GlobalStateReference*>> BitStateHashingPWList::enumerate() { return {}; }

// Records and the reference are recreated, and every bit is cleared.
void BitStateHashingPWList::clear() {
    PWListBase::clear();
    records = NewChunkAllocator::create(kStateOffset + stateBytes);
    reference = new BitStateGSR(this);
    std::fill(bits.begin(), bits.end(), 0);
}
