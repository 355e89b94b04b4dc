/*
 * Sets up a model of d clocks and six variables in the process-wide tables, and places one compact
 * state with a closed zone, and every benchmark times one operation on that state: copying and
 * releasing it, comparing it with an equal copy, a pre-increment, or a disjunctive guard. Model
 * clears the tables when it is built and again when it is destroyed.
 */
#include <benchmark/benchmark.h>

#include "model/tables/ClockInfo.h"
#include "model/expressions/Constant.h"
#include "model/expressions/Dereference.h"
#include "model/states/GlobalState.h"
#include "model/runtime/IntegerGuard.h"
#include "model/tables/IntegerInfo.h"
#include "model/states/NewChunkAllocator.h"
#include "model/formulas/OrExpr.h"
#include "model/formulas/ClockExpr.h"
#include "model/expressions/PreIncrement.h"
#include "model/formulas/TCTLExpressionAdaptor.h"
#include "model/zones/UnpackedRegion.h"

namespace {

constexpr int kProcesses = 4;
constexpr int kVariables = 6;

// A model of d clocks (the reference clock included) and a compact state with a closed zone.
struct Model {
    // The zone starts with zero bounds in row 0 and on the diagonal and no other bounds, then
    // gives clock k the upper bound 10 + k before closing; with d = 4 the bounds are 11, 12 and
    // 13. Variable v holds the value v.
    explicit Model(int d) {
        ClockInfo::clear();
        IntegerInfo::clear();
        ClockInfo::addClock("t(0)");
        for (int k = 1; k < d; ++k) ClockInfo::addClock("x");
        for (int v = 0; v < kVariables; ++v) IntegerInfo::addVariable("v", 0, 100, 1);
        allocator = NewChunkAllocator::create(GlobalState::compactBytes(kProcesses, kVariables, d));
        state = GlobalState::placeCompact(kProcesses, kVariables, d, allocator->allocate());
        UnpackedRegion* z = state->getUnpackedZone();
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) z->set(i, j, i == 0 || i == j ? kLessEqualZero : kNoBound);
        for (int k = 1; k < d; ++k) z->tighten(k, 0, 10 + k, false);
        z->close();
        for (int v = 0; v < kVariables; ++v) state->getVariables()[v] = v;
    }
    // The allocator is released before the tables are cleared.
    ~Model() {
        allocator = nullptr;
        ClockInfo::clear();
        IntegerInfo::clear();
    }
    Ref<NewChunkAllocator> allocator;
    GlobalState* state;
};

// What the passed/waiting store and the pipeline do for every new state.
void copyIntoAndRelease(benchmark::State& s) {
    Model m(int(s.range(0)));
    for (auto _ : s) {
        GlobalState* copy = m.state->copyInto(m.allocator->allocate());
        benchmark::DoNotOptimize(copy);
        m.allocator->deallocate(copy);
    }
}

void relationOfEqualStates(benchmark::State& s) {
    Model m(int(s.range(0)));
    // The copy is never deallocated on its own; it goes when the allocator is released.
    GlobalState* other = m.state->copyInto(m.allocator->allocate());
    for (auto _ : s) benchmark::DoNotOptimize(m.state->relation(*other));
}

// The depth counter's update after every transition.
void saturatingIncrement(benchmark::State& s) {
    Model m(2);
    Ref<Expression> inc(new PreIncrement(Ref<Expression>(new Constant(0))));
    int32_t out;
    for (auto _ : s) {
        inc->eval(m.state, &out);
        // Restores variable 0 after each increment, so every iteration increments from the same
        // value.
        m.state->getVariables()[0] = 1;
        benchmark::DoNotOptimize(out);
    }
}

// A guard such as v == 1 || x < 3 whose integer side decides.
void disjunctionWithIntegerSide(benchmark::State& s) {
    Model m(3);
    // Dereferences variable 0, which holds 0 in the model's state.
    Ref<Expression> v0(new Dereference(Ref<Expression>(new Constant(0))));
    Ref<AbstractTCTLExpression> f(new OrExpr(
        Ref<AbstractTCTLExpression>(new TCTLExpressionAdaptor(
            Ref<Expression>(new IntegerGuard(v0, 4, Ref<Expression>(new Constant(0)))))),
        Ref<AbstractTCTLExpression>(new ClockExpr(Ref<Expression>(new Constant(1)),
                                                  Ref<Expression>(new Constant(0)),
                                                  Ref<Expression>(new Constant(3)), true))));
    for (auto _ : s) benchmark::DoNotOptimize(f->evaluate(m.state));
}

// The arguments give the clock count, reference clock included.
BENCHMARK(copyIntoAndRelease)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(relationOfEqualStates)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(saturatingIncrement);
BENCHMARK(disjunctionWithIntegerSide);

}  // namespace
