#ifndef OSTREL_ENGINE_PW_PWLISTBASE_H
#define OSTREL_ENGINE_PW_PWLISTBASE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/pw/PWList.h"
#include "model/base/Ref.h"
#include "model/states/GlobalState.h"
#include "model/states/NewChunkAllocator.h"

// The shared table of the passed/waiting lists. Passed records and waiting entries live
// side by side in one singly linked chain per bucket, so a new state is compared only
// with the states of its bucket, and a waiting state needs no second copy.
//
// A stored state lives in a record: one link word, then the state. A chain element is
// either a passed record or a waiting entry (owned by the Store, the waiting order); bit 0
// of an element's own link word says which (set: waiting entry). Bucket slots hold plain
// addresses. When a waiting state is expanded and kept, its record takes the entry's
// place in the chain and becomes a passed record; the entry dies (record word 0) and
// stays in the Store until it reaches the front.
//
// Records, zones and entries come from chunk allocators of their own, never from the
// pipeline's allocator, so dropping the working data frees every stored state at once.
class PWListBase : public PWList {
public:
    using Link = uintptr_t;

    struct Entry {
        Link link;         // next element | 1
        Link* back;        // the slot that points to this entry
        uintptr_t record;  // record address | store flag; 0 once dead
        Link* bucket;      // the bucket slot of the chain
    };

    // The waiting order. count holds every entry pushed and not yet removed, dead ones
    // included: they are removed lazily when they reach the front.
    class Store : public Object {
    public:
        Store() = default;
        Store(const Store&) = delete;
        Store& operator=(const Store&) = delete;
        ~Store() override;

        virtual Entry* push(void* record, bool flag) = 0;
        // The first live entry (it stays), or null; dead entries before it are freed.
        virtual Entry* front();
        virtual void clear();
        // A new empty Store of the same kind.
        virtual Ref<Store> clone() const = 0;

        int count = 0;

    protected:
        friend class PWListBase;
        struct Node {
            Entry entry;  // first: an Entry* is its Node*
            Node* next;
        };
        Node* newNode(void* record, bool flag);
        void freeNode(Node* node);

        Node* head = nullptr;
        Node* tail = nullptr;

    private:
        Ref<NewChunkAllocator> nodes = NewChunkAllocator::create(sizeof(Node));
    };

    // A reference to a waiting entry: the list's own reference, pointed at the entry
    // handed out last. Subclasses say what release does.
    class EntryGSR : public GlobalStateReference {
    public:
        void copyDiscrete(GlobalState* target) override;
        void copyZone(GlobalState* target) override;
        bool storeFlag() override { return (entry->record & 1) != 0; }
        Entry* entry = nullptr;

    protected:
        void* record() const { return reinterpret_cast<void*>(entry->record & ~uintptr_t(1)); }
    };

    // The working data; representations add their allocators and their reference.
    struct data_t {
        virtual ~data_t();
        Ref<Store> store;
    };

    // Enumeration of every stored state in bucket order, waiting entries through their
    // records. The list must not change while an enumeration runs.
    class Enum : public PureSource<GlobalStateReference*> {
    public:
        explicit Enum(PWListBase* list) : list(list) {}
        bool get(GlobalStateReference** slot) override;

        class EnumGSR : public GlobalStateReference {
        public:
            void copyDiscrete(GlobalState* target) override;
            void copyZone(GlobalState* target) override;
            bool storeFlag() override { return true; }
            void release(bool) override {}
            void* record = nullptr;
        };

    private:
        Ref<PWListBase> list;
        Ref<EnumGSR> reference;
        Link current = 0;
        unsigned nextBucket = 0;
    };

    PWListBase(const PWListBase&) = delete;
    PWListBase& operator=(const PWListBase&) = delete;
    ~PWListBase() override;

    int size() override;
    Ref<PureSource<GlobalStateReference*>> enumerate() override;
    void clear() override;

    unsigned getBucketCount() const { return bucketCount; }

    // Offset of the state in a record: records are blocks of allocators that align to
    // the link word, and a state needs no more than that.
    static constexpr size_t kStateOffset = sizeof(Link);
    static_assert(kStateOffset % GlobalState::kAlignment == 0);
    static GlobalState* stateOf(void* record) {
        return reinterpret_cast<GlobalState*>(static_cast<char*>(record) + kStateOffset);
    }

    // Walks every chain and checks tags, back pointers, bucket slots, and that every
    // live Store entry is in its chain exactly once. For tests and debugging; true when
    // sound.
    bool checkChains() const;

protected:
    PWListBase(unsigned bucketCount, Ref<Store> storePrototype);

    virtual void makeData() = 0;
    void ensureData() {
        if (!data) makeData();
    }

    static bool isWaiting(Link element) { return (*reinterpret_cast<Link*>(element) & 1) != 0; }
    static Entry* asEntry(Link element) { return reinterpret_cast<Entry*>(element); }
    static Link next(Link element) { return *reinterpret_cast<Link*>(element) & ~Link(1); }
    // The record of an element: the record itself, or a waiting entry's record.
    static void* recordOf(Link element) {
        if (isWaiting(element)) return reinterpret_cast<void*>(asEntry(element)->record & ~uintptr_t(1));
        return reinterpret_cast<void*>(element);
    }

    // Pushes (record, flag) onto the Store and links the new entry at the head of chain b.
    Entry* linkWaiting(unsigned b, void* record, bool flag);
    // Removes the element the slot points to; the slot keeps its own tag bit.
    static void unlink(Link* slot);
    // Unlinks, marks a waiting entry dead, and answers the removed element's record.
    static void* takeRecord(Link* slot);
    // Puts element (tagged by its own link word) in the place of the one the slot points to.
    static void relink(Link* slot, Link element);

    // Frees a record taken out of its chain, with whatever it owns.
    virtual void freeRecord(void* record) = 0;

    // Compares the new state with every stored state of chain b: removes (and frees)
    // those within it, and answers false at the first one that covers it. True when
    // none does; the caller then stores it.
    bool scan(unsigned b, const GlobalState* state);
    // Whether some stored state of chain b covers the given one.
    bool covered(unsigned b, const GlobalState* state) const;

    // Asks for every cache line of a block ahead of its use; no effect on results.
    static constexpr size_t kCacheLine = 64;
    static void prefetch(const void* block, size_t bytes);

    unsigned bucketOf(uint32_t hash) const { return hash % bucketCount; }
    Store* store() const { return data->store.get(); }

    std::unique_ptr<data_t> data;
    Ref<Store> storePrototype;
    std::unique_ptr<Link[]> buckets;
    unsigned bucketCount;
    // How much of a record the scans fetch ahead: the whole record where its size is
    // fixed (representations set it), else its first line.
    size_t prefetchBytes = kCacheLine;
};

#endif
