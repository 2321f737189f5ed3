// The level-crossing searches and the peak estimation over records of the demo's length. Each
// search is timed where it has to read the whole record (a level nothing reaches), the worst
// case of the measurements that call it; countCrossings on a square wave of 32 cycles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRecords.h"
#include "dsp/SignalDsp.h"

namespace {

const SignalDsp kDsp;
constexpr std::int32_t kLength = kRecordLength;

const std::vector<double>& noiseRecord() {
  static const std::vector<double> record = support::randomSamples(kLength, 1);
  return record;
}

using LevelSearch = std::int32_t (SignalDsp::*)(const double*, double, std::int32_t) const;

template <LevelSearch search>
void BM_LevelSearch(benchmark::State& state) {
  const std::vector<double>& record = noiseRecord();
  const double level = static_cast<double>(state.range(0));  // +2 and -2 lie outside [-1, 1)
  for (auto _ : state) {
    benchmark::DoNotOptimize((kDsp.*search)(record.data(), level, kLength));
  }
  bench::countElements(state, kLength);
}

void BM_FindFirstCrossing(benchmark::State& state) {
  std::vector<double> record = noiseRecord();
  record[0] = -2.0;  // below the level, and nothing after it rises to the level
  for (auto _ : state) {
    benchmark::DoNotOptimize(kDsp.findFirstCrossing(record.data(), 1.5, kLength));
  }
  bench::countElements(state, kLength);
}

void BM_CountCrossings(benchmark::State& state) {
  const std::vector<double> square = support::squareRecord(kLength, kLength / 64);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kDsp.countCrossings(square.data(), 0.0, kLength));
  }
  bench::countElements(state, kLength);
}

void BM_FindFirstBetween(benchmark::State& state) {
  const std::vector<double>& record = noiseRecord();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kDsp.findFirstBetween(record.data(), 3.0, 2.0, kLength));
  }
  bench::countElements(state, kLength);
}

// The lower half of a spectrum with its peak near bin 32, as doFFT searches it.
void BM_FindPeak(benchmark::State& state) {
  std::vector<double> spectrum = support::randomSamples(kLength, 1, 0.0, 1.0);
  spectrum[31] = 700.0;
  spectrum[32] = 1000.0;
  spectrum[33] = 650.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kDsp.findPeak(spectrum.data(), kLength / 2));
  }
  bench::countElements(state, kLength / 2);
}

// Only the last sample lies near the maximum: the extremes pass and a whole band search.
void BM_FindNearExtreme(benchmark::State& state) {
  std::vector<double> record = noiseRecord();
  record[kLength - 1] = 10.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kDsp.findNearExtreme(record.data(), 0.01, kLength));
  }
  bench::countElements(state, kLength);
}

void BM_FindLargestStep(benchmark::State& state) {
  const std::vector<double>& record = noiseRecord();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kDsp.findLargestStep(record.data(), kLength));
  }
  bench::countElements(state, kLength);
}

}  // namespace

BENCHMARK_TEMPLATE(BM_LevelSearch, &SignalDsp::findFirstAtOrAbove)
    ->Name("BM_FindFirstAtOrAbove")
    ->Arg(2);
BENCHMARK_TEMPLATE(BM_LevelSearch, &SignalDsp::findFirstAtOrBelow)
    ->Name("BM_FindFirstAtOrBelow")
    ->Arg(-2);
BENCHMARK(BM_FindFirstCrossing);
BENCHMARK(BM_CountCrossings);
BENCHMARK(BM_FindFirstBetween);
BENCHMARK(BM_FindPeak);
BENCHMARK(BM_FindNearExtreme);
BENCHMARK(BM_FindLargestStep);
