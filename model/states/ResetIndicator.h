#ifndef OSTREL_MODEL_STATES_RESET_INDICATOR_H
#define OSTREL_MODEL_STATES_RESET_INDICATOR_H

#include <cstdint>
#include <vector>

#include "model/expressions/PublicState.h"

class GlobalState;

// A state wrapper that finds out which clocks an update resets, and to what, without
// changing the wrapped state: integer updates change a private copy of the values, clock
// constraints are accepted and forgotten, and every reset stores its value at the clock's
// index of the output array. Made on the stack by Transition::findResets.
class ResetIndicator final : public PublicState {
public:
    // out must hold one float per clock of the state's zone; it is not owned.
    ResetIndicator(GlobalState* state, float* out);
    // The same, storing each value also at the clock's index of exact (a float holds integers
    // exactly only up to 2^24).
    ResetIndicator(GlobalState* state, float* out, int32_t* exact);
    ~ResetIndicator() override;
    ResetIndicator(const ResetIndicator&) = delete;
    ResetIndicator& operator=(const ResetIndicator&) = delete;

    int32_t* getVariables() override { return values.data(); }
    bool constrain(int32_t, int32_t, int32_t) override { return true; }
    void reset(int32_t clock, int32_t value) override;
    int32_t getCounterA() override { return counterA; }
    void setCounterA(int32_t value) override { counterA = value; }
    int32_t getCost() override { return cost; }
    void setCounterB(int32_t value) override { counterB = value; }
    int32_t getCounterB() override { return counterB; }
    void addCost(int32_t amount) override;
    int32_t getLocation(int32_t process) override;
    // Throws Bug: there is no symbolic state behind a recording wrapper.
    GlobalState* getGlobalState() override;

private:
    std::vector<int32_t> values;
    float* out;
    int32_t* exact = nullptr;
    int32_t counterA;
    int32_t counterB;
    int32_t cost;
    GlobalState* state;
};

#endif
