/*
 * A Store whose push keeps first-in, first-out order; clone returns a new, separate store of this
 * kind.
 */
#ifndef OSTREL_ENGINE_PW_WAITINGQUEUESTORE2_H
#define OSTREL_ENGINE_PW_WAITINGQUEUESTORE2_H

#include "engine/pw/PWListBase.h"

// First in, first out: breadth-first search.
class WaitingQueueStore2 : public PWListBase::Store {
public:
    PWListBase::Entry* push(void* record, bool flag) override;
    Ref<Store> clone() const override { return new WaitingQueueStore2; }
};

#endif
