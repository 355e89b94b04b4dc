/*
 * Hands the state held inside each waiting state to the next stage.
 */
#ifndef OSTREL_ENGINE_STAGES_WAITINGSTATETOGLOBALSTATEFILTER_H
#define OSTREL_ENGINE_STAGES_WAITINGSTATETOGLOBALSTATEFILTER_H

#include "engine/pipeline/AbstractFilter.h"
#include "engine/pw/WaitingState.h"
#include "model/states/GlobalState.h"

// Unwraps a waiting state into its state.
class WaitingStateToGlobalStateFilter : public AbstractFilter<WaitingState, GlobalState> {
public:
    // Returns the next stage's answer unchanged, so a rejection further down reaches the caller.
    bool put(WaitingState* item) override { return this->output->put(item->state); }
};

#endif
