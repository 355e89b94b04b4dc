/*
 * Stores each state's discrete part in a fixed-size record and its zone apart from it. put gives a
 * new waiting state an unpacked zone from the zone pool. When release keeps an expanded state,
 * pack swaps that zone for its minimal-graph form in a heap block of its own. Those blocks are
 * threaded on a doubly linked list, so freeRecord can unlink one, and clear or the destructor can
 * free them all, which dropping the chunk pools does not do.
 */
#include "engine/pw/ConstredPWList.h"

#include <new>

#include "model/states/GlobalState.h"
#include "model/zones/MinimalGraph.h"
#include "model/zones/PackedRegion.h"
#include "model/zones/UnpackedRegion.h"

ConstredPWList::ConstredPWList(unsigned bucketCount, Ref<Store> storePrototype, int processes,
                               int variables, int clocks)
    : PWListBase(bucketCount, storePrototype), processes(processes), variables(variables), clocks(clocks),
      recordBytes(kStateOffset + GlobalState::discreteBytes(processes, variables)),
      zoneBytes(UnpackedRegion::byteSize(clocks)) {}

ConstredPWList::~ConstredPWList() { freePackedBlocks(); }

void ConstredPWList::makeData() {
    auto* d = new constred_data_t(recordBytes, zoneBytes);
    data.reset(d);
    d->store = storePrototype->clone();
    d->reference = new ConstredGSR(this);
}

bool ConstredPWList::get(GlobalStateReference** slot) {
    ensureData();
    Entry* e = store()->front();
    if (!e) return false;
    constredData()->reference->entry = e;
    *slot = constredData()->reference.get();
    return true;
}

bool ConstredPWList::put(WaitingState* w) {
    ensureData();
    unsigned b = bucketOf(w->hash);
    if (!scan(b, w->state)) return false;
    void* record = constredData()->records->allocate();
    *static_cast<Link*>(record) = 0;
    GlobalState* s = GlobalState::placeDiscrete(processes, variables, stateOf(record));
    s->setZone(UnpackedRegion::createAt(clocks, false, constredData()->zones->allocate()));
    *s = *w->state;
    linkWaiting(b, record, w->store);
    return true;
}

bool ConstredPWList::lookup(WaitingState* w) { return covered(bucketOf(w->hash), w->state); }

void ConstredPWList::clear() {
    PWListBase::clear();
    freePackedBlocks();
}

ConstredPWList::PackedBlock* ConstredPWList::blockOf(void* packedZone) {
    // The zone starts right after its PackedBlock header in the same allocation, as pack lays it
    // out.
    return reinterpret_cast<PackedBlock*>(static_cast<char*>(packedZone) - sizeof(PackedBlock));
}

void ConstredPWList::freeRecord(void* record) {
    Region* zone = stateOf(record)->getZone();
    if (zone->isPacked()) {
        PackedBlock* block = blockOf(static_cast<PackedRegion*>(zone));
        // Unlinks the block from the doubly linked list; a block with no prev is the head.
        if (block->prev) block->prev->next = block->next;
        else packedHead = block->next;
        if (block->next) block->next->prev = block->prev;
        ::operator delete(block);
        --packed;
    } else {
        // A record still waiting has its zone unpacked, in a zone-pool block.
        constredData()->zones->deallocate(static_cast<UnpackedRegion*>(zone));
    }
    constredData()->records->deallocate(record);
}

void ConstredPWList::freePackedBlocks() {
    while (packedHead) {
        PackedBlock* block = packedHead;
        packedHead = block->next;
        ::operator delete(block);
    }
    packed = 0;
}

void ConstredPWList::pack(GlobalState* s) {
    UnpackedRegion* zone = s->getUnpackedZone();
    MinimalGraph graph;
    // The minimal graph decides the packed size, so it is built before the block is allocated.
    zone->minimalGraph(graph);
    // The zone follows the two links; operator new aligns for both.
    static_assert(sizeof(PackedBlock) % alignof(PackedRegion) == 0);
    void* memory = ::operator new(sizeof(PackedBlock) + PackedRegion::byteSize(graph));
    PackedBlock* block = new (memory) PackedBlock{nullptr, packedHead};
    if (packedHead) packedHead->prev = block;
    packedHead = block;
    ++packed;
    s->setZone(PackedRegion::createAt(graph, static_cast<char*>(memory) + sizeof(PackedBlock)));
    // The unpacked zone goes back to its pool only after the packed form has been built from it.
    constredData()->zones->deallocate(zone);
}

void ConstredPWList::ConstredGSR::release(bool discard) {
    if (discard) {
        list->freeRecord(takeRecord(entry->back));
    } else {
        void* kept = record();
        // The record takes the entry's chain place first; packing then changes only its zone
        // pointer, not the record's address, so the chain stays valid.
        relink(entry->back, reinterpret_cast<Link>(kept));
        list->pack(stateOf(kept));
        entry->record = 0;
    }
}
