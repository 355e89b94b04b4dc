/*
 * Sends each successor in which the system may delay and the state is unbounded to the output, as
 * a witness from its record index to itself.
 */
#include "engine/liveness/UnboundednessDetector.h"

#include <string_view>

#include "model/states/GlobalState.h"

void UnboundednessDetector::setProperty(const char* name, const PropertyValue& value) {
    if (std::string_view(name) == "system") system = Ref<System>(value.get<System>());
}

bool UnboundednessDetector::put(Successor* successor) {
    GlobalState* s = successor->first;
    if (system->mayDelay(s) && s->isUnbounded()) {
        Witness w{s->recordIndex, s->recordIndex};
        output->put(&w);
    }
    // The output's answer is ignored, so every successor counts as accepted.
    return true;
}
