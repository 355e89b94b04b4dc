#include <benchmark/benchmark.h>

#include <vector>

#include "model/zones/UnpackedRegion.h"

namespace {

// A closed zone of d clocks with bounds between every pair: each clock in its own band,
// staggered so that the closure has work to do.
UnpackedRegion* bandedZone(int d) {
    UnpackedRegion* z = UnpackedRegion::create(d, true);
    for (int k = 1; k < d; ++k) {
        z->tighten(k, 0, 10 + 3 * k, false);
        z->tighten(0, k, -k, false);
        if (k > 1) z->tighten(k, k - 1, 4, true);
    }
    z->closeAll();
    return z;
}

void closeAll(benchmark::State& state) {
    int d = int(state.range(0));
    UnpackedRegion* source = bandedZone(d);
    UnpackedRegion* z = UnpackedRegion::create(d, false);
    for (auto _ : state) {
        source->copyTo(z);
        z->closeAll();
        benchmark::DoNotOptimize(z->getBounds());
    }
    Region::free(z);
    Region::free(source);
}

// The closure after a guard: one clock touched.
void closeOneTouched(benchmark::State& state) {
    int d = int(state.range(0));
    UnpackedRegion* source = bandedZone(d);
    UnpackedRegion* z = UnpackedRegion::create(d, false);
    for (auto _ : state) {
        source->copyTo(z);
        z->tighten(d - 1, 0, 9 + 3 * (d - 1), false);
        z->close();
        benchmark::DoNotOptimize(z->getBounds());
    }
    Region::free(z);
    Region::free(source);
}

// The closure after a guard in a zone whose closed form needs bounds beyond the range:
// clock k lies 2^29 above clock k + 1, so x_1 <= 2^29 * (d - 1) passes it. Every closure
// then runs exactly in 64 bits over every pivot.
void closeBeyondTheRange(benchmark::State& state) {
    int d = int(state.range(0));
    UnpackedRegion* source = UnpackedRegion::create(d, true);
    for (int k = 1; k + 1 < d; ++k) {
        source->tighten(k, k + 1, 1 << 29, false);
        source->tighten(k + 1, k, -(1 << 29), false);
    }
    source->tighten(d - 1, 0, 1 << 29, false);
    source->close();
    UnpackedRegion* z = UnpackedRegion::create(d, false);
    for (auto _ : state) {
        source->copyTo(z);
        z->tighten(d - 1, 0, (1 << 29) - 1, false);
        z->close();
        benchmark::DoNotOptimize(z->getBounds());
    }
    OutOfRangeBounds::beginScope();
    Region::free(z);
    Region::free(source);
}

// Equal zones: the relation reads every entry.
void relationEqual(benchmark::State& state) {
    int d = int(state.range(0));
    UnpackedRegion* a = bandedZone(d);
    UnpackedRegion* b = a->copy();
    for (auto _ : state) benchmark::DoNotOptimize(a->relation(*b));
    Region::free(a);
    Region::free(b);
}

// Inclusion: a zone against its delay.
void relationIncluded(benchmark::State& state) {
    int d = int(state.range(0));
    UnpackedRegion* a = bandedZone(d);
    UnpackedRegion* b = a->copy();
    b->sp();
    for (auto _ : state) benchmark::DoNotOptimize(a->relation(*b));
    Region::free(a);
    Region::free(b);
}

void extrapolateMaxBounds(benchmark::State& state) {
    int d = int(state.range(0));
    UnpackedRegion* source = bandedZone(d);
    UnpackedRegion* z = UnpackedRegion::create(d, false);
    std::vector<int32_t> m(d, 12);
    for (auto _ : state) {
        source->copyTo(z);
        z->extrapolateMaxBounds(m.data());
        benchmark::DoNotOptimize(z->getBounds());
    }
    Region::free(z);
    Region::free(source);
}

void extrapolateActive(benchmark::State& state) {
    int d = int(state.range(0));
    UnpackedRegion* source = bandedZone(d);
    UnpackedRegion* z = UnpackedRegion::create(d, false);
    std::vector<int32_t> m(d, 12);
    for (int k = 2; k < d; k += 3) m[k] = UnpackedRegion::kInactiveClock;
    for (auto _ : state) {
        source->copyTo(z);
        z->extrapolateActive(m.data());
        benchmark::DoNotOptimize(z->getBounds());
    }
    Region::free(z);
    Region::free(source);
}

}  // namespace

BENCHMARK(closeAll)->DenseRange(2, 16, 2);
BENCHMARK(closeBeyondTheRange)->DenseRange(4, 16, 4);
BENCHMARK(closeOneTouched)->DenseRange(2, 16, 2);
BENCHMARK(relationEqual)->DenseRange(2, 16, 2);
BENCHMARK(relationIncluded)->DenseRange(2, 16, 2);
BENCHMARK(extrapolateMaxBounds)->DenseRange(2, 16, 2);
BENCHMARK(extrapolateActive)->DenseRange(2, 16, 2);
