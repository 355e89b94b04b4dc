/*
 * Copies out of a wrapped state the reference does not own, the zone into the target's unpacked
 * zone.
 */
#include "engine/pw/GlobalStateReferenceWrapper.h"

#include "model/states/GlobalState.h"
#include "model/zones/UnpackedRegion.h"

void GlobalStateReferenceWrapper::copyDiscrete(GlobalState* target) { state->assignDiscrete(target); }

void GlobalStateReferenceWrapper::copyZone(GlobalState* target) {
    state->getZone()->copyTo(target->getUnpackedZone());
}
