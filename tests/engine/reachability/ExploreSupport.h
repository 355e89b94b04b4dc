#ifndef OSTREL_TESTS_ENGINE_REACHABILITY_EXPLORESUPPORT_H
#define OSTREL_TESTS_ENGINE_REACHABILITY_EXPLORESUPPORT_H

// Small timed models described as plain data, built into runtime models, searched by the
// reachability checker, and searched again by an explicit-state oracle that reads the
// description directly: integer time steps over integer clock values (exact for location
// reachability when every clock constraint is non-strict), clocks above the largest constant
// held at that constant plus one.

#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/expressions/PublicState.h"
#include "model/runtime/System.h"

class AbstractTCTLExpression;

namespace explore {

// x_i - x_j <= c (clock 0 is the reference clock).
struct ClockBound {
    int i, j, c;
};
// value of variable var compared with c: op 0 ==, 1 !=, 2 <=, 3 >=.
struct IntCond {
    int var, op, c;
};

struct EdgeSpec {
    int from = 0, to = 0;
    int channel = 0;  // id, 0 for none
    bool send = false;
    std::vector<IntCond> guard;
    std::vector<ClockBound> clockGuard;
    std::vector<std::pair<int, int>> sets;  // variable := value, in order
    std::vector<int> resets;                // clock := 0
};

struct ProcessSpec {
    int locations = 1;
    int initial = 0;
    std::set<int> committed, urgent;
    std::vector<std::vector<ClockBound>> invariants;  // per location (may be short)
    std::vector<EdgeSpec> edges;
};

struct ChannelSpec {
    bool urgent = false, broadcast = false;
};

struct ModelSpec {
    int clocks = 0;  // besides the reference clock
    std::vector<int> initialValues;  // domain [-100, 100]
    std::vector<ChannelSpec> channels;
    std::vector<ProcessSpec> processes;
};

// A conjunction: process proc in location loc (proc -1: any), variable var equal to value
// (var -1: any).
struct Target {
    int proc = -1, loc = 0, var = -1, value = 0;
};

// An expression computed by a function of the state.
class Fn : public Expression {
public:
    using F = std::function<int32_t(PublicState*)>;
    explicit Fn(F f, Bounds range = {0, 1}) : f(std::move(f)), range(range) {}
    void accept(ExpressionVisitor*) override {}
    void eval(PublicState* state, int32_t* out) override { *out = f(state); }
    bool isSimple() const override { return true; }
    Bounds getRange() const override { return range; }
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}

private:
    F f;
    Bounds range;
};

// Fills the global tables (clock "t(0)" first, then "x1"...; variables "v0"...; channels)
// and builds the analysed system; sets the list shape.
Ref<System> build(const ModelSpec& desc);
// Clears the global tables and the list shape.
void clearTables();

// The clock formula of a conjunction of bounds (always true when empty).
Ref<AbstractTCTLExpression> clockFormula(const std::vector<ClockBound>& bounds);
// The query formula of a target.
Ref<AbstractTCTLExpression> targetFormula(const Target& target);

// The oracle: whether some reachable state meets the target.
bool oracleReachable(const ModelSpec& desc, const Target& target);

struct Config {
    int order;           // 0 breadth first, 1 depth first
    int representation;  // 0..3
    int reduction;       // 0..2
};
std::string describe(const Config& config);

// One E<> search on a freshly built checker; true when the target was found.
bool checkerReachable(System* system, const ModelSpec& desc, const Ref<AbstractTCTLExpression>& query,
                      const Config& config);

// A random model: up to three processes, two variables, up to two clocks, channels of
// every kind, committed and urgent locations; non-strict constraints only.
ModelSpec randomModel(std::mt19937& rng);

}  // namespace explore

#endif
