// The spectrum pipeline: doFFT (padding, mean removal, window, transform, magnitudes, peak) at
// the demo's length with the three windows the system asks for, at a length it pads and at a
// long one; computePhase over half a spectrum; computeDbRatio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRecords.h"
#include "dsp/SignalDsp.h"

namespace {

const SignalDsp kDsp;

// A tone of 32 cycles in noise, as the demo analyses.
template <WindowKind kind>
void BM_DoFFT(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<double> record = support::sineRecord(n, 32.0, 16384.0);
  const std::vector<double> noise = support::randomSamples(n, 1, 0.0, 16384.0);
  for (std::int32_t i = 0; i < n; ++i) {
    record[i] += noise[i];
  }
  std::vector<double> spectrum(static_cast<std::size_t>(n));
  for (auto _ : state) {
    benchmark::DoNotOptimize(kDsp.doFFT(spectrum.data(), record.data(), kind, n));
    benchmark::ClobberMemory();
  }
  bench::countElements(state, n);
}

void BM_ComputePhase(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<double> real = support::randomSamples(n, 1, -1e4, 1e4);
  const std::vector<double> imag = support::randomSamples(n, 2, -1e4, 1e4);
  std::vector<double> phase(static_cast<std::size_t>(n));
  for (auto _ : state) {
    kDsp.computePhase(phase.data(), real.data(), imag.data(), n);
    benchmark::ClobberMemory();
  }
  bench::countElements(state, n);
}

void BM_ComputeDbRatio(benchmark::State& state) {
  const std::vector<double> values = support::randomSamples(1024, 1, -1.0, 100.0);
  for (auto _ : state) {
    for (double v : values) {
      benchmark::DoNotOptimize(kDsp.computeDbRatio(1.0, v));
    }
  }
  bench::countElements(state, static_cast<std::int64_t>(values.size()));
}

}  // namespace

BENCHMARK_TEMPLATE(BM_DoFFT, RECTG)
    ->Name("BM_DoFFT/RECTG")
    ->Arg(kRecordLength)
    ->Arg(1000)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_DoFFT, COSIN)
    ->Name("BM_DoFFT/COSIN")
    ->Arg(kRecordLength)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_DoFFT, GAUSS)
    ->Name("BM_DoFFT/GAUSS")
    ->Arg(kRecordLength)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputePhase)->Arg(kRecordLength / 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeDbRatio);
