// The waveform measurements on records of the demo's length: a square wave of 32 cycles
// between -1 and +1 with a little ringing for the timing and pulse measurements, a tone with
// a second harmonic for the harmonic distortion, and two noisy records for the combinations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRecords.h"
#include "measure/WaveMeasure.h"

namespace {

// Two records are built once on first use and then shared read-only, while benchmarks that modify
// or combine data make their own vectors. The pulse measurements form a table of plain functions
// that an initializer registers with timePulse before main runs; the remaining benchmarks register
// through the macro. Objects at namespace scope are initialized in order of definition, so this
// object and the table must stay above the registering initializer.
const WaveMeasure kMeasure;
constexpr std::int32_t kLength = kRecordLength;

// The lambda runs on the first call only, and the static vector lives until the program ends, so
// pointers into it stay valid. All pulse measurements share it, hence the const reference.
const std::vector<double>& pulseRecord() {
  static const std::vector<double> record = [] {
    // kLength / 64 is 256 samples, half a cycle: 32 cycles of 512 samples fill the 16384 of the
    // record.
    std::vector<double> r = support::squareRecord(kLength, kLength / 64);
    // The added sine has an amplitude of 0.02, so the flat parts are not constant and reach at
    // most about 1.02 in magnitude.
    const std::vector<double> ringing = support::sineRecord(kLength, 2048.0, 0.02);
    for (std::int32_t i = 0; i < kLength; ++i) {
      r[i] += ringing[i];
    }
    return r;
  }();
  return record;
}

const std::vector<double>& distortedTone() {
  static const std::vector<double> record = [] {
    std::vector<double> r = support::sineRecord(kLength, 32.0, 1.0);
    // Twice the first tone's 32.0 at a tenth of its amplitude, so the second harmonic is 10
    // percent of the fundamental.
    const std::vector<double> second = support::sineRecord(kLength, 64.0, 0.1);
    for (std::int32_t i = 0; i < kLength; ++i) {
      r[i] += second[i];
    }
    return r;
  }();
  return record;
}

// The measurements of one record, each as a call on the pulse record.
struct PulseMeasurement {
  const char* name;
  // A plain pointer suffices because the lambdas capture nothing: kMeasure and kLength are at
  // namespace scope. Each lambda hides its measurement's own parameters, so one timing function
  // serves them all.
  double (*measure)(const double* data);
};

// Adding an entry is enough to register a benchmark. BM_MeasurePhase compares the record with
// itself 64 samples later, an eighth of the 512-sample cycle or 45 degrees, and passes kLength -
// 64 = 16320 so that reads through the shifted pointer end with the record.
const PulseMeasurement kPulseMeasurements[] = {
    {"BM_Maximum", [](const double* d) { return kMeasure.Maximum(d, kLength); }},
    {"BM_Minimum", [](const double* d) { return kMeasure.Minimum(d, kLength); }},
    {"BM_MeasurePeriod",
     [](const double* d) { return kMeasure.MeasurePeriod(d, kLength, kSampleRate, 1, 500.0); }},
    {"BM_MeasureFrequency",
     [](const double* d) { return kMeasure.MeasureFrequency(d, kLength, kSampleRate, 9, 500.0); }},
    {"BM_MeasureRiseTime",
     [](const double* d) {
       return kMeasure.MeasureRiseTime(d, kLength, kSampleRate, 100.0, 900.0);
     }},
    {"BM_MeasureFallTime",
     [](const double* d) {
       return kMeasure.MeasureFallTime(d, kLength, kSampleRate, 100.0, 900.0);
     }},
    {"BM_MeasurePositiveWidth",
     [](const double* d) { return kMeasure.MeasurePositiveWidth(d, kLength, kSampleRate, 500.0); }},
    {"BM_MeasureNegativeWidth",
     [](const double* d) { return kMeasure.MeasureNegativeWidth(d, kLength, kSampleRate, 500.0); }},
    {"BM_MeasurePositiveDuty",
     [](const double* d) { return kMeasure.MeasurePositiveDuty(d, kLength, 500.0); }},
    {"BM_MeasureNegativeDuty",
     [](const double* d) { return kMeasure.MeasureNegativeDuty(d, kLength, 500.0); }},
    {"BM_MeasurePhase",
     [](const double* d) { return kMeasure.MeasurePhase(d, d + 64, kLength - 64, 500.0); }},
    {"BM_MeasureMaximum", [](const double* d) { return kMeasure.MeasureMaximum(d, kLength, 0); }},
    {"BM_MeasureMinimum", [](const double* d) { return kMeasure.MeasureMinimum(d, kLength, 0); }},
    {"BM_MeasurePeakToPeak",
     [](const double* d) { return kMeasure.MeasurePeakToPeak(d, kLength, 0); }},
    {"BM_MeasureAmplitude",
     [](const double* d) { return kMeasure.MeasureAmplitude(d, kLength, 0); }},
    {"BM_MeasureRms", [](const double* d) { return kMeasure.MeasureRms(d, kLength, 0); }},
    {"BM_MeasureMean", [](const double* d) { return kMeasure.MeasureMean(d, kLength); }},
    {"BM_MeasureCycleRms",
     [](const double* d) { return kMeasure.MeasureCycleRms(d, kLength, 500.0); }},
    {"BM_MeasureCycleMean",
     [](const double* d) { return kMeasure.MeasureCycleMean(d, kLength, 500.0); }},
    {"BM_ReferenceLevel", [](const double* d) { return kMeasure.ReferenceLevel(d, kLength, 0); }},
    {"BM_MeasureOvershoot",
     [](const double* d) { return kMeasure.MeasureOvershoot(d, kLength, 0); }},
    {"BM_MeasurePreshoot", [](const double* d) { return kMeasure.MeasurePreshoot(d, kLength, 0); }},
};

// The measurement arrives as a run-time argument, so each iteration includes one indirect call,
// spread over a whole record.
void timePulse(benchmark::State& state, double (*measure)(const double*)) {
  // Fetched before the loop, so building the record on first use is not timed.
  const double* data = pulseRecord().data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(measure(data));
  }
  bench::countElements(state, kLength);
}

// The variable exists for its initializer, which registers the table during static initialization.
// The lambda returns true only because the variable needs a value.
const bool kPulseMeasurementsRegistered = [] {
  for (const PulseMeasurement& m : kPulseMeasurements) {
    // The library stores m.measure and passes it to timePulse as the argument after state.
    benchmark::RegisterBenchmark(m.name, timePulse, m.measure);
  }
  return true;
}();

void BM_MeasureHarmonicDistortion(benchmark::State& state) {
  const double* data = distortedTone().data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kMeasure.MeasureHarmonicDistortion(data, 0.0, 0.0, kLength));
  }
  bench::countElements(state, kLength);
}
BENCHMARK(BM_MeasureHarmonicDistortion)->Unit(benchmark::kMicrosecond);

void BM_WeightRecord(benchmark::State& state) {
  std::vector<double> data = support::randomSamples(kLength, 1);
  // Weights of -1 keep every magnitude through repeated in-place calls. With weights of 0.5, a
  // sample of 1.0 would sink into subnormal values and reach zero after 1075 calls.
  const std::vector<double> window(kLength, -1.0);
  for (auto _ : state) {
    kMeasure.WeightRecord(data.data(), window.data(), kLength);
    benchmark::ClobberMemory();
  }
  bench::countElements(state, kLength);
}
BENCHMARK(BM_WeightRecord);

void BM_Negate(benchmark::State& state) {
  std::vector<double> data = support::randomSamples(kLength, 1);
  for (auto _ : state) {
    // Two negations cancel exactly, so the record is never refilled.
    kMeasure.Negate(data.data(), kLength);
    benchmark::ClobberMemory();
  }
  bench::countElements(state, kLength);
}
BENCHMARK(BM_Negate);

void BM_VectorMagnitude(benchmark::State& state) {
  const std::vector<double> a = support::randomSamples(kLength, 1);
  const std::vector<double> b = support::randomSamples(kLength, 2);
  // A separate output leaves both inputs untouched, so each iteration computes the same
  // magnitudes.
  std::vector<double> out(kLength);
  for (auto _ : state) {
    kMeasure.VectorMagnitude(out.data(), a.data(), b.data(), kLength);
    benchmark::ClobberMemory();
  }
  bench::countElements(state, kLength);
}
BENCHMARK(BM_VectorMagnitude);

// The averaging demo's running average: the newest record and the previous average, halved,
// into the other of two vectors (the demo swaps their roles each round). The divisor 3.0 takes
// the division instead of the exact multiplication by 0.5.
void BM_AverageRecords(benchmark::State& state) {
  // The benchmark argument is the divisor here, not a length; the length is fixed at kLength.
  const double divisor = static_cast<double>(state.range(0));
  const std::vector<double> newest = support::randomSamples(kLength, 1, -16383.0, 32767.0);
  std::vector<double> previous = support::randomSamples(kLength, 2, -16383.0, 32767.0);
  std::vector<double> average(kLength);
  for (auto _ : state) {
    kMeasure.AverageRecords(average.data(), newest.data(), previous.data(), divisor, kLength);
    benchmark::ClobberMemory();
    // Exchanges only the vectors' buffers, without copying samples, so the average just written
    // becomes the next iteration's previous one. The values settle instead of growing: with
    // divisor 2, a newest sample of 100 and a previous average of 0 give 50, 75, 87.5 and so on
    // towards 100; with divisor 3 they approach 50.
    average.swap(previous);
  }
  bench::countElements(state, kLength);
}
BENCHMARK(BM_AverageRecords)->Arg(2)->Arg(3);

}  // namespace
