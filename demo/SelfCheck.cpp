// The measurement self-check: an ideal 32-cycle square wave whose period and frequency
// MeasurePeriod, MeasureFrequency and doFFT must return.
#include <cstdio>
#include <cstdlib>

#include "demo/DemoRunner.h"
#include "measure/WaveMeasure.h"

namespace {

constexpr std::int32_t kCycles = 32;
constexpr std::int32_t kMinCount = 2 * kCycles;  // one sample per half period
// The record lasts one time unit when the sample rate is the sample count.
constexpr double kExpectedPeriod = 1.0 / kCycles;
constexpr double kExpectedFrequency = kCycles;
constexpr double kTimingTolerance = 1e-12;
constexpr double kSpectrumTolerance = 1e-6;
// Permille level of the edge detector: just above the low level.
constexpr double kEdgeLevel = 50.0;
constexpr std::int32_t kPeriodCycles = 1;
constexpr std::int32_t kFrequencyCycles = 9;

// The numbers printed with each failure.
constexpr std::int32_t kCycleCountLine = 163;
constexpr std::int32_t kPeriodLine = 176;
constexpr std::int32_t kFrequencyLine = 189;
constexpr std::int32_t kSpectrumLine = 216;

// |measured - expected| > tolerance; a NaN difference passes.
bool outsideTolerance(double measured, double expected, double tolerance) {
  const double difference = measured - expected;
  const double magnitude = difference < 0.0 ? -difference : difference;
  return magnitude > tolerance;
}

void requireValue(double measured, double expected, double tolerance, std::int32_t line) {
  if (outsideTolerance(measured, expected, tolerance)) {
    std::fprintf(stderr, "Error from line %d, should have been %f, was %f\n", line, expected,
                 measured);
    std::exit(1);
  }
}

// Rising transitions: every step up from the value last held, starting from 0.0.
std::int32_t countRisingTransitions(const double* v, std::int32_t count) {
  double previous = 0.0;
  std::int32_t transitions = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (v[i] > previous) {
      ++transitions;
      previous = v[i];
    } else if (v[i] < previous) {
      previous = v[i];
    }
  }
  return transitions;
}

}  // namespace

void DemoRunner::verifySquareWave(double* v, std::int32_t count) const {
  // Low first, then high, each half period; without a sample per half period the record stays
  // low and the cycle count fails.
  const std::int32_t halfPeriod = (count / kCycles) / 2;
  for (std::int32_t i = 0; i < count; ++i) {
    v[i] = count >= kMinCount && (i / halfPeriod) % 2 == 1 ? 1.0 : -1.0;
  }

  const std::int32_t transitions = countRisingTransitions(v, count);
  if (transitions != kCycles) {
    std::fprintf(stderr, "The square wave had only %d cycles in line %d\n", transitions,
                 kCycleCountLine);
    std::exit(1);
  }
  std::printf("The square wave is verified to have %d cycles\n", transitions);

  const double sampleRate = static_cast<double>(count);
  const double period = waveMeasure.MeasurePeriod(v, count, sampleRate, kPeriodCycles, kEdgeLevel);
  requireValue(period, kExpectedPeriod, kTimingTolerance, kPeriodLine);
  std::printf("Period from MeasurePeriod() = %.5f\n", period);

  const double frequency =
      waveMeasure.MeasureFrequency(v, count, sampleRate, kFrequencyCycles, kEdgeLevel);
  requireValue(frequency, kExpectedFrequency, kTimingTolerance, kFrequencyLine);
  std::printf("Frequency from MeasureFrequency = %.1f\n", frequency);

  // doFFT copies its input before it writes its output, so one array serves as both.
  const double bin = signalDsp.doFFT(v, v, COSIN, count);
  requireValue(bin, kExpectedFrequency, kSpectrumTolerance, kSpectrumLine);
  std::printf("Frequency from doFFT() = %.1f\n", bin);
  std::printf("This is %.1f cycles in %d samples.\n", bin, count);
  std::printf("With a sample rate of %.1f Hz, the frequency is %.1f Hz\n", kSampleRate,
              bin / (count / kSampleRate));
}
