#ifndef OSTREL_ENGINE_PW_CONSTREDPWLIST_H
#define OSTREL_ENGINE_PW_CONSTREDPWLIST_H

#include <cstddef>

#include "engine/pw/PWListBase.h"

// Exact storage that keeps passed zones as their minimal constraint sets. A record
// holds the discrete part; its zone lies apart, unpacked in a zone-pool block while it
// waits and packed in a heap block sized to it once passed.
class ConstredPWList : public PWListBase {
public:
    class ConstredGSR : public EntryGSR {
    public:
        explicit ConstredGSR(ConstredPWList* list) : list(list) {}
        void release(bool discard) override;

    private:
        ConstredPWList* list;
    };

    struct constred_data_t : data_t {
        constred_data_t(size_t recordBytes, size_t zoneBytes)
            : records(NewChunkAllocator::create(recordBytes)), zones(NewChunkAllocator::create(zoneBytes)) {}
        Ref<NewChunkAllocator> records;
        Ref<NewChunkAllocator> zones;
        Ref<ConstredGSR> reference;
    };

    ConstredPWList(unsigned bucketCount, Ref<Store> storePrototype, int processes, int variables,
                   int clocks);
    ~ConstredPWList() override;

    bool get(GlobalStateReference** slot) override;
    bool put(WaitingState* state) override;
    bool lookup(WaitingState* state) override;
    void clear() override;

    // Number of packed zone blocks held (the passed states).
    int packedCount() const { return packed; }

protected:
    void makeData() override;
    void freeRecord(void* record) override;

private:
    // Heap block of a packed zone: the list links, then the zone.
    struct PackedBlock {
        PackedBlock* prev;
        PackedBlock* next;
    };
    static PackedBlock* blockOf(void* packedZone);
    void freePackedBlocks();
    // Replaces the waiting zone of a kept record by its packed form.
    void pack(GlobalState* state);

    constred_data_t* constredData() const { return static_cast<constred_data_t*>(data.get()); }

    int processes;
    int variables;
    int clocks;
    size_t recordBytes;
    size_t zoneBytes;
    PackedBlock* packedHead = nullptr;
    int packed = 0;
};

#endif
