#ifndef OSTREL_SERVER_JOB_PROGRESS_FILTER_H
#define OSTREL_SERVER_JOB_PROGRESS_FILTER_H

#include "engine/Successor.h"
#include "engine/pw/AbstractFilter.h"

class AbstractJob;
class PWList;

// The progress stage of the model checker's pipelines: hands the number of successors
// seen and the size of the passed/waiting list to the job instead of printing them.
// Registered as "progress-filter"; only pipelines that are not silent contain it.
class JobProgressFilter : public AbstractFilter<Successor, Successor> {
public:
    using Connectable::setProperty;
    // "job", "pwlist".
    void setProperty(const char* name, const PropertyValue& value) override;
    void init() override { count = 0; }
    bool put(Successor* successor) override;

    static Connectable* create() { return new JobProgressFilter(); }

private:
    AbstractJob* job = nullptr;
    PWList* pwlist = nullptr;
    int count = 0;
};

#endif
