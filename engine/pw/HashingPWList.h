#ifndef OSTREL_ENGINE_PW_HASHINGPWLIST_H
#define OSTREL_ENGINE_PW_HASHINGPWLIST_H

#include "engine/pw/ChunkPWListBase.h"

// Exact storage: every kept state as a whole compact copy.
class HashingPWList : public ChunkPWListBase {
public:
    HashingPWList(unsigned bucketCount, Ref<Store> storePrototype, size_t stateBytes)
        : ChunkPWListBase(bucketCount, storePrototype, stateBytes) {}

    bool put(WaitingState* state) override;
    bool lookup(WaitingState* state) override;
};

#endif
