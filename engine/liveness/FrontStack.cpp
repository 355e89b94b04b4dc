/*
 * Keeps the path as a linked stack whose entries are also chained in hash buckets. Back-pointers
 * let an entry leave its bucket in constant time, and popped entries are recycled from a spare
 * list. push threads a new entry at the head of both chains and pop unlinks it from both. find
 * walks a successor's bucket newest first.
 */
#include "engine/liveness/FrontStack.h"

#include "engine/liveness/LoopDetector.h"
#include "engine/pw/DiscreteHash.h"
#include "model/base/Bug.h"
#include "model/states/GlobalState.h"
#include "model/zones/ScratchZone.h"
#include "model/zones/UnpackedRegion.h"

// A count of zero or less becomes one bucket, so the modulo in push and find never divides by
// zero.
FrontStack::FrontStack(int bucketCount)
    : buckets(static_cast<std::size_t>(bucketCount > 0 ? bucketCount : 1), nullptr),
      bucketCount(bucketCount > 0 ? bucketCount : 1) {}

// Only the entries are deleted; their states are allocator blocks the stack never frees.
FrontStack::~FrontStack() {
    while (topEntry) {
        Entry* e = topEntry;
        topEntry = e->next;
        delete e;
    }
    while (spare) {
        Entry* e = spare;
        spare = e->next;
        delete e;
    }
}

FrontStack::Entry* FrontStack::newEntry() {
    if (!spare) return new Entry{nullptr, Step(), nullptr, nullptr, nullptr, 0, 0};
    Entry* e = spare;
    spare = e->next;
    return e;
}

void FrontStack::push(const Step& step, const void* mark) {
    Entry* e = newEntry();
    e->step = step;
    e->mark = mark;
    // The bottom entry has depth 1, so the third entry on the path has depth 3.
    e->depth = topEntry ? topEntry->depth + 1 : 1;
    e->pushSerial = ++pushes;
    e->next = topEntry;
    Entry** head = &buckets[step.hash % static_cast<uint32_t>(bucketCount)];
    e->nextInBucket = *head;
    // The old head's back-pointer now refers to the new entry's nextInBucket field, through which
    // it is reached.
    if (*head) (*head)->link = &e->nextInBucket;
    e->link = head;
    *head = e;
    topEntry = e;
}

Step FrontStack::pop() {
    if (!topEntry) return Step(nullptr, true, 0, nullptr);
    Entry* e = topEntry;
    *e->link = e->nextInBucket;
    if (e->nextInBucket) e->nextInBucket->link = e->link;
    topEntry = e->next;
    Step result = std::move(e->step);
    // The recycled entry keeps no state pointer.
    e->step = Step();
    e->next = spare;
    spare = e;
    return result;
}

Step FrontStack::find(GlobalState* q, LoopDetector& detector) {
    uint32_t hash = discreteHash(*q);
    const UnpackedRegion* qZone = q->getUnpackedZone();
    ScratchZone meet(qZone->getDimension(), false);
    for (Entry* e = buckets[hash % static_cast<uint32_t>(bucketCount)]; e; e = e->nextInBucket) {
        if (!e->step.state->sameDiscrete(*q)) continue;
        // A successor that repeats the entry meets it; the intersection is only needed
        // when a cycle may close otherwise.
        if (!detector.closesOnlyByRepeating(e)) {
            qZone->copyTo(meet.get());
            meet->intersect(*e->step.state->getUnpackedZone());
            if (meet->isEmpty()) continue;
        }
        // Buckets are newest first, so the first entry that passes is the newest one.
        if (detector.closesCycle(e)) return e->step;
    }
    return Step();
}
