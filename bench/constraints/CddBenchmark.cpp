// Diagram operations at the size a deadlock check builds: a state's zone minus the
// pasts of its enabled transitions' guards, over up to 8 clocks, then reduced and
// listed as zones.

#include "constraints/Cdd.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct Package {
  explicit Package(int clocks) {
    cdd_init(64, 10000, 10000);
    cdd_set_gc_handler(nullptr);
    cdd_set_rehash_handler(nullptr);
    cdd_add_clocks(clocks + 1);
  }
  ~Package() { cdd_done(); }
};

struct Record {
  std::vector<uint32_t> words;
  explicit Record(int dim) : words((dbm_size(dim) + 3) / 4) {
    dbm_set_dim(get(), dim);
    dbm_init(get());
  }
  _dbm_* get() { return reinterpret_cast<_dbm_*>(words.data()); }
};

// A delayed zone: lower bounds on every clock, a few differences, no upper bounds.
Record stateZone(std::mt19937& rng, int dim) {
  Record r(dim);
  for (int i = 1; i < dim; i++) dbm_constrain(r.get(), 0, i, dbm_raw_le(-static_cast<int>(rng() % 3)));
  for (int k = 0; k < dim / 2; k++) {
    const int i = 1 + static_cast<int>(rng() % (dim - 1)), j = 1 + static_cast<int>(rng() % (dim - 1));
    if (i != j) dbm_constrain(r.get(), i, j, dbm_raw_le(static_cast<int>(rng() % 6)));
  }
  return r;
}

// The past of a guard: an upper bound below which it can still be reached, on one or
// two clocks.
Record guardPast(std::mt19937& rng, int dim) {
  Record r(dim);
  const int i = 1 + static_cast<int>(rng() % (dim - 1));
  dbm_constrain(r.get(), i, 0, dbm_raw_le(2 + static_cast<int>(rng() % 8)));
  if (rng() % 2) {
    const int j = 1 + static_cast<int>(rng() % (dim - 1));
    if (j != i) dbm_constrain(r.get(), j, i, dbm_raw_le(static_cast<int>(rng() % 4)));
  }
  return r;
}

cdd deadlockDiagram(std::mt19937& rng, int dim, int guards) {
  Record s = stateZone(rng, dim);
  cdd acc = cdd_from_dbm(s.get());
  for (int g = 0; g < guards; g++) {
    Record p = guardPast(rng, dim);
    cdd past = cdd_from_dbm(p.get());
    acc = cdd_apply(acc, cdd_neg(past), CDD_AND);
  }
  return acc;
}

void BM_FromDbm(benchmark::State& state) {
  const int clocks = static_cast<int>(state.range(0));
  Package package(clocks);
  std::mt19937 rng(1);
  std::vector<Record> zones;
  for (int k = 0; k < 64; k++) zones.push_back(stateZone(rng, clocks + 1));
  size_t k = 0;
  for (auto _ : state) {
    cdd d = cdd_from_dbm(zones[k++ % zones.size()].get());
    benchmark::DoNotOptimize(d.edge());
  }
}
BENCHMARK(BM_FromDbm)->DenseRange(2, 8, 2);

void BM_ApplyDeadlock(benchmark::State& state) {
  const int clocks = static_cast<int>(state.range(0));
  Package package(clocks);
  std::mt19937 rng(2);
  for (auto _ : state) {
    // Fresh operands each time, so that the apply cache does not answer everything.
    cdd d = deadlockDiagram(rng, clocks + 1, 12);
    benchmark::DoNotOptimize(d.edge());
  }
}
BENCHMARK(BM_ApplyDeadlock)->DenseRange(2, 8, 2);

void BM_Reduce(benchmark::State& state) {
  const int clocks = static_cast<int>(state.range(0));
  Package package(clocks);
  std::mt19937 rng(3);
  std::vector<cdd> diagrams;
  for (int k = 0; k < 16; k++) diagrams.push_back(deadlockDiagram(rng, clocks + 1, 12));
  size_t k = 0;
  for (auto _ : state) {
    cdd r = cdd_reduce(diagrams[k++ % diagrams.size()]);
    benchmark::DoNotOptimize(r.edge());
  }
}
BENCHMARK(BM_Reduce)->DenseRange(2, 8, 2);

void BM_ExtractAll(benchmark::State& state) {
  const int clocks = static_cast<int>(state.range(0));
  Package package(clocks);
  std::mt19937 rng(4);
  std::vector<cdd> diagrams;
  for (int k = 0; k < 16; k++) diagrams.push_back(cdd_reduce(deadlockDiagram(rng, clocks + 1, 12)));
  Record zone(clocks + 1);
  size_t k = 0;
  int64_t zones = 0;
  for (auto _ : state) {
    cdd rest = diagrams[k++ % diagrams.size()];
    while (rest.edge() != cdd_false) {
      rest = cdd_reduce(cdd_extract_dbm(rest, zone.get()));
      zones++;
    }
  }
  state.counters["zones"] = benchmark::Counter(static_cast<double>(zones), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExtractAll)->DenseRange(2, 8, 2);

// Eliminating one clock from a deadlock-sized diagram (an operation outside the server's
// road); fresh diagrams each time, so that only sharing inside one call helps.
void BM_ExistClock(benchmark::State& state) {
  const int clocks = static_cast<int>(state.range(0));
  Package package(clocks);
  std::mt19937 rng(5);
  std::vector<int> eliminate(clocks + 1, 0);
  eliminate[1] = 1;
  for (auto _ : state) {
    state.PauseTiming();
    cdd d = deadlockDiagram(rng, clocks + 1, 12);
    state.ResumeTiming();
    cdd r = cdd_exist(d, nullptr, eliminate.data());
    benchmark::DoNotOptimize(r.edge());
  }
}
BENCHMARK(BM_ExistClock)->DenseRange(2, 6, 2);

}  // namespace
