#include "engine/pw/GlobalStateReferenceWrapper.h"

#include "model/GlobalState.h"
#include "model/UnpackedRegion.h"

void GlobalStateReferenceWrapper::copyDiscrete(GlobalState* target) { state->assignDiscrete(target); }

void GlobalStateReferenceWrapper::copyZone(GlobalState* target) {
    state->getZone()->copyTo(target->getUnpackedZone());
}
