#ifndef OSTREL_MODEL_STATES_REGION_RECORDER_H
#define OSTREL_MODEL_STATES_REGION_RECORDER_H

#include <cstdint>
#include <vector>

#include "model/expressions/PublicState.h"

class GlobalState;

// A state wrapper that records what formulas and updates would do to a zone instead of
// doing it: constraints and clock resets are kept in the order they come, integer updates
// change a private copy of the values. System::predecessor keeps one and rebinds it.
class RegionRecorder final : public PublicState {
public:
    struct Constraint {
        int32_t i;
        int32_t j;
        int32_t raw;
    };
    struct Reset {
        int32_t clock;
        int32_t value;
    };

    explicit RegionRecorder(GlobalState* state);
    // Starts over on another state as if newly made, keeping the lists' room.
    void rebind(GlobalState* state);
    ~RegionRecorder() override;
    RegionRecorder(const RegionRecorder&) = delete;
    RegionRecorder& operator=(const RegionRecorder&) = delete;

    const std::vector<Constraint>& getConstraints() const { return constraints; }
    const std::vector<Reset>& getResets() const { return resets; }

    int32_t* getVariables() override { return values.data(); }
    bool constrain(int32_t i, int32_t j, int32_t raw) override;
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
    int32_t counterA = 0;
    int32_t counterB = 0;
    int32_t cost = 0;
    std::vector<Constraint> constraints;
    std::vector<Reset> resets;
    GlobalState* state = nullptr;
};

#endif
