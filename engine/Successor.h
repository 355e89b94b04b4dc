#ifndef OSTREL_ENGINE_SUCCESSOR_H
#define OSTREL_ENGINE_SUCCESSOR_H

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

#endif
