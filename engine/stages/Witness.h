#ifndef OSTREL_ENGINE_STAGES_WITNESS_H
#define OSTREL_ENGINE_STAGES_WITNESS_H

#include <utility>

// What the liveness and leads-to checkers report: the trace-store record indices of the
// first and the last state of the witness.
using Witness = std::pair<int, int>;

#endif
