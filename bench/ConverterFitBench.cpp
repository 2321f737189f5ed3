// The harmonic fit (6 harmonics, from a start a few hundredths of a bin off) beside the
// windowed-spectrum path (the 7-term Blackman-Harris power spectrum the spectrum method takes)
// on one record of 1,000,000 samples. The goal: the fit costs at most twice the spectrum.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "dsp/Spectra.h"
#include "measure/HarmonicFit.h"

namespace {

constexpr std::size_t kLength = 1000000;
constexpr double kCycles = 12345.67;

const std::vector<double>& record() {
  static const std::vector<double> x = [] {
    std::vector<double> v(kLength);
    std::mt19937_64 engine(1);
    std::normal_distribution<double> noise(0.0, 1e-4);
    for (std::size_t j = 0; j < kLength; ++j) {
      const double a = 2.0 * 3.141592653589793 * kCycles * static_cast<double>(j) / kLength;
      v[j] = std::cos(a + 0.3) + 1e-3 * std::cos(2.0 * a) + 3e-4 * std::cos(3.0 * a + 1.0) +
             noise(engine);
    }
    return v;
  }();
  return x;
}

void harmonicFit(benchmark::State& state) {
  const std::vector<double>& x = record();
  scopedsp::HarmonicFitOptions options;
  options.highestHarmonic = 6;
  options.mostPasses = 3;
  for (auto _ : state) {
    auto fit = scopedsp::fitHarmonics(x, 1.0, (kCycles + 0.02) / kLength, options);
    benchmark::DoNotOptimize(fit);
  }
}
BENCHMARK(harmonicFit)->Unit(benchmark::kMillisecond);

void windowedSpectrum(benchmark::State& state) {
  const std::vector<double>& x = record();
  const auto plan = scopedsp::SpectrumPlan::create(
      kLength, {scopedsp::WindowShape::blackmanHarris7, scopedsp::WindowSymmetry::periodic});
  std::vector<double> power(plan->binCount());
  for (auto _ : state) {
    auto p = plan->power(x, power);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(windowedSpectrum)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
