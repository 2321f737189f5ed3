// Plan creation at 1,000,000 points on 1, 2 and 4 threads (PlanThreads): the converter's
// window (periodic 4-term Blackman-Harris) and a Kaiser window, the real and complex FFT plans,
// the spectrum plan, and the converter analysis with one measurement, as the command-line tool
// builds and uses it. Times are wall-clock (the work is spread over threads). Run, for example,
//   taskset -c 6-9 <build>/bin/scopedsp-bench-plan-build --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "dsp/FftPlan.h"
#include "dsp/MeasurementWindows.h"
#include "dsp/PlanThreads.h"
#include "dsp/Spectra.h"
#include "measure/ConverterMetrics.h"

namespace {

using scopedsp::PlanThreads;
using scopedsp::WindowChoice;
using scopedsp::WindowShape;
using scopedsp::WindowSymmetry;

constexpr std::size_t kLength = 1000000;
constexpr double kInterval = 1e-6;

PlanThreads threadsOf(const benchmark::State& state) {
  return {static_cast<unsigned>(state.range(0))};
}

// Fails the benchmark when a plan could not be made.
template <class T>
bool made(benchmark::State& state, const scopedsp::Result<T>& result) {
  if (!result) {
    state.SkipWithError(result.reason().c_str());
  }
  return result.ok();
}

void windowCreate(benchmark::State& state, const WindowChoice& choice) {
  for (auto _ : state) {
    const auto window = scopedsp::MeasurementWindow::create(choice, kLength, threadsOf(state));
    if (!made(state, window)) {
      return;
    }
    benchmark::DoNotOptimize(window->sum());
  }
}

void BM_WindowBlackmanHarris4(benchmark::State& state) {
  windowCreate(state, {WindowShape::blackmanHarris4, WindowSymmetry::periodic});
}

void BM_WindowKaiser(benchmark::State& state) {
  windowCreate(state, {WindowShape::kaiser, WindowSymmetry::periodic, 12.0});
}

void BM_RealFftPlan(benchmark::State& state) {
  for (auto _ : state) {
    const auto plan = scopedsp::RealFftPlan::create(kLength, threadsOf(state));
    if (!made(state, plan)) {
      return;
    }
    benchmark::DoNotOptimize(plan->scratchSize());
  }
}

void BM_ComplexFftPlan(benchmark::State& state) {
  for (auto _ : state) {
    const auto plan = scopedsp::ComplexFftPlan::create(kLength, threadsOf(state));
    if (!made(state, plan)) {
      return;
    }
    benchmark::DoNotOptimize(plan->scratchSize());
  }
}

void BM_SpectrumPlan(benchmark::State& state) {
  const WindowChoice choice{WindowShape::blackmanHarris4, WindowSymmetry::periodic};
  for (auto _ : state) {
    const auto plan = scopedsp::SpectrumPlan::create(kLength, choice, threadsOf(state));
    if (!made(state, plan)) {
      return;
    }
    benchmark::DoNotOptimize(plan->binCount());
  }
}

// measureConverter: the plan built for the call, then one measurement on the calling thread.
void BM_MeasureConverter(benchmark::State& state) {
  std::vector<double> record(kLength);
  for (std::size_t j = 0; j < kLength; ++j) {
    record[j] = std::cos(0.0123456 * static_cast<double>(j)) + 1e-6 * static_cast<double>(j % 7);
  }
  scopedsp::ConverterTestSettings settings;
  settings.planThreads = threadsOf(state);
  for (auto _ : state) {
    const auto metrics = scopedsp::measureConverter(record, kInterval, settings);
    if (!made(state, metrics)) {
      return;
    }
    benchmark::DoNotOptimize(metrics->sinadDb);
  }
}

void threadCounts(benchmark::internal::Benchmark* b) {
  b->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_WindowBlackmanHarris4)->Apply(threadCounts);
BENCHMARK(BM_WindowKaiser)->Apply(threadCounts);
BENCHMARK(BM_RealFftPlan)->Apply(threadCounts);
BENCHMARK(BM_ComplexFftPlan)->Apply(threadCounts);
BENCHMARK(BM_SpectrumPlan)->Apply(threadCounts);
BENCHMARK(BM_MeasureConverter)->Apply(threadCounts);
