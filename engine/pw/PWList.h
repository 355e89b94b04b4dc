#ifndef OSTREL_ENGINE_PW_PWLIST_H
#define OSTREL_ENGINE_PW_PWLIST_H

#include "engine/pipeline/Buffer.h"
#include "engine/pipeline/PureSource.h"
#include "engine/pw/GlobalStateReference.h"
#include "engine/pw/WaitingState.h"
#include "model/base/Ref.h"

// The passed/waiting list: put offers a state (true: stored as new; false: a stored
// state covers it), get hands out the next waiting state for expansion (false when none
// is left). See PWListBase for how states are kept.
class PWList : public Buffer<WaitingState, GlobalStateReference*> {
public:
    // The number of entries in the waiting order, dead ones not yet removed included.
    int size() override = 0;
    // Every stored state, passed and waiting; null when the list cannot enumerate.
    virtual Ref<PureSource<GlobalStateReference*>> enumerate() = 0;
    virtual void clear() = 0;
    // Whether a stored state covers the given one; stores nothing.
    virtual bool lookup(WaitingState* state) = 0;
};

#endif
