/*
 * Holds a state pointer, a store flag, a hash and its own copy of a null-terminated transition
 * list. One transition sits in inlineTransitions[0], with [1] as terminator. Longer lists are
 * copied to heapTransitions. Copy, move and the destructor manage that array; the state is only
 * pointed to.
 */
#include "engine/Step.h"

#include <utility>

Step::Step(GlobalState* state, bool store, uint32_t hash, const Transition* const* transitions)
    : state(state), store(store), hash(hash) {
    setTransitions(transitions);
}

Step::Step(const Step& other) : state(other.state), store(other.store), hash(other.hash) {
    setTransitions(other.transitions());
}

// The heap array is taken over and other's pointer nulled, so other's destructor frees nothing.
Step::Step(Step&& other) noexcept
    : state(other.state), store(other.store), hash(other.hash),
      inlineTransitions{other.inlineTransitions[0], nullptr},
      heapTransitions(std::exchange(other.heapTransitions, nullptr)) {}

Step& Step::operator=(const Step& other) {
    if (this == &other) return *this;
    state = other.state;
    store = other.store;
    hash = other.hash;
    // Detaching first leaves heapTransitions null when the new list fits inline. The old array is
    // freed after the copy.
    const Transition** old = std::exchange(heapTransitions, nullptr);
    setTransitions(other.transitions());
    delete[] old;
    return *this;
}

Step& Step::operator=(Step&& other) noexcept {
    if (this == &other) return *this;
    state = other.state;
    store = other.store;
    hash = other.hash;
    delete[] heapTransitions;
    inlineTransitions[0] = other.inlineTransitions[0];
    // Reset so the inline list stays null-terminated.
    inlineTransitions[1] = nullptr;
    heapTransitions = std::exchange(other.heapTransitions, nullptr);
    return *this;
}

Step::~Step() { delete[] heapTransitions; }

void Step::setTransitions(const Transition* const* list) {
    inlineTransitions[0] = nullptr;
    inlineTransitions[1] = nullptr;
    if (!list || !list[0]) return;
    // Example: {t1, t2, null} gives n=2 and a heap array of 3 entries, terminator included.
    if (!list[1]) {
        inlineTransitions[0] = list[0];
        return;
    }
    int n = 0;
    while (list[n]) ++n;
    heapTransitions = new const Transition*[n + 1];
    for (int i = 0; i <= n; ++i) heapTransitions[i] = list[i];
}
