#ifndef OSTREL_ENGINE_PW_GLOBALSTATEREFERENCE_H
#define OSTREL_ENGINE_PW_GLOBALSTATEREFERENCE_H

#include "model/base/Object.h"

class GlobalState;

// A stored (or wrapped) state handed to the transition stage. The caller copies what it
// needs, then calls release exactly once; afterwards the reference means nothing until
// it is handed out again.
class GlobalStateReference : public Object {
public:
    // Locations, variable values and trace record index.
    virtual void copyDiscrete(GlobalState* target) = 0;
    // The zone, unpacked and closed, into the target's zone of the same dimension.
    virtual void copyZone(GlobalState* target) = 0;
    virtual bool storeFlag() = 0;
    // discard: forget the state; otherwise it stays in the list as a passed state.
    virtual void release(bool discard) = 0;
};

#endif
