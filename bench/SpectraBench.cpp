// The spectrum measurements on a record holding an off-bin tone, two harmonics and noise, at
// the demo's length and at 1,000,000 samples (a long capture): the window's response at one
// offset, refinePeak on a ready spectrum, SpectrumPlan::peaks, ConverterAnalysis::measure with
// its plan built once, and measureConverter, which builds the plan for each call as the
// command-line tool does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/MeasurementWindows.h"
#include "dsp/Spectra.h"
#include "measure/ConverterMetrics.h"

namespace {

using scopedsp::WindowChoice;
using scopedsp::WindowShape;
using scopedsp::WindowSymmetry;

constexpr double kInterval = 1e-6;  // 1 MS/s
constexpr double kPi = 3.141592653589793;
constexpr std::int64_t kShort = 16384;
constexpr std::int64_t kLong = 1000000;

// A tone of 1.0 at 1000.37 / 16384 of the sample rate, harmonics 2 and 3 at 1e-3 and 3e-4, and
// Gaussian noise of 1e-4 rms.
std::vector<double> toneRecord(std::int64_t count) {
  std::mt19937_64 engine(7);
  std::normal_distribution<double> noise(0.0, 1e-4);
  const double cycles = 1000.37 / static_cast<double>(kShort);
  std::vector<double> x(static_cast<std::size_t>(count));
  for (std::size_t j = 0; j < x.size(); ++j) {
    const double angle = 2.0 * kPi * cycles * static_cast<double>(j);
    x[j] = std::cos(angle + 0.3) + 1e-3 * std::cos(2.0 * angle) + 3e-4 * std::cos(3.0 * angle) +
           noise(engine);
  }
  return x;
}

const WindowChoice kBlackmanHarris4{WindowShape::blackmanHarris4, WindowSymmetry::periodic};
const WindowChoice kKaiser{WindowShape::kaiser, WindowSymmetry::periodic, 12.0};

// response() at a spread of offsets, one call an iteration.
void windowResponse(benchmark::State& state, const WindowChoice& choice) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto window = scopedsp::MeasurementWindow::create(choice, n);
  if (!window) {
    state.SkipWithError(window.reason().c_str());
    return;
  }
  double offset = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(window->response(offset));
    offset = offset < 3.0 ? offset + 0.37 : 0.0;
  }
}

void BM_ResponseBlackmanHarris4(benchmark::State& state) {
  windowResponse(state, kBlackmanHarris4);
}

void BM_ResponseKaiser(benchmark::State& state) {
  windowResponse(state, kKaiser);
}

// refinePeak on the amplitude spectrum of the tone record, at its largest bin.
void BM_RefinePeak(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto plan = scopedsp::SpectrumPlan::create(n, kBlackmanHarris4);
  if (!plan) {
    state.SkipWithError(plan.reason().c_str());
    return;
  }
  const std::vector<double> record = toneRecord(state.range(0));
  std::vector<double> amplitudes(plan->binCount());
  if (!plan->amplitude(record, scopedsp::AmplitudeScale::peak, amplitudes)) {
    state.SkipWithError("no spectrum");
    return;
  }
  std::size_t largest = 1;
  for (std::size_t k = 1; k + 1 < amplitudes.size(); ++k) {
    largest = amplitudes[k] > amplitudes[largest] ? k : largest;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(scopedsp::refinePeak(plan->window(), amplitudes, largest));
  }
}

// The eight largest peaks of the tone record, refined, with the plan built once.
void BM_SpectrumPeaks(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto plan = scopedsp::SpectrumPlan::create(n, kBlackmanHarris4);
  if (!plan) {
    state.SkipWithError(plan.reason().c_str());
    return;
  }
  const std::vector<double> record = toneRecord(state.range(0));
  scopedsp::SpectralPeak peaks[8];
  for (auto _ : state) {
    benchmark::DoNotOptimize(plan->peaks(record, kInterval, 1e-6, peaks));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The converter figures with the plan built once.
void BM_ConverterAnalysis(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto analysis = scopedsp::ConverterAnalysis::create(n);
  if (!analysis) {
    state.SkipWithError(analysis.reason().c_str());
    return;
  }
  const std::vector<double> record = toneRecord(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(analysis->measure(record, kInterval));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The converter figures with the plan (window weights, transform plan) built for each call.
void BM_MeasureConverter(benchmark::State& state) {
  const std::vector<double> record = toneRecord(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(scopedsp::measureConverter(record, kInterval));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ResponseBlackmanHarris4)->Arg(kShort)->Arg(kLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResponseKaiser)->Arg(kShort)->Arg(kLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefinePeak)->Arg(kShort)->Arg(kLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumPeaks)->Arg(kShort)->Arg(kLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConverterAnalysis)->Arg(kShort)->Arg(kLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureConverter)->Arg(kShort)->Arg(kLong)->Unit(benchmark::kMillisecond);
