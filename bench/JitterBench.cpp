// The jitter and eye analyses (measure/Jitter.h, measure/Eye.h) beside one plain pass over the
// same samples (a sum), the yardstick of their goals:
//   - TIE and the whole jitter set of a 10,000,000-sample clock with 500,000 rising edges: at
//     most 4 plain passes beyond the pulse analysis that finds the crossings;
//   - the eye of 1,000,000 UI of PRBS7 (20 samples per UI) folded into 200 x 200 bins with the
//     default mask: at most 3 plain passes beyond the pulse analysis.
// Run with interleaved repetitions so that all see the same machine (one command line):
//   <build>/bin/scopedsp-bench-jitter --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/Spectra.h"
#include "measure/Eye.h"
#include "measure/Jitter.h"

namespace {

constexpr std::size_t kClockSamples = 10000000;
constexpr std::size_t kClockPeriod = 20;  // samples: 500,000 rising edges
constexpr double kClockInterval = 1e-10;
constexpr std::size_t kUnitIntervals = 1000000;
constexpr std::size_t kPerUi = 20;
constexpr double kEyeInterval = 5e-11;

// A sine clock with 2 % of its period of random phase wander per period.
const std::vector<double>& clockRecord() {
  static const std::vector<double> record = [] {
    std::vector<double> r(kClockSamples);
    std::mt19937_64 engine(1);
    std::normal_distribution<double> jitter(0.0, 0.002);
    double shift = 0.0;
    for (std::size_t i = 0; i < kClockSamples; ++i) {
      if (i % kClockPeriod == kClockPeriod / 2) {
        shift = jitter(engine);
      }
      const double phase = static_cast<double>(i) / kClockPeriod - shift;
      r[i] = std::sin(2.0 * std::numbers::pi * phase);
    }
    return r;
  }();
  return record;
}

// PRBS7 NRZ through a first-order low-pass of 0.2 UI with 2 % noise.
const std::vector<double>& eyeRecord() {
  static const std::vector<double> record = [] {
    std::vector<double> r;
    r.reserve(kUnitIntervals * kPerUi);
    std::mt19937_64 engine(2);
    std::normal_distribution<double> noise(0.0, 0.02);
    unsigned state = 0x7f;
    double y = 1.0;
    const double decay = std::exp(-1.0 / (kPerUi * 0.2));
    for (std::size_t k = 0; k < kUnitIntervals; ++k) {
      const unsigned bit = ((state >> 6) ^ (state >> 5)) & 1U;
      state = ((state << 1) | bit) & 0x7fU;
      for (std::size_t s = 0; s < kPerUi; ++s) {
        r.push_back(y + noise(engine));
        y = bit + (y - bit) * decay;
      }
    }
    return r;
  }();
  return record;
}

void onePass(benchmark::State& state, const std::vector<double>& x) {
  for (auto _ : state) {
    double sum = 0.0;
    for (const double v : x) {
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
}

// The yardsticks: one pass that reads every sample once.
void BM_ClockOnePassSum(benchmark::State& state) {
  onePass(state, clockRecord());
}
BENCHMARK(BM_ClockOnePassSum)->Unit(benchmark::kMillisecond);
void BM_EyeOnePassSum(benchmark::State& state) {
  onePass(state, eyeRecord());
}
BENCHMARK(BM_EyeOnePassSum)->Unit(benchmark::kMillisecond);

// The pulse analysis that finds the crossings (not counted in the goals).
void BM_ClockPulseAnalysis(benchmark::State& state) {
  const scopedsp::Record record{clockRecord(), kClockInterval, 0.0};
  for (auto _ : state) {
    auto analysis = scopedsp::PulseAnalysis::analyze(record);
    benchmark::DoNotOptimize(analysis);
  }
}
BENCHMARK(BM_ClockPulseAnalysis)->Unit(benchmark::kMillisecond);

// TIE, period, cycle-to-cycle, n-period, DCD, spectrum (argument 1) and dual-Dirac from the
// analysis. The spectrum's plan is kept from one call to the next (BM_JitterSpectrumPlan is
// what the first call of a length adds).
void BM_JitterFromAnalysis(benchmark::State& state) {
  const scopedsp::Record record{clockRecord(), kClockInterval, 0.0};
  const auto pulse = scopedsp::PulseAnalysis::analyze(record);
  if (!pulse) {
    state.SkipWithError(pulse.reason().c_str());
    return;
  }
  std::size_t edges = 0;
  scopedsp::JitterOptions options;
  options.spectrum = state.range(0) != 0;
  for (auto _ : state) {
    auto jitter = scopedsp::analyzeJitter(*pulse, options);
    edges = jitter ? jitter->edgeTimes.size() : 0;
    benchmark::DoNotOptimize(jitter);
  }
  state.counters["edges"] = static_cast<double>(edges);
}
BENCHMARK(BM_JitterFromAnalysis)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// What the first spectrum of a length costs beyond the calls above, which find its plan kept
// from the call before: the plan of the 499,999-point TIE sequence (a length without small
// factors, so a chirp-z plan).
void BM_JitterSpectrumPlan(benchmark::State& state) {
  const scopedsp::Record record{clockRecord(), kClockInterval, 0.0};
  const auto pulse = scopedsp::PulseAnalysis::analyze(record);
  scopedsp::JitterOptions options;
  options.spectrum = false;
  const auto jitter = pulse ? scopedsp::analyzeJitter(*pulse, options)
                            : scopedsp::Result<scopedsp::JitterAnalysis>::failure(pulse.reason());
  if (!jitter) {
    state.SkipWithError(jitter.reason().c_str());
    return;
  }
  const std::size_t length = jitter->edgeTimes.size();
  for (auto _ : state) {
    auto plan = scopedsp::SpectrumPlan::create(length);
    benchmark::DoNotOptimize(plan);
  }
  state.counters["length"] = static_cast<double>(length);
}
BENCHMARK(BM_JitterSpectrumPlan)->Unit(benchmark::kMillisecond);

void BM_EyePulseAnalysis(benchmark::State& state) {
  const scopedsp::Record record{eyeRecord(), kEyeInterval, 0.0};
  for (auto _ : state) {
    auto analysis = scopedsp::PulseAnalysis::analyze(record);
    benchmark::DoNotOptimize(analysis);
  }
}
BENCHMARK(BM_EyePulseAnalysis)->Unit(benchmark::kMillisecond);

// Crossings' jitter, eye-centre figures, the fold into 200 x 200 bins and the mask test (the
// default mask with argument 1, none with 0).
void BM_EyeFromAnalysis(benchmark::State& state) {
  const scopedsp::Record record{eyeRecord(), kEyeInterval, 0.0};
  const auto pulse = scopedsp::PulseAnalysis::analyze(record);
  if (!pulse) {
    state.SkipWithError(pulse.reason().c_str());
    return;
  }
  scopedsp::EyeOptions options;
  options.bitRate = 1e9;
  if (state.range(0) == 0) {
    options.mask.clear();
  }
  for (auto _ : state) {
    auto eye = scopedsp::analyzeEye(record, *pulse, options);
    benchmark::DoNotOptimize(eye);
  }
}
BENCHMARK(BM_EyeFromAnalysis)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
