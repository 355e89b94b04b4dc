#ifndef OSTREL_ENGINE_STAGES_NEWPROGRESS_H
#define OSTREL_ENGINE_STAGES_NEWPROGRESS_H

#include <sys/time.h>

#include "engine/pipeline/AbstractFilter.h"
#include "engine/pw/PWList.h"
#include "engine/stages/Successor.h"

// Reports throughput and the waiting-list load on standard error: first after 1000
// states, then about once a second (the threshold follows the measured rate).
class NewProgress : public AbstractFilter<Successor, Successor> {
public:
    NewProgress();
    using Connectable::setProperty;
    // "pwlist".
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    int getTotal() const { return total; }

    static NewProgress* create() { return new NewProgress(); }

private:
    PWList* pwlist = nullptr;
    int count = 0;
    int threshold = 1000;
    int total = 0;
    timeval last;
};

#endif
