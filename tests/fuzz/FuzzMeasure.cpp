// Every WaveMeasure operation on arbitrary records (count 1 and up), levels, sample rates,
// period counts and type codes, with a chosen allocation failing. Checked: the extremes skip
// NaN samples; the operations with scratch memory give their stated result when it cannot be
// had (MeasurePeriod, MeasureMean, MeasurePreshoot and MeasureHarmonicDistortion 0.0,
// MeasureMean the plain mean when only the window's weights fail, VectorMagnitude an untouched
// output); VectorMagnitude and AverageRecords give the same into an input as into a separate
// array; and nothing is left allocated.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AllocationControl.h"
#include "FuzzInput.h"
#include "dsp/SignalDsp.h"
#include "measure/WaveMeasure.h"

namespace {

using allocation_control::liveAllocations;
using allocation_control::ScopedAllocationFailure;

constexpr std::int32_t kMaxCount = 2100;
constexpr double kUnwritten = -12345.0;

// The largest and smallest number among the samples; NaN when there is none.
void checkExtremes(const std::vector<double>& v) {
  const auto count = static_cast<std::int32_t>(v.size());
  double largest = NAN;
  double smallest = NAN;
  for (const double x : v) {
    if (!std::isnan(x) && (std::isnan(largest) || x > largest)) {
      largest = x;
    }
    if (!std::isnan(x) && (std::isnan(smallest) || x < smallest)) {
      smallest = x;
    }
  }
  FUZZ_CHECK(fuzz::sameValue(waveMeasure.Maximum(v.data(), count), largest));
  FUZZ_CHECK(fuzz::sameValue(waveMeasure.Minimum(v.data(), count), smallest));
}

// The operations that allocate, each with allocation `failure` failing (0: none).
void checkScratchOperations(const std::vector<double>& a, const std::vector<double>& b,
                            double sampleRate, std::int32_t periods, double level,
                            std::int32_t failure) {
  const auto count = static_cast<std::int32_t>(a.size());
  const double* data = a.data();
  {
    // The edge list is the only allocation of the period measurements.
    const ScopedAllocationFailure scope(failure);
    const double period = waveMeasure.MeasurePeriod(data, count, sampleRate, periods, level);
    FUZZ_CHECK(failure != 1 || period == 0.0);
    FUZZ_CHECK(liveAllocations() == 0);
  }
  {
    const ScopedAllocationFailure scope(failure);
    const double frequency = waveMeasure.MeasureFrequency(data, count, sampleRate, periods, level);
    FUZZ_CHECK(failure != 1 || frequency == INFINITY);
    FUZZ_CHECK(liveAllocations() == 0);
  }
  {
    // Allocation 1 is the copy, 2 the window's weights.
    const ScopedAllocationFailure scope(failure);
    const double mean = waveMeasure.MeasureMean(data, count);
    FUZZ_CHECK(failure != 1 || mean == 0.0);
    if (failure == 2) {
      FUZZ_CHECK(fuzz::sameValue(mean, signalDsp.computeMean(data, count)));
    }
    FUZZ_CHECK(liveAllocations() == 0);
  }
  {
    const ScopedAllocationFailure scope(failure);
    const double preshoot = waveMeasure.MeasurePreshoot(data, count, 0);
    FUZZ_CHECK(failure != 1 || preshoot == 0.0);
    FUZZ_CHECK(liveAllocations() == 0);
  }
  {
    // Allocation 1 is the spectrum, 2 and 3 doFFT's scratch arrays; 4, the window's weights,
    // leaves the record unwindowed and the measurement goes on.
    const ScopedAllocationFailure scope(failure);
    const double distortion = waveMeasure.MeasureHarmonicDistortion(data, 0.0, 0.0, count);
    FUZZ_CHECK(!(failure >= 1 && failure <= 3) || distortion == 0.0);
    FUZZ_CHECK(liveAllocations() == 0);
  }
  // Allocations 1 to 3 are VectorMagnitude's three scratch arrays.
  std::vector<double> separate(a.size(), kUnwritten);
  {
    const ScopedAllocationFailure scope(failure);
    waveMeasure.VectorMagnitude(separate.data(), a.data(), b.data(), count);
    FUZZ_CHECK(liveAllocations() == 0);
  }
  if (failure >= 1 && failure <= 3) {
    for (const double x : separate) {
      FUZZ_CHECK(x == kUnwritten);
    }
    return;
  }
  std::vector<double> intoA = a;
  std::vector<double> intoB = b;
  waveMeasure.VectorMagnitude(intoA.data(), intoA.data(), b.data(), count);
  waveMeasure.VectorMagnitude(intoB.data(), a.data(), intoB.data(), count);
  for (std::int32_t i = 0; i < count; ++i) {
    const double expected = std::sqrt(a[i] * a[i] + b[i] * b[i]);
    FUZZ_CHECK(fuzz::sameValue(separate[i], expected));
    FUZZ_CHECK(fuzz::sameValue(intoA[i], expected));
    FUZZ_CHECK(fuzz::sameValue(intoB[i], expected));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  allocation_control::reset();
  fuzz::Input in(data, size);
  const std::int32_t count = in.integer(1, kMaxCount);
  const double sampleRate = in.number();
  const double level = in.number();
  const double otherLevel = in.number();
  const double divisor = in.number();
  const std::int32_t periods = in.integer(1, count + 2);
  const std::uint32_t type = in.byte() < 200 ? in.byte() % 20 : in.word();
  const std::int32_t failure = in.integer(0, 4);
  const std::vector<double> a = in.numbers(count);
  const std::vector<double> b = in.numbers(count);
  const double* record = a.data();

  checkExtremes(a);
  checkScratchOperations(a, b, sampleRate, periods, level, failure);

  waveMeasure.MeasureRiseTime(record, count, sampleRate, level, otherLevel);
  waveMeasure.MeasureFallTime(record, count, sampleRate, level, otherLevel);
  waveMeasure.MeasurePositiveWidth(record, count, sampleRate, level);
  waveMeasure.MeasureNegativeWidth(record, count, sampleRate, level);
  waveMeasure.MeasurePositiveDuty(record, count, level);
  waveMeasure.MeasureNegativeDuty(record, count, level);
  waveMeasure.MeasurePhase(record, b.data(), count, level);
  waveMeasure.MeasurePeakToPeak(record, count, 0);
  waveMeasure.MeasureRms(record, count, 0);
  waveMeasure.MeasureCycleRms(record, count, level);
  waveMeasure.MeasureCycleMean(record, count, level);
  waveMeasure.MeasureOvershoot(record, count, 0);
  FUZZ_CHECK(waveMeasure.MeasureReserved(count, periods, failure) == 0.0);

  const double reference = waveMeasure.ReferenceLevel(record, count, type);
  if (type > 16) {
    FUZZ_CHECK(reference == 0.0);
  }

  std::vector<double> average(a.size());
  std::vector<double> intoA = a;
  waveMeasure.AverageRecords(average.data(), a.data(), b.data(), divisor, count);
  waveMeasure.AverageRecords(intoA.data(), intoA.data(), b.data(), divisor, count);
  for (std::int32_t i = 0; i < count; ++i) {
    FUZZ_CHECK(fuzz::sameValue(average[i], (a[i] + b[i]) / divisor));
  }
  FUZZ_CHECK(fuzz::sameValues(intoA.data(), average.data(), count));

  std::vector<double> negated = a;
  waveMeasure.Negate(negated.data(), count);
  for (std::int32_t i = 0; i < count; ++i) {
    FUZZ_CHECK(fuzz::sameValue(negated[i], a[i] * -1.0));
  }
  return 0;
}
