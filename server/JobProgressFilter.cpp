/*
 * Counts each successor, reports the count (and the list's size) to the job when one is set, then
 * passes the successor on.
 */
#include "server/JobProgressFilter.h"

#include <cstring>

#include "engine/pw/PWList.h"
#include "server/AbstractJob.h"

void JobProgressFilter::setProperty(const char* name, const PropertyValue& value) {
    // Any other property name is ignored.
    if (std::strcmp(name, "job") == 0) {
        job = value.get<AbstractJob>();
    } else if (std::strcmp(name, "pwlist") == 0) {
        pwlist = value.get<PWList>();
    }
}

bool JobProgressFilter::put(Successor* successor) {
    ++count;
    if (job != nullptr) {
        job->setExploredStates(count);
        // The list's size is reported only when both a job and a list are set.
        if (pwlist != nullptr) job->setStoredStates(pwlist->size());
    }
    return output->put(successor);
}
