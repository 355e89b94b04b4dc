#include "engine/pw/PriorityPWListStore.h"

#include <iterator>

PriorityPWListStore::PriorityPWListStore(Priority priority, bool randomEnd, uint32_t seed)
    : priority(priority), randomEnd(randomEnd), seed(seed), generator(seed ? seed : 1) {}

// xorshift32: enough to spread entries over both ends, and the same on every run.
bool PriorityPWListStore::pickFront() {
    generator ^= generator << 13;
    generator ^= generator >> 17;
    generator ^= generator << 5;
    return (generator & 1) != 0;
}

PWListBase::Entry* PriorityPWListStore::push(void* record, bool flag) {
    const int p = priority(PWListBase::stateOf(record));
    Node* node = newNode(record, flag);
    auto at = segments.lower_bound(p);
    // The node that the new one follows: the last of its own segment (at the back), the
    // last of the segment before (at the front), or none (the head of the list).
    Node* after = nullptr;
    const bool exists = at != segments.end() && at->first == p;
    const bool atFront = exists && randomEnd && pickFront();
    if (exists && !atFront) {
        after = at->second.last;
    } else if (at != segments.begin()) {
        after = std::prev(at)->second.last;
    }
    if (after) {
        node->next = after->next;
        after->next = node;
    } else {
        node->next = head;
        head = node;
    }
    if (tail == after) tail = node;
    if (!exists) segments.emplace_hint(at, p, Segment{node, node});
    else if (atFront) at->second.first = node;
    else at->second.last = node;
    return &node->entry;
}

PWListBase::Entry* PriorityPWListStore::front() {
    while (head && head->entry.record == 0) {
        Node* dead = head;
        head = dead->next;
        if (!head) tail = nullptr;
        // The head always lies in the segment of the smallest priority.
        auto first = segments.begin();
        if (first->second.last == dead) segments.erase(first);
        else first->second.first = head;
        freeNode(dead);
    }
    return head ? &head->entry : nullptr;
}

void PriorityPWListStore::clear() {
    Store::clear();
    segments.clear();
}
