#ifndef OSTREL_ENGINE_PW_PWLISTFACTORY_H
#define OSTREL_ENGINE_PW_PWLISTFACTORY_H

#include <array>
#include <cstdint>

#include "engine/pw/PWList.h"
#include "model/base/Ref.h"

// The state sizes of the loaded model, which every list made afterwards is built for:
// the number of processes, of IntegerInfo entries and of ClockInfo entries (the
// reference clock included).
struct PWListShape {
    int processes;
    int variables;
    int clocks;
};

// Sets the process-wide shape; null clears it (when the runtime model goes). The factory
// keeps a copy of the three sizes instead of a handle to the runtime model: they are all
// a list needs, lists can be made in tests without a model, and no process-wide handle
// can keep a model alive or be released by a static destructor after its tables went.
// The copy does not follow the model: set it after the hidden clock and counter are
// added (they are part of every state), and clear it with the model, so that a list
// made without one is refused instead of built for stale sizes.
void setPWListShape(const PWListShape* shape);

// The nine words of the option record, in order. createPWList reads the representation
// (word 1), the order (2), the table size (6) and the second table size (7).
void setPWListOptions(const std::array<int32_t, 9>& words);
const std::array<int32_t, 9>& getPWListOptions();

// A new list by the options: order 0 queue, 1 stack; representation 0 hashing, 1
// constraint-reduced, 2 bit-state hashing (second table size buckets, table size bits),
// 3 convex hull. Throws Bug for an order or a representation outside these, or when no
// shape is set.
Ref<PWList> createPWList();

// As createPWList, but a queue whatever the order word says.
Ref<PWList> createBreadthFirstPWList();

#endif
