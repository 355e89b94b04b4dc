#ifndef OSTREL_ENGINE_PW_BITSTATEHASHINGPWLIST_H
#define OSTREL_ENGINE_PW_BITSTATEHASHINGPWLIST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/pw/PWListBase.h"

// Under-approximation: no passed state is kept, only one bit per expanded state whose
// store flag was true. Only waiting states have records; a state whose bit is set is
// dropped when it reaches the front. Collisions are not detected: the bit count is the
// only control.
class BitStateHashingPWList : public PWListBase {
public:
    class BitStateGSR : public EntryGSR {
    public:
        explicit BitStateGSR(BitStateHashingPWList* list) : list(list) {}
        void release(bool discard) override;
        uint32_t bit = 0;

    private:
        BitStateHashingPWList* list;
    };

    BitStateHashingPWList(unsigned bucketCount, unsigned bitCount, Ref<Store> storePrototype,
                          size_t stateBytes);

    bool put(WaitingState* state) override;
    bool get(GlobalStateReference** slot) override;
    bool lookup(WaitingState* state) override;
    // Nothing to enumerate: null.
    Ref<PureSource<GlobalStateReference*>> enumerate() override;
    void clear() override;

    // The bit of a stored state: the discrete hash continued over the zone's bounds.
    uint32_t bitOf(const GlobalState* state) const;
    bool isSet(uint32_t bit) const { return (bits[bit >> 5] >> (bit & 31)) & 1; }

protected:
    void makeData() override;
    void freeRecord(void* record) override;

private:
    void set(uint32_t bit) { bits[bit >> 5] |= uint32_t(1) << (bit & 31); }
    uint32_t zoneBit(const GlobalState* state, uint32_t discreteHash) const;

    unsigned bitCount;
    size_t stateBytes;
    Ref<NewChunkAllocator> records;
    Ref<BitStateGSR> reference;
    std::vector<uint32_t> bits;
};

#endif
