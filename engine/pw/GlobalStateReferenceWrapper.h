/*
 * Presents a borrowed state as a reference. Nothing is stored, so release does nothing for either
 * answer, and storeFlag is always true.
 */
#ifndef OSTREL_ENGINE_PW_GLOBALSTATEREFERENCEWRAPPER_H
#define OSTREL_ENGINE_PW_GLOBALSTATEREFERENCEWRAPPER_H

#include "engine/pw/GlobalStateReference.h"

// Lets an ordinary state (not owned) enter a transition stage.
class GlobalStateReferenceWrapper : public GlobalStateReference {
public:
    explicit GlobalStateReferenceWrapper(GlobalState* state) : state(state) {}
    void copyDiscrete(GlobalState* target) override;
    void copyZone(GlobalState* target) override;
    bool storeFlag() override { return true; }
    void release(bool) override {}

private:
    // Not owned: it must outlive every use of the wrapper.
    GlobalState* state;
};

#endif
