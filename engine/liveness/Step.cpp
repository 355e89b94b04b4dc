/*
 * Builds, copies and moves Steps so each one owns its own transition list: setTransitions fills
 * either the inline slots or a fresh heap array, and the destructor and both assignments free only
 * the heap array the Step itself held.
 */
#include "engine/liveness/Step.h"

#include <utility>

Step::Step(GlobalState* state, bool store, uint32_t hash, const Transition* const* transitions)
    : state(state), store(store), hash(hash) {
    setTransitions(transitions);
}

Step::Step(const Step& other) : state(other.state), store(other.store), hash(other.hash) {
    setTransitions(other.transitions());
}

// Taking the heap pointer and nulling it in other leaves other with its inline list. The inline
// slots are all null whenever a heap array is in use.
Step::Step(Step&& other) noexcept
    : state(other.state), store(other.store), hash(other.hash),
      heapTransitions(std::exchange(other.heapTransitions, nullptr)) {
    for (int i = 0; i < kInline; ++i) inlineTransitions[i] = other.inlineTransitions[i];
}

Step& Step::operator=(const Step& other) {
    if (this == &other) return *this;
    state = other.state;
    store = other.store;
    hash = other.hash;
    // setTransitions overwrites heapTransitions without freeing it, so the old array is detached
    // first and deleted only after the copy.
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
    for (int i = 0; i < kInline; ++i) inlineTransitions[i] = other.inlineTransitions[i];
    heapTransitions = std::exchange(other.heapTransitions, nullptr);
    return *this;
}

Step::~Step() { delete[] heapTransitions; }

void Step::setTransitions(const Transition* const* list) {
    // Nulling every slot first leaves a terminator after any inline list. A null list becomes the
    // empty list.
    for (const Transition*& slot : inlineTransitions) slot = nullptr;
    if (!list) return;
    int n = 0;
    while (list[n]) ++n;
    if (n <= kInline) {
        for (int i = 0; i < n; ++i) inlineTransitions[i] = list[i];
        return;
    }
    // The array is n + 1 long so that the terminator is copied too. For example, three transitions
    // take four entries.
    heapTransitions = new const Transition*[n + 1];
    for (int i = 0; i <= n; ++i) heapTransitions[i] = list[i];
}
