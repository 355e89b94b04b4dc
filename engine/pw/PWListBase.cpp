/*
 * Implements the chain table, the waiting Stores and enumeration shared by the passed/waiting
 * lists. linkWaiting pushes an entry onto the Store and links it at a chain head. unlink,
 * takeRecord and relink edit a chain through the slot that points at an element, keeping each
 * waiting entry's back pointer equal to that slot. scan and covered walk one chain and compare
 * zones, fetching ahead. Entries die in place and Store::front frees them lazily, so count can
 * exceed the live entries.
 */
#include "engine/pw/PWListBase.h"

#include <new>
#include <unordered_map>

#include "engine/pw/WaitingQueueStore2.h"
#include "engine/pw/WaitingStackStore2.h"
#include "model/zones/UnpackedRegion.h"
#include "model/states/GlobalState.h"

// Store

PWListBase::Store::~Store() = default;

PWListBase::Store::Node* PWListBase::Store::newNode(void* record, bool flag) {
    // The flag goes in bit 0 of the record address, which is free because records are aligned to
    // the link word.
    Node* node = new (nodes->allocate())
        Node{Entry{0, nullptr, reinterpret_cast<uintptr_t>(record) | (flag ? 1u : 0u), nullptr},
             nullptr};
    ++count;
    return node;
}

void PWListBase::Store::freeNode(Node* node) {
    nodes->deallocate(node);
    --count;
}

PWListBase::Entry* PWListBase::Store::front() {
    // A dead entry is freed only once it reaches the head; dead ones deeper in wait their turn.
    while (head && head->entry.record == 0) {
        Node* dead = head;
        head = dead->next;
        if (!head) tail = nullptr;
        freeNode(dead);
    }
    return head ? &head->entry : nullptr;
}

void PWListBase::Store::clear() {
    nodes = NewChunkAllocator::create(sizeof(Node));
    head = tail = nullptr;
    count = 0;
}

PWListBase::Entry* WaitingQueueStore2::push(void* record, bool flag) {
    Node* node = newNode(record, flag);
    if (tail) tail->next = node;
    else head = node;
    tail = node;
    return &node->entry;
}

PWListBase::Entry* WaitingStackStore2::push(void* record, bool flag) {
    Node* node = newNode(record, flag);
    node->next = head;
    head = node;
    if (!tail) tail = node;
    return &node->entry;
}

// Working data and the list

PWListBase::data_t::~data_t() = default;

PWListBase::PWListBase(unsigned bucketCount, Ref<Store> storePrototype)
    : storePrototype(storePrototype), buckets(new Link[bucketCount ? bucketCount : 1]()),
      bucketCount(bucketCount ? bucketCount : 1) {}

PWListBase::~PWListBase() = default;

int PWListBase::size() { return data ? store()->count : 0; }

Ref<PureSource<GlobalStateReference*>> PWListBase::enumerate() { return new Enum(this); }

void PWListBase::clear() {
    // Dropping the working data frees every record and entry through their pools, so the buckets
    // must be emptied too or they would point into freed memory.
    data.reset();
    for (unsigned b = 0; b < bucketCount; ++b) buckets[b] = 0;
}

// Chain operations

PWListBase::Entry* PWListBase::linkWaiting(unsigned b, void* record, bool flag) {
    Entry* entry = store()->push(record, flag);
    Link head = buckets[b];
    // The new entry's link word carries the waiting tag and the old head; its back pointer is the
    // bucket slot.
    entry->link = head | 1;
    entry->back = &buckets[b];
    entry->bucket = &buckets[b];
    // An old head that is waiting is now pointed at by the new entry's link word.
    if (head && isWaiting(head)) asEntry(head)->back = &entry->link;
    buckets[b] = reinterpret_cast<Link>(entry);
    return entry;
}

void PWListBase::unlink(Link* slot) {
    Link removed = *slot & ~Link(1);
    Link following = next(removed);
    *slot = following | (*slot & 1);
    if (following && isWaiting(following)) asEntry(following)->back = slot;
}

void* PWListBase::takeRecord(Link* slot) {
    Link removed = *slot & ~Link(1);
    unlink(slot);
    if (!isWaiting(removed)) return reinterpret_cast<void*>(removed);
    Entry* entry = asEntry(removed);
    void* record = reinterpret_cast<void*>(entry->record & ~uintptr_t(1));
    entry->record = 0;
    return record;
}

void PWListBase::relink(Link* slot, Link element) {
    Link old = *slot & ~Link(1);
    Link following = next(old);
    Link* own = reinterpret_cast<Link*>(element);
    *own = following | (*own & 1);
    *slot = element | (*slot & 1);
    if (isWaiting(element)) asEntry(element)->back = slot;
    // The follower's back pointer moves from the old element's link word to the new one's.
    if (following && isWaiting(following)) asEntry(following)->back = own;
}

bool PWListBase::checkChains() const {
    std::unordered_map<const Entry*, int> seen;
    for (unsigned b = 0; b < bucketCount; ++b) {
        Link* slot = &buckets[b];
        for (Link e = *slot & ~Link(1); e; e = next(e)) {
            if (isWaiting(e)) {
                const Entry* entry = asEntry(e);
                if (entry->back != slot || entry->bucket != &buckets[b] || entry->record == 0) return false;
                if (++seen[entry] > 1) return false;
            }
            slot = reinterpret_cast<Link*>(e);
        }
    }
    // Every live entry of the Store is in a chain; dead ones in none.
    if (!data) return seen.empty();
    Store* s = data->store.get();
    size_t live = 0;
    int total = 0;
    for (const Store::Node* n = s->head; n; n = n->next) {
        ++total;
        if (n->entry.record == 0) continue;
        ++live;
        if (seen.find(&n->entry) == seen.end()) return false;
    }
    return live == seen.size() && total == s->count;
}

// Enumeration

bool PWListBase::Enum::get(GlobalStateReference** slot) {
    if (!reference) reference = new EnumGSR;
    // current is the element handed out last; when its chain ends, the loop moves on to the next
    // nonempty bucket.
    Link element = current ? next(current) : 0;
    while (!element) {
        if (nextBucket >= list->bucketCount) return false;
        element = list->buckets[nextBucket++];
    }
    current = element;
    reference->record = recordOf(element);
    *slot = reference.get();
    return true;
}

void PWListBase::Enum::EnumGSR::copyDiscrete(GlobalState* target) {
    stateOf(record)->assignDiscrete(target);
}

void PWListBase::Enum::EnumGSR::copyZone(GlobalState* target) {
    stateOf(record)->getZone()->copyTo(target->getUnpackedZone());
}

void PWListBase::EntryGSR::copyDiscrete(GlobalState* target) {
    stateOf(record())->assignDiscrete(target);
}

void PWListBase::EntryGSR::copyZone(GlobalState* target) {
    stateOf(record())->getZone()->copyTo(target->getUnpackedZone());
}

// Scans

void PWListBase::prefetch(const void* block, size_t bytes) {
    const char* p = static_cast<const char*>(block);
    for (size_t offset = 0; offset < bytes; offset += kCacheLine) __builtin_prefetch(p + offset);
}

// Chains are walked one dependent load after another, and a stored state spans several
// cache lines reached through pointers of its own; waiting on each in turn is most of the
// time of a long chain. So the next element is fetched while the current one is compared
// (assumed to be a record, the common case), and a waiting entry's record as a whole.
bool PWListBase::scan(unsigned b, const GlobalState* state) {
    Link* slot = &buckets[b];
    for (Link e = *slot & ~Link(1); e; e = *slot & ~Link(1)) {
        Link following = next(e);
        if (following) prefetch(reinterpret_cast<const void*>(following), prefetchBytes);
        void* record = recordOf(e);
        // A waiting entry's record lies elsewhere, so it is fetched too.
        if (record != reinterpret_cast<void*>(e)) prefetch(record, prefetchBytes);
        switch (stateOf(record)->relation(*state)) {
            // For a chain A, B, C where B lies within the new state, B is freed and the loop goes
            // on to C from the same slot.
            case Zone::Subset:
                freeRecord(takeRecord(slot));
                break;  // the slot now points to the next element
            case Zone::Superset:
            case Zone::Equal:
                return false;
            default:
                slot = reinterpret_cast<Link*>(e);
        }
    }
    return true;
}

bool PWListBase::covered(unsigned b, const GlobalState* state) const {
    // Nothing is unlinked here, so the loop follows link words directly; the bucket slot holds an
    // untagged address.
    for (Link e = buckets[b]; e; e = next(e)) {
        Link following = next(e);
        if (following) prefetch(reinterpret_cast<const void*>(following), prefetchBytes);
        void* record = recordOf(e);
        if (record != reinterpret_cast<void*>(e)) prefetch(record, prefetchBytes);
        if (Zone::containsOrEquals(stateOf(record)->relation(*state))) return true;
    }
    return false;
}
