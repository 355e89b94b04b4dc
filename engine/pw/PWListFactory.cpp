/*
 * Builds passed/waiting lists from two process-wide settings: the shape given to setPWListShape
 * and a nine-word option record. makeList reads both each time a list is made. A change to either
 * therefore affects only lists made after it, and the sizes are passed to each list by value.
 */
#include "engine/pw/PWListFactory.h"

#include "engine/pw/BitStateHashingPWList.h"
#include "engine/pw/ConstredPWList.h"
#include "engine/pw/ConvexHullPWList.h"
#include "engine/pw/HashingPWList.h"
#include "engine/pw/WaitingQueueStore2.h"
#include "engine/pw/WaitingStackStore2.h"
#include "model/base/Bug.h"
#include "model/states/GlobalState.h"

namespace {

// False until a non-null shape is set. While it is false, makeList refuses to build, so the stale
// currentShape left behind by a clear is never read.
bool haveShape = false;
PWListShape currentShape;
// Defaults: representation 1 (constraint-reduced), order 0 (queue), table size 65536 and second
// table size 16384. This file reads no other word.
std::array<int32_t, 9> options{1, 0, 0, 1, 1, 65536, 16384, 0, 0};

}  // namespace

void setPWListShape(const PWListShape* shape) {
    haveShape = shape != nullptr;
    if (shape) currentShape = *shape;
}

void setPWListOptions(const std::array<int32_t, 9>& words) { options = words; }

const std::array<int32_t, 9>& getPWListOptions() { return options; }

namespace {

Ref<PWList> makeList(int32_t orderWord) {
    Ref<PWListBase::Store> order;
    switch (orderWord) {
        case 0:
            order = new WaitingQueueStore2;
            break;
        case 1:
            order = new WaitingStackStore2;
            break;
        default:
            throw Bug("Order not supported");
    }
    // The order is checked before the shape, so an unsupported order throws its own Bug even when
    // no shape is set.
    if (!haveShape) throw Bug("No model for the passed/waiting list");
    const PWListShape& s = currentShape;
    unsigned tableSize = unsigned(options[5]);
    unsigned secondTableSize = unsigned(options[6]);
    size_t stateBytes = GlobalState::compactBytes(s.processes, s.variables, s.clocks);
    switch (options[0]) {
        case 0:
            return new HashingPWList(tableSize, order, stateBytes);
        case 1:
            // This representation takes the three sizes themselves instead of the compact byte
            // count.
            return new ConstredPWList(tableSize, order, s.processes, s.variables, s.clocks);
        case 2:
            // The argument order is the second table size first, then the table size.
            return new BitStateHashingPWList(secondTableSize, tableSize, order, stateBytes);
        case 3:
            return new ConvexHullPWList(tableSize, order, stateBytes);
        default:
            throw Bug("Representation not supported");
    }
}

}  // namespace

Ref<PWList> createPWList() { return makeList(options[1]); }

// Order word 0 picks the queue; the representation still follows options[0].
Ref<PWList> createBreadthFirstPWList() { return makeList(0); }
