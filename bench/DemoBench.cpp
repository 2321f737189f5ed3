// The demo's own hot spots: the generators (whose cosine terms come from the term cache after
// their first use), the noisy acquisition with its lane-drawn noise on each path the processor
// runs, the averaging rounds one by one and together, and the formatting of data rows beside the C
// formatter it replaces.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "BenchRecords.h"
#include "demo/DemoRunner.h"
#include "demo/RandomSource.h"
#include "demo/RowFormat.h"
#include "io/GraphFormat.h"

namespace {

constexpr std::int32_t kLength = kRecordLength;

template <Generator generator>
void BM_Generator(benchmark::State& state) {
  std::vector<std::int16_t> record(kLength);
  for (auto _ : state) {
    (demoRunner.*generator)(record.data(), 45.0, kLength);
    benchmark::ClobberMemory();
  }
  bench::countElements(state, kLength);
}

void BM_AcquireNoisy(benchmark::State& state) {
  std::vector<double> out(kLength);
  for (auto _ : state) {
    demoRunner.acquireNoisy(out.data(), kLength);
    benchmark::ClobberMemory();
  }
  bench::countElements(state, kLength);
}

// 64 rounds of the running average: one acquisition after the other (each converted and
// combined a block at a time), beside the rounds computed together a block of the record at a
// time.
constexpr std::int32_t kBenchRounds = 64;

void BM_AverageRoundsOneByOne(benchmark::State& state) {
  std::vector<double> previous(kLength, 0.0);
  std::vector<double> filtered(kLength, 0.0);
  std::vector<double> buffer(DemoRunner::kNoisyBlock);
  for (auto _ : state) {
    for (std::int32_t round = 0; round < kBenchRounds; ++round) {
      previous.swap(filtered);
      demoRunner.averageNoisy(filtered.data(), previous.data(), buffer.data(), 2.0, kLength);
    }
    benchmark::ClobberMemory();
  }
  bench::countElements(state, static_cast<std::int64_t>(kLength) * kBenchRounds);
}

void BM_AverageRoundsTogether(benchmark::State& state) {
  std::vector<double> filtered(kLength, 0.0);
  for (auto _ : state) {
    demoRunner.averageNoisyRounds(filtered.data(), 2.0, kBenchRounds, kLength);
    benchmark::ClobberMemory();
  }
  bench::countElements(state, static_cast<std::int64_t>(kLength) * kBenchRounds);
}

void BM_RandomHalves(benchmark::State& state, NoisePath path) {
  if (!noisePathSupported(path)) {
    state.SkipWithError("this processor does not run the path");
    return;
  }
  std::vector<std::int16_t> record(kLength);
  for (auto _ : state) {
    addRandomHalves(path, record.data(), kLength);
    benchmark::ClobberMemory();
  }
  bench::countElements(state, kLength);
}

// A time record's rows (whole numbers) and an averaged record's rows (fractions).
std::vector<double> rowValues(bool whole) {
  std::vector<double> values = support::randomSamples(kLength, 1, -16383.0, 32767.0);
  if (whole) {
    for (double& v : values) {
      v = static_cast<double>(static_cast<std::int32_t>(v));
    }
  }
  return values;
}

void BM_FormatRows(benchmark::State& state) {
  const std::vector<double> values = rowValues(state.range(0) != 0);
  char row[kMaxRowLength];
  for (auto _ : state) {
    for (std::int32_t i = 0; i < kLength; ++i) {
      benchmark::DoNotOptimize(formatRow(row, i, values[i]));
    }
  }
  bench::countElements(state, kLength);
}

void BM_SnprintfRows(benchmark::State& state) {
  const std::vector<double> values = rowValues(state.range(0) != 0);
  char row[kMaxRowLength];
  for (auto _ : state) {
    for (std::int32_t i = 0; i < kLength; ++i) {
      benchmark::DoNotOptimize(
          std::snprintf(row, sizeof row, graphformat::kRowFormat, i, values[i]));
    }
  }
  bench::countElements(state, kLength);
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Generator, &DemoRunner::makeClean)->Name("BM_MakeClean");
BENCHMARK_TEMPLATE(BM_Generator, &DemoRunner::makeDirty)->Name("BM_MakeDirty");
BENCHMARK_TEMPLATE(BM_Generator, &DemoRunner::makeNoisy)->Name("BM_MakeNoisy");
BENCHMARK_TEMPLATE(BM_Generator, &DemoRunner::makeGlitch)->Name("BM_MakeGlitch");
BENCHMARK(BM_AcquireNoisy);
BENCHMARK(BM_AverageRoundsOneByOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AverageRoundsTogether)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RandomHalves, baseline, NoisePath::baseline);
BENCHMARK_CAPTURE(BM_RandomHalves, avx2, NoisePath::avx2);
BENCHMARK(BM_FormatRows)->ArgName("whole")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnprintfRows)->ArgName("whole")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
