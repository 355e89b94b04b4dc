/*
 * Implements PublicState for expression tests. Variables and locations come from vectors passed to
 * the constructor. Clock constraints and resets are only appended to public vectors, and no zone
 * is touched. Counters and cost read as zero, and their setters are ignored. A test builds one,
 * evaluates an expression against it, then inspects the recorded vectors.
 */
#ifndef OSTREL_TESTS_MODEL_EXPRESSIONS_FAKE_STATE_H
#define OSTREL_TESTS_MODEL_EXPRESSIONS_FAKE_STATE_H

#include <utility>
#include <vector>

#include "model/base/Bug.h"
#include "model/expressions/PublicState.h"

// A discrete state for expression tests: values and locations in plain vectors; clock
// operations are recorded.
class FakeState : public PublicState {
public:
    FakeState(std::vector<int32_t> values, std::vector<int32_t> locations = {})
        : values(std::move(values)), locations(std::move(locations)) {}

    int32_t* getVariables() override { return values.data(); }
    bool constrain(int32_t i, int32_t j, int32_t raw) override {
        // Every constraint is accepted, so code under test never sees a failing constrain here.
        constraints.push_back({i, j, raw});
        return true;
    }
    void reset(int32_t clock, int32_t value) override { resets.push_back({clock, value}); }
    int32_t getCounterA() override { return 0; }
    void setCounterA(int32_t) override {}
    int32_t getCost() override { return 0; }
    void setCounterB(int32_t) override {}
    int32_t getCounterB() override { return 0; }
    void addCost(int32_t) override {}
    // at() throws std::out_of_range for a process with no location given.
    int32_t getLocation(int32_t process) override { return locations.at(process); }
    GlobalState* getGlobalState() override { throw Bug("FakeState cannot return GlobalState"); }

    struct Constraint {
        int32_t i, j, raw;
    };
    std::vector<int32_t> values;
    std::vector<int32_t> locations;
    std::vector<Constraint> constraints;
    std::vector<std::pair<int32_t, int32_t>> resets;
};

#endif
