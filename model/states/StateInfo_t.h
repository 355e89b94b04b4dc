#ifndef OSTREL_MODEL_STATES_STATE_INFO_T_H
#define OSTREL_MODEL_STATES_STATE_INFO_T_H

#include <cstdint>

// What a state carries for the trace store: the index of its record, -1 until the state is
// recorded. Every copy of a state carries it along.
struct StateInfo_t {
    int32_t recordIndex = -1;
};

#endif
