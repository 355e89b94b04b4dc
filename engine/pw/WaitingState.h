#ifndef OSTREL_ENGINE_PW_WAITINGSTATE_H
#define OSTREL_ENGINE_PW_WAITINGSTATE_H

#include <cstdint>

class GlobalState;

// A state offered to the passed/waiting list. The state is the pipeline's block: the
// list copies what it keeps.
struct WaitingState {
    GlobalState* state;
    // Whether the state stays in the passed list once expanded.
    bool store;
    // Hash of the discrete part; selects the bucket.
    uint32_t hash;
};

#endif
