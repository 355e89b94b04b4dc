#include "constraints/Dbm.h"

#include <benchmark/benchmark.h>

#include <vector>

// Closure cost by closure state. Every iteration copies a closed base zone, tightens it
// into the state measured and closes it; the state-0 run measures the copy alone.

namespace {

enum class Change { None, OneBound, OnePair, ThreeClocks, AllClocks };

struct Records {
  std::vector<unsigned char> baseStorage, workStorage;
  _dbm_* base;
  _dbm_* work;

  explicit Records(int dim)
      : baseStorage(dbm_size(dim)), workStorage(dbm_size(dim)),
        base(reinterpret_cast<_dbm_*>(baseStorage.data())), work(reinterpret_cast<_dbm_*>(workStorage.data())) {
    dbm_set_dim(base, dim);
    dbm_set_dim(work, dim);
    dbm_init(base);
    // i <= x_i <= 100 + i, and a chain of differences, so that tightening one bound
    // reaches most of the matrix.
    for (int i = 1; i < dim; ++i) {
      dbm_constrain_interval(base, i, 0, dbm_raw_lt(i), dbm_raw_le(100 + i));
      if (i > 1) dbm_constrain(base, i, i - 1, dbm_raw_le(60));
    }
    dbm_close(base);
  }
};

void apply(_dbm_* dbm, Change change) {
  switch (change) {
    case Change::None:
      break;
    case Change::OneBound:
      dbm_constrain(dbm, 1, 2, dbm_raw_le(-5));
      break;
    case Change::OnePair:
      dbm_constrain(dbm, 1, 2, dbm_raw_le(-5));
      dbm_constrain(dbm, 2, 1, dbm_raw_le(20));
      break;
    case Change::ThreeClocks:
      dbm_constrain(dbm, 1, 2, dbm_raw_le(-5));
      dbm_constrain(dbm, 3, 1, dbm_raw_le(30));
      break;
    case Change::AllClocks:
      dbm_constrain(dbm, 1, 2, dbm_raw_le(-5));
      dbm_touch_all(dbm);
      break;
  }
}

template <Change change>
void BM_Close(benchmark::State& state) {
  Records records(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    dbm_copy(records.work, records.base);
    apply(records.work, change);
    dbm_close(records.work);
    benchmark::DoNotOptimize(records.work->raw[0]);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_Close<Change::None>)->Name("Close/State0")->RangeMultiplier(2)->Range(4, 32);
BENCHMARK(BM_Close<Change::OneBound>)->Name("Close/State1")->RangeMultiplier(2)->Range(4, 32);
BENCHMARK(BM_Close<Change::OnePair>)->Name("Close/State2")->RangeMultiplier(2)->Range(4, 32);
BENCHMARK(BM_Close<Change::ThreeClocks>)->Name("Close/State3ThreeClocks")->RangeMultiplier(2)->Range(4, 32);
BENCHMARK(BM_Close<Change::AllClocks>)->Name("Close/State3AllClocks")->RangeMultiplier(2)->Range(4, 32);
