/*
 * A Store whose push keeps last-in, first-out order; clone returns a new, separate store of this
 * kind.
 */
#ifndef OSTREL_ENGINE_PW_WAITINGSTACKSTORE2_H
#define OSTREL_ENGINE_PW_WAITINGSTACKSTORE2_H

#include "engine/pw/PWListBase.h"

// Last in, first out: depth-first search.
class WaitingStackStore2 : public PWListBase::Store {
public:
    PWListBase::Entry* push(void* record, bool flag) override;
    Ref<Store> clone() const override { return new WaitingStackStore2; }
};

#endif
