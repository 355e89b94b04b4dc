#ifndef OSTREL_ENGINE_STAGES_JOBPROGRESSFILTER_H
#define OSTREL_ENGINE_STAGES_JOBPROGRESSFILTER_H

#include <cstring>

#include "engine/pipeline/AbstractFilter.h"
#include "engine/pw/PWList.h"
#include "engine/stages/Successor.h"

// Reports the explored and stored states of a search to the job that runs it. The job type
// is a parameter because jobs belong to the server, above this library: it needs
// setExploredStates(int) and setStoredStates(int), and is handed over under "job" as a
// pointer to Job.
template <class Job>
class JobProgressFilter : public AbstractFilter<Successor, Successor> {
public:
    using Connectable::setProperty;
    void setProperty(const char* name, const PropertyValue& value) override {
        if (std::strcmp(name, "job") == 0)
            job = value.get<Job>();
        else if (std::strcmp(name, "pwlist") == 0)
            pwlist = value.get<PWList>();
    }
    void init() override { count = 0; }
    bool put(Successor* successor) override {
        ++count;
        if (job != nullptr) {
            job->setExploredStates(count);
            job->setStoredStates(pwlist != nullptr ? pwlist->size() : 0);
        }
        return output->put(successor);
    }

    static Connectable* create() { return new JobProgressFilter(); }

private:
    Job* job = nullptr;
    PWList* pwlist = nullptr;
    int count = 0;
};

#endif
