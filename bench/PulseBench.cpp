// The pulse and transition measurements (measure/Transitions.h) on a 1,000,000-sample record:
// 1000 cycles of a pulse wave with straight 20-sample edges and a little noise. Beside them,
// one plain pass over the same samples (a sum) as the yardstick: the whole set of measurements
// should cost at most ten such passes. Run with interleaved repetitions so that both see the
// same machine (one command line):
//   <build>/bin/scopedsp-bench-pulse --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "measure/Transitions.h"

namespace {

constexpr std::size_t kLength = 1000000;
constexpr double kSampleInterval = 1e-8;

const std::vector<double>& pulseRecord() {
  static const std::vector<double> record = [] {
    std::vector<double> r(kLength);
    std::mt19937_64 engine(1);
    std::normal_distribution<double> noise(0.0, 0.003);
    const double period = 1000.0;
    const double ramp = 20.0;
    for (std::size_t i = 0; i < kLength; ++i) {
      const double phase = static_cast<double>(i) - period * static_cast<double>(i / 1000);
      // Up at 100, down at 400 within each period.
      const double up = std::clamp((phase - 100.0) / ramp + 0.5, 0.0, 1.0);
      const double down = std::clamp((phase - 400.0) / ramp + 0.5, 0.0, 1.0);
      r[i] = up - down + noise(engine);
    }
    return r;
  }();
  return record;
}

scopedsp::Record record() {
  return scopedsp::Record{pulseRecord(), kSampleInterval, 0.0};
}

// The yardstick: one pass that reads every sample once.
void BM_OnePassSum(benchmark::State& state) {
  const std::vector<double>& x = pulseRecord();
  for (auto _ : state) {
    double sum = 0.0;
    for (const double v : x) {
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLength));
}
BENCHMARK(BM_OnePassSum)->Unit(benchmark::kMillisecond);

// The analysis alone: levels, transitions, regions, settling and cycle sums.
void BM_Analyze(benchmark::State& state) {
  const scopedsp::Record r = record();
  for (auto _ : state) {
    auto analysis = scopedsp::PulseAnalysis::analyze(r);
    benchmark::DoNotOptimize(analysis);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLength));
}
BENCHMARK(BM_Analyze)->Unit(benchmark::kMillisecond);

// Every measurement of the table: the analysis, each one-record measurement by name, and phase
// and delay against the record itself.
void BM_EveryMeasurement(benchmark::State& state) {
  const scopedsp::Record r = record();
  for (auto _ : state) {
    auto analysis = scopedsp::PulseAnalysis::analyze(r);
    for (const scopedsp::MeasurementInfo& info : scopedsp::measurementTable()) {
      auto result = info.betweenTwoRecords
                        ? scopedsp::measureBetween(info.name, *analysis, *analysis)
                        : analysis->measure(info.name);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLength));
}
BENCHMARK(BM_EveryMeasurement)->Unit(benchmark::kMillisecond);

// Each measurement from a finished analysis: what a measurement adds to the analysis.
void BM_Measurement(benchmark::State& state, const std::string& name, bool betweenTwo) {
  static const auto analysis = scopedsp::PulseAnalysis::analyze(record());
  for (auto _ : state) {
    auto result =
        betweenTwo ? scopedsp::measureBetween(name, *analysis, *analysis) : analysis->measure(name);
    benchmark::DoNotOptimize(result);
  }
}

const bool kRegistered = [] {
  for (const scopedsp::MeasurementInfo& info : scopedsp::measurementTable()) {
    const std::string name(info.name);
    benchmark::RegisterBenchmark(("BM_Measurement/" + name).c_str(), BM_Measurement, name,
                                 info.betweenTwoRecords)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
