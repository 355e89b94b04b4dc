#ifndef OSTREL_LOADING_SHARED_CONSTANTS_H
#define OSTREL_LOADING_SHARED_CONSTANTS_H

#include "model/base/Ref.h"
#include "model/expressions/Constant.h"

// The constants 0 and 1, shared by every loaded model: the literals 0 and 1, the reference
// clock (index 0) and the bound 0. Made by static initialisation before main and released at
// exit; expressions that hold them keep them alive past that through their own counts.
extern const Ref<Constant> sharedFalse;
extern const Ref<Constant> sharedTrue;

#endif
