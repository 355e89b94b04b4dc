// Put and get on the passed/waiting lists with a few hundred thousand realistic states:
// three processes, two variables, five clocks, zones from random guards and delays over
// constants up to 40, spread over some hundred thousand discrete parts (a few states each);
// and the same zones over 2048 discrete parts, which gives chains of hundreds of records,
// as large models have (scans there are bound by fetching each stored state).

#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/pw/DiscreteHash.h"
#include "engine/pw/PWListFactory.h"
#include "model/states/GlobalState.h"
#include "model/states/IntegerVector.h"
#include "model/states/NewChunkAllocator.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/UnpackedRegion.h"

namespace {

constexpr int kProcesses = 3;
constexpr int kVariables = 2;
constexpr int kClocks = 6;
constexpr int kStates = 300000;

struct Workload {
    Ref<NewChunkAllocator> allocator;
    std::vector<WaitingState> states;

    // discreteParts 0: locations and values drawn at random.
    explicit Workload(int discreteParts) {
        ClockInfo::clear();
        IntegerInfo::clear();
        ClockInfo::addClock("t(0)");
        for (const char* name : {"a", "b", "c", "d", "e"}) ClockInfo::addClock(name);
        IntegerInfo::addVariable("i", 0, 100, 0);
        IntegerInfo::addVariable("j", 0, 100, 0);
        PWListShape shape{kProcesses, kVariables, kClocks};
        setPWListShape(&shape);
        allocator = NewChunkAllocator::create(GlobalState::compactBytes(kProcesses, kVariables, kClocks));
        std::mt19937 rng(7);
        while (states.size() < size_t(kStates)) {
            GlobalState* s = GlobalState::placeCompact(kProcesses, kVariables, kClocks, allocator->allocate());
            for (int p = 0; p < kProcesses; ++p) s->setLocation(p, int32_t(rng() % 12));
            (*s->getValuation())[0] = int32_t(rng() % 8);
            (*s->getValuation())[1] = int32_t(rng() % 8);
            if (discreteParts > 0) {
                uint32_t part = uint32_t(rng() % uint32_t(discreteParts));
                for (int p = 0; p < kProcesses; ++p) s->setLocation(p, int32_t(part >> (2 * p)) & 3);
                (*s->getValuation())[0] = int32_t(part >> 6);
                (*s->getValuation())[1] = 0;
            }
            UnpackedRegion* z = s->getUnpackedZone();
            z->makeInitial();
            // A few rounds of reset, delay and guard, as a run of the model would give.
            bool alive = true;
            for (int round = 0; round < 4 && alive; ++round) {
                z->reset(1 + int(rng() % (kClocks - 1)), 0);
                z->sp();
                int x = 1 + int(rng() % (kClocks - 1));
                alive = z->tighten(x, 0, int(rng() % 40), false);
                if (alive && rng() % 2) alive = z->tighten(0, 1 + int(rng() % (kClocks - 1)), -int(rng() % 10), false);
                z->close();
                alive = alive && !z->isEmpty();
            }
            if (!alive) {
                allocator->deallocate(s);
                continue;
            }
            states.push_back(WaitingState{s, true, discreteHash(*s)});
        }
    }
};

Workload& workload(int discreteParts) {
    // One workload at a time: both share the process-wide clock and variable tables.
    static std::unique_ptr<Workload> w;
    static int current = -1;
    if (current != discreteParts) {
        w.reset();
        w = std::make_unique<Workload>(discreteParts);
        current = discreteParts;
    }
    return *w;
}

void putThenExpand(benchmark::State& bench, int discreteParts) {
    Workload& w = workload(discreteParts);
    int32_t representation = int32_t(bench.range(0));
    setPWListOptions({representation, 0, 0, 1, 1, 65536, 16384, 0, 0});
    GlobalState* scratch = GlobalState::placeCompact(kProcesses, kVariables, kClocks, w.allocator->allocate());
    int64_t stored = 0;
    for (auto _ : bench) {
        Ref<PWList> list = createPWList();
        stored = 0;
        for (WaitingState& s : w.states) stored += list->put(&s);
        GlobalStateReference* r;
        while (list->get(&r)) {
            r->copyDiscrete(scratch);
            r->copyZone(scratch);
            r->release(!r->storeFlag());
        }
        benchmark::DoNotOptimize(list->size());
    }
    w.allocator->deallocate(scratch);
    bench.counters["stored"] = double(stored);
    bench.SetItemsProcessed(bench.iterations() * int64_t(w.states.size()));
}

void putThenExpandAll(benchmark::State& bench) { putThenExpand(bench, 0); }
void putThenExpandLongChains(benchmark::State& bench) { putThenExpand(bench, 2048); }

// 0 hashing, 1 constraint-reduced, 2 bit-state hashing, 3 convex hull.
BENCHMARK(putThenExpandAll)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(putThenExpandLongChains)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
