#ifndef OSTREL_ENGINE_PW_CHUNKPWLISTBASE_H
#define OSTREL_ENGINE_PW_CHUNKPWLISTBASE_H

#include <cstddef>

#include "engine/pw/PWListBase.h"

// A list whose records hold a whole compact state each, from one record pool.
class ChunkPWListBase : public PWListBase {
public:
    // The list's one reference to the waiting state handed out last.
    class ChunkGSR : public EntryGSR {
    public:
        explicit ChunkGSR(ChunkPWListBase* list) : list(list) {}
        void release(bool discard) override;

    private:
        ChunkPWListBase* list;
    };

    struct chunk_data_t : data_t {
        explicit chunk_data_t(size_t recordBytes) : records(NewChunkAllocator::create(recordBytes)) {}
        Ref<NewChunkAllocator> records;
        Ref<ChunkGSR> reference;
    };

    bool get(GlobalStateReference** slot) override;

protected:
    ChunkPWListBase(unsigned bucketCount, Ref<Store> storePrototype, size_t stateBytes);

    void makeData() override;
    void freeRecord(void* record) override;
    // A new record holding a complete copy of state, linked as a waiting entry at the
    // head of chain b.
    void storeCopy(unsigned b, GlobalState* state, bool flag);

    chunk_data_t* chunkData() const { return static_cast<chunk_data_t*>(data.get()); }

    size_t recordBytes;
};

#endif
