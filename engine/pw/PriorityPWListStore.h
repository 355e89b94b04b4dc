#ifndef OSTREL_ENGINE_PW_PRIORITYPWLISTSTORE_H
#define OSTREL_ENGINE_PW_PRIORITYPWLISTSTORE_H

#include <cstdint>
#include <map>

#include "engine/pw/PWListBase.h"

// Smallest priority first: the priority of an entry is computed from its state when it is
// pushed. Entries of one priority form one segment of the Store's list, newest last, or,
// with randomEnd, at the front or the back of the segment as a generator of fixed seed
// picks (so a run is reproducible). A segment index keyed by priority finds where to
// insert without walking the list.
class PriorityPWListStore : public PWListBase::Store {
public:
    using Priority = int (*)(const GlobalState*);

    explicit PriorityPWListStore(Priority priority, bool randomEnd = false, uint32_t seed = 1);

    PWListBase::Entry* push(void* record, bool flag) override;
    PWListBase::Entry* front() override;
    void clear() override;
    Ref<Store> clone() const override { return new PriorityPWListStore(priority, randomEnd, seed); }

private:
    struct Segment {
        Node* first;
        Node* last;
    };
    bool pickFront();

    Priority priority;
    bool randomEnd;
    uint32_t seed;
    uint32_t generator;
    std::map<int, Segment> segments;
};

#endif
