#ifndef OSTREL_ENGINE_STAGES_NEWSUCCESSORTOWAITINGSTATEFILTER_H
#define OSTREL_ENGINE_STAGES_NEWSUCCESSORTOWAITINGSTATEFILTER_H

#include "engine/stages/Successor.h"
#include "engine/pipeline/AbstractFilter.h"
#include "engine/pw/WaitingState.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

// Offers a successor to the passed/waiting list: the store flag by the reduction mode and
// the hash of the discrete part.
class NewSuccessorToWaitingStateFilter : public AbstractFilter<Successor, WaitingState> {
public:
    using Connectable::setProperty;
    // "system".
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    static NewSuccessorToWaitingStateFilter* create() {
        return new NewSuccessorToWaitingStateFilter();
    }

private:
    Ref<System> system;
};

#endif
