#ifndef OSTREL_ENGINE_STAGES_REDUCTIONMODE_H
#define OSTREL_ENGINE_STAGES_REDUCTIONMODE_H

#include "model/expressions/Expression.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/System.h"
#include "model/states/GlobalState.h"

// The process-wide rule by which successors may be left out of the passed list: 0 keeps
// every state, 1 leaves out transient states reached while some process is committed, 2
// leaves out every transient state. Set by the verification driver; 1 at start.
class ReductionMode {
public:
    static int get() { return mode; }
    static void set(int value) { mode = value; }

    // Whether the state, reached by the null-terminated edge list (locations already
    // moved), stays in the passed list after its expansion under the mode (any mode but 0
    // and 1 acts as 2). The store flag of a new state, and the choice of the states a
    // reused list must regenerate, which are exactly those it did not keep. Inline: both
    // callers run it once a successor.
    static bool keeps(int mode, const System& system, const Transition* const* transitions,
                      const GlobalState* state) {
        switch (mode) {
            case 0:
                return true;
            case 1: {
                for (int p = 0; p < system.getProcessCount(); ++p)
                    if (system.getProcess(p)->getControlState(state->location(p))->isCommitted())
                        return !system.isTransient(transitions, state);
                return true;
            }
            default:
                return !system.isTransient(transitions, state);
        }
    }

private:
    static inline int mode = 1;
};

#endif
