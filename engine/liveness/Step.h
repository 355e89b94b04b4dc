#ifndef OSTREL_ENGINE_LIVENESS_STEP_H
#define OSTREL_ENGINE_LIVENESS_STEP_H

#include <cstdint>

#include "engine/pw/WaitingState.h"

class GlobalState;
class Transition;

// One state of the liveness search with the transitions that reached it. The state is a
// block of the checker's allocator and is not owned: whoever frees the block decides. A
// list of at most two transitions (a single edge or a binary synchronisation) is kept
// inline, so the common cases allocate nothing; longer lists live in a heap array that
// the Step owns and that copies duplicate.
class Step {
public:
    Step() = default;
    Step(GlobalState* state, bool store, uint32_t hash, const Transition* const* transitions);
    Step(const Step& other);
    Step(Step&& other) noexcept;
    Step& operator=(const Step& other);
    Step& operator=(Step&& other) noexcept;
    ~Step();

    // The null-terminated transition list.
    const Transition* const* transitions() const {
        return heapTransitions ? heapTransitions : inlineTransitions;
    }
    // The passed list's view of the Step.
    WaitingState waitingState() const { return WaitingState{state, store, hash}; }

    GlobalState* state = nullptr;
    // Whether the state goes into the passed list once its exploration has finished.
    bool store = true;
    // The discrete-state hash.
    uint32_t hash = 0;

private:
    void setTransitions(const Transition* const* list);

    static constexpr int kInline = 2;
    // The inline list with its terminator.
    const Transition* inlineTransitions[kInline + 1] = {};
    const Transition** heapTransitions = nullptr;
};

#endif
