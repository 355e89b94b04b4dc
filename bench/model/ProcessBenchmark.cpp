#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/expressions/Constant.h"
#include "model/formulas/TCTLExpressionAdaptor.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"

namespace {

// One initial location I and m blocks of A, X, C, D with the edges I -> A, A -> X, X -> X,
// X -> C, C -> A, A -> D and D -> C, all internal. The depth-first search covers A -> X ->
// C -> A through X's self-loop and never judges A -> D -> C -> A, which shares its closing
// edge: every block is left to the second pass.
Ref<Process> blocks(int m) {
    const int n = 1 + 4 * m;
    Ref<Process> p(new Process(static_cast<int16_t>(n), "P"));
    for (int i = 0; i < n; ++i) {
        const std::string name = "L" + std::to_string(i);
        p->setControlState(i, new ControlState(static_cast<int16_t>(i), name.c_str(), false, false));
    }
    std::vector<Ref<Transition>> edges;
    auto edge = [&](int from, int to) {
        Ref<Transition> t(new Transition());
        t->setSource(static_cast<int16_t>(from));
        t->setTarget(static_cast<int16_t>(to));
        t->setSync(Ref<Expression>(new Constant(0)), nullptr);
        t->setGuard(Ref<Expression>(new Constant(1)),
                    Ref<AbstractTCTLExpression>(new TCTLExpressionAdaptor(Ref<Expression>(new Constant(1)))),
                    nullptr);
        t->setAssign(Ref<Expression>(), nullptr);
        edges.push_back(t);
    };
    for (int k = 0; k < m; ++k) {
        const int a = 1 + 4 * k, x = a + 1, c = a + 2, d = a + 3;
        edge(0, a);
        edge(a, x);
        edge(x, x);
        edge(x, c);
        edge(c, a);
        edge(a, d);
        edge(d, c);
    }
    p->setTransitions(edges);
    p->setInitial(0);
    return p;
}

// The load-time analysis of one such process: edge lists, channel sets and covering
// locations.
void BM_AnalyseBlocks(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Ref<Process> p = blocks(m);
        state.ResumeTiming();
        p->analyse();
        benchmark::DoNotOptimize(p->isCovering(1));
        state.PauseTiming();
        p = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnalyseBlocks)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);

}  // namespace
