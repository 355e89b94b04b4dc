#ifndef OSTREL_ENGINE_LIVENESS_FRONTSTACK_H
#define OSTREL_ENGINE_LIVENESS_FRONTSTACK_H

#include <cstdint>
#include <vector>

#include "engine/liveness/Step.h"
#include "model/base/Object.h"

class GlobalState;
class LoopDetector;

// The current path of the liveness search: a stack whose entries are also chained in hash
// buckets by their discrete part, so a successor is compared only with the path states of
// its bucket, newest first. The states are blocks of the checker's allocator; the stack
// never frees them (the allocator may be gone when the stack is destroyed).
class FrontStack : public Object {
public:
    struct Entry {
        // The entry below this one on the path.
        Entry* next;
        Step step;
        Entry* nextInBucket;
        // The pointer that refers to this entry in its bucket chain, so that it leaves the
        // chain in constant time.
        Entry** link;
        // The head of the pending list when the entry was pushed: the entry is finished
        // once the pending list is back at this head.
        const void* mark;
        // Position on the path, 1 for the bottom entry.
        int depth;
        // Counts the pushes of the stack: tells this entry from an earlier one at the same
        // place, for what the loop detector keeps per entry.
        uint64_t pushSerial;
    };

    explicit FrontStack(int bucketCount);
    ~FrontStack() override;
    FrontStack(const FrontStack&) = delete;
    FrontStack& operator=(const FrontStack&) = delete;

    // The top of the path (null when empty); follow Entry::next downwards.
    Entry* top() const { return topEntry; }
    bool empty() const { return topEntry == nullptr; }
    // Pushes a copy of step, chained in the bucket of its hash.
    void push(const Step& step, const void* mark);
    // Removes the top entry and returns its Step; a Step with a null state (store set) when
    // the path is empty.
    Step pop();
    // The newest path entry with Q's discrete part whose zone meets Q's and through which
    // detector.closesCycle holds; a Step with a null state when there is none.
    Step find(GlobalState* q, LoopDetector& detector);

private:
    Entry* newEntry();

    std::vector<Entry*> buckets;
    Entry* topEntry = nullptr;
    int bucketCount;
    // Popped entries kept for the next pushes.
    Entry* spare = nullptr;
    uint64_t pushes = 0;
};

#endif
