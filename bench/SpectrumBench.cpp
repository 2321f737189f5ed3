// The spectrum pipeline: doFFT (padding, mean removal, window, transform, magnitudes, peak) at
// the demo's length with the three windows the system asks for, at a length it pads and at a
// long one; doFFT and SpectrumAnalyzerPlan's run with Hann and Blackman-Harris at 1024, 16384
// and 65536 samples (the lengths bench/spectrum-compare.py holds against numpy/scipy);
// computePhase over half a spectrum; computeDbRatio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRecords.h"
#include "dsp/SignalDsp.h"
#include "dsp/SpectrumAnalyzer.h"

namespace {

const SignalDsp kDsp;

// A tone of 32 cycles in noise, as the demo analyses.
std::vector<double> toneInNoise(std::int32_t n) {
  std::vector<double> record = support::sineRecord(n, 32.0, 16384.0);
  const std::vector<double> noise = support::randomSamples(n, 1, 0.0, 16384.0);
  for (std::int32_t i = 0; i < n; ++i) {
    record[i] += noise[i];
  }
  return record;
}

template <WindowKind kind>
void BM_DoFFT(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<double> record = toneInNoise(n);
  std::vector<double> spectrum(static_cast<std::size_t>(n));
  for (auto _ : state) {
    benchmark::DoNotOptimize(kDsp.doFFT(spectrum.data(), record.data(), kind, n));
    benchmark::ClobberMemory();
  }
  bench::countElements(state, n);
}

// The plan is made once, outside the timed loop; each iteration is one run.
template <WindowKind kind>
void BM_SpectrumPlan(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<double> record = toneInNoise(n);
  std::vector<double> spectrum(static_cast<std::size_t>(n));
  auto plan = scopedsp::SpectrumAnalyzerPlan::create(n, kind);
  if (!plan) {
    state.SkipWithError(plan.reason().c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(plan->run(spectrum, record));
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
BENCHMARK_TEMPLATE(BM_DoFFT, HANNG)
    ->Name("BM_DoFFT/HANNG")
    ->Arg(1024)
    ->Arg(16384)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_DoFFT, BKHAR)
    ->Name("BM_DoFFT/BKHAR")
    ->Arg(1024)
    ->Arg(16384)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SpectrumPlan, HANNG)
    ->Name("BM_SpectrumPlan/HANNG")
    ->Arg(1024)
    ->Arg(16384)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SpectrumPlan, BKHAR)
    ->Name("BM_SpectrumPlan/BKHAR")
    ->Arg(1024)
    ->Arg(16384)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputePhase)->Arg(kRecordLength / 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeDbRatio);
