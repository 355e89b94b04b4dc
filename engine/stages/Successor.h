#ifndef OSTREL_ENGINE_STAGES_SUCCESSOR_H
#define OSTREL_ENGINE_STAGES_SUCCESSOR_H

#include <cstdint>
#include <utility>

class GlobalState;
class Transition;

// The item between transition selection and the passed/waiting list: a state and the
// null-terminated list of the transitions taken together to reach it (empty for the
// initial state). The list belongs to the stage that made it and lives only for the put
// call that carries it; the state block travels with the item.
using Successor = std::pair<GlobalState*, Transition const* const*>;

// A cost function of the cost keys ("minCost" bounds it).
using CostFunction = int (*)(const GlobalState*);

// The cost bound before any state was found: above every cost a state can have. (A bound
// of 0x3fffffff would prune states whose elapsed time reaches it, so a search for the
// fastest trace would miss targets that only late runs reach.)
constexpr int kNoCostBound = INT32_MAX;

#endif
