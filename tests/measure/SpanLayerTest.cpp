// The span layer over the array API: each wrapper gives bit for bit what the array call gives,
// and its size rules refuse what the array call could not be given.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dsp/SignalDsp.h"
#include "dsp/SignalDspSpan.h"
#include "measure/WaveMeasure.h"
#include "measure/WaveMeasureSpan.h"
#include "support/Records.h"
#include "support/SameBits.h"

namespace {

using Samples = std::vector<double>;

// The records a case works on; a copy is made for every call, so that calls that write start
// from the same data.
struct Inputs {
  // The first operand, and the starting content of the written array in the in-place cases. Since
  // count() comes from it, b must be at least as long; the input sets below give both the same
  // length.
  Samples a;
  Samples b;
  std::vector<std::int16_t> raw16;
  std::vector<std::int32_t> raw32;

  std::int32_t count() const { return static_cast<std::int32_t>(a.size()); }
};

// Takes both records by value and moves them in, so the loop must read inputs.a: the parameter a
// has already been emptied into it.
Inputs makeInputs(Samples a, Samples b) {
  Inputs inputs{std::move(a), std::move(b), {}, {}};
  // Integer records from the samples, clamped to [-1, 1] (NaN as 0) so every conversion is
  // in range.
  for (const double x : inputs.a) {
    // The NaN test has to come first, because clamp passes NaN through and converting NaN to an
    // integer is undefined. Infinities become 1 or -1 in the clamp.
    const double unit = std::isnan(x) ? 0.0 : std::clamp(x, -1.0, 1.0);
    // Both scales stay inside their integer types: at most 30000 against 32767, and 2e9 against
    // 2147483647. The casts cut toward zero, so 0.5 becomes 15000 and 1000000000.
    inputs.raw16.push_back(static_cast<std::int16_t>(unit * 30000.0));
    inputs.raw32.push_back(static_cast<std::int32_t>(unit * 2e9));
  }
  return inputs;
}

// What a call gave: its return value (found indexes as numbers, "not found" as -1) followed by
// every array it wrote.
using Outcome = Samples;

// The -1 cannot be mistaken for a find, as a real index is never negative.
double index(std::optional<std::size_t> found) {
  return found ? static_cast<double>(*found) : -1.0;
}

// The array searches report a miss by returning the count, so 1000 on a record of 1000 becomes -1,
// the same as an empty optional. On an empty record the 0 they return is a miss as well.
double index(std::int32_t found, std::int32_t count) {
  return found >= count ? -1.0 : static_cast<double>(found);
}

Outcome with(double value, const Samples& written = {}) {
  // Braces make a vector of one element holding value; parentheses would take it as a size.
  Outcome outcome{value};
  outcome.insert(outcome.end(), written.begin(), written.end());
  return outcome;
}

// One operation in two forms. Both functions take the same const inputs and give an Outcome, so
// the test can run the whole table with one loop and compare results without knowing what was
// called.
struct Case {
  const char* name;
  std::function<Outcome(const Inputs&)> wrapper;
  std::function<Outcome(const Inputs&)> array;
};

// A case whose call writes into a copy of a: the outcome is that copy.
template <class Wrapper, class Array>
Case inPlace(const char* name, Wrapper wrapper, Array array) {
  // The callables are captured by value because the Case outlives this call. The wrapper's return
  // value is dropped: a wrapper that wrongly refuses leaves its copy equal to a, and that shows up
  // as a difference wherever the array call changes the data.
  return {name,
          [wrapper](const Inputs& in) {
            Samples v = in.a;
            wrapper(std::span<double>(v), in);
            return v;
          },
          [array](const Inputs& in) {
            Samples v = in.a;
            array(v.data(), in);
            return v;
          }};
}

// A case whose call returns a value.
template <class Wrapper, class Array>
Case valued(const char* name, Wrapper wrapper, Array array) {
  // Both results pass through with(), which takes a double, so bool, index and count results have
  // to be turned into numbers by the lambdas first.
  return {name, [wrapper](const Inputs& in) { return with(wrapper(in)); },
          [array](const Inputs& in) { return with(array(in)); }};
}

const SignalDsp& dsp = signalDsp;
const WaveMeasure& wm = waveMeasure;
// Samples per second, handed to both forms of each timing measurement, so that both do the same
// scaling.
constexpr double kRate = 48000.0;

std::vector<Case> cases() {
  using namespace scopedsp;
  using S = std::span<double>;
  using C = std::span<const double>;
  // Each entry states the same operation twice with the same constants. When adding one, keep the
  // constants equal on both sides and bring differing "nothing found" or "too short" answers to
  // one number, since the comparison is bit for bit.
  return {
      inPlace(
          "fill", [](S v, const Inputs&) { fill(v, 2.5); },
          [](double* v, const Inputs& in) { dsp.fillVector(v, 2.5, in.count()); }),
      inPlace(
          "addScalar", [](S v, const Inputs&) { addScalar(v, 0.75); },
          [](double* v, const Inputs& in) { dsp.addScalar(v, 0.75, in.count()); }),
      inPlace(
          "subtractScalar", [](S v, const Inputs&) { subtractScalar(v, 0.75); },
          [](double* v, const Inputs& in) { dsp.subtractScalar(v, 0.75, in.count()); }),
      inPlace(
          "multiplyScalar", [](S v, const Inputs&) { multiplyScalar(v, -3.0); },
          [](double* v, const Inputs& in) { dsp.multiplyScalar(v, -3.0, in.count()); }),
      inPlace(
          "divideScalar", [](S v, const Inputs&) { divideScalar(v, 7.0); },
          [](double* v, const Inputs& in) { dsp.divideScalar(v, 7.0, in.count()); }),
      inPlace(
          "multiplyInPlace", [](S v, const Inputs& in) { multiplyInPlace(v, in.b); },
          [](double* v, const Inputs& in) { dsp.multiplyInPlace(v, in.b.data(), in.count()); }),
      inPlace(
          "addInPlace", [](S v, const Inputs& in) { addInPlace(v, in.b); },
          [](double* v, const Inputs& in) { dsp.addInPlace(v, in.b.data(), in.count()); }),
      inPlace(
          "subtractInPlace", [](S v, const Inputs& in) { subtractInPlace(v, in.b); },
          [](double* v, const Inputs& in) { dsp.subtractInPlace(v, in.b.data(), in.count()); }),
      inPlace(
          "multiply", [](S v, const Inputs& in) { multiply(v, in.a, in.b); },
          [](double* v, const Inputs& in) {
            // The destination v begins as a copy of a but is separate storage, so neither operand
            // is overwritten while it is read.
            dsp.multiplyVectors(v, in.a.data(), in.b.data(), in.count());
          }),
      inPlace(
          "add", [](S v, const Inputs& in) { add(v, in.a, in.b); },
          [](double* v, const Inputs& in) {
            dsp.addVectors(v, in.a.data(), in.b.data(), in.count());
          }),
      inPlace(
          "subtract", [](S v, const Inputs& in) { subtract(v, in.b, in.a); },
          [](double* v, const Inputs& in) {
            // Computes b - a rather than a - b. Subtraction is not symmetric, so the operand order
            // has to match the wrapper's line above.
            dsp.subtractVectors(v, in.b.data(), in.a.data(), in.count());
          }),
      inPlace(
          "magnitude", [](S v, const Inputs& in) { magnitude(v, in.a, in.b); },
          [](double* v, const Inputs& in) {
            dsp.computeMagnitude(v, in.a.data(), in.b.data(), in.count());
          }),
      inPlace(
          "square", [](S v, const Inputs& in) { square(v, in.b); },
          [](double* v, const Inputs& in) { dsp.squareVector(v, in.b.data(), in.count()); }),
      inPlace(
          "squareRoot", [](S v, const Inputs& in) { squareRoot(v, in.b); },
          [](double* v, const Inputs& in) { dsp.sqrtVector(v, in.b.data(), in.count()); }),
      inPlace(
          "convert int16",
          [](S v, const Inputs& in) { convert(v, std::span<const std::int16_t>(in.raw16)); },
          [](double* v, const Inputs& in) { dsp.fromInt16(v, in.raw16.data(), in.count()); }),
      inPlace(
          "convert int32",
          [](S v, const Inputs& in) { convert(v, std::span<const std::int32_t>(in.raw32)); },
          [](double* v, const Inputs& in) { dsp.fromInt32(v, in.raw32.data(), in.count()); }),
      inPlace(
          "absInPlace", [](S v, const Inputs&) { absInPlace(v); },
          [](double* v, const Inputs& in) { dsp.absInPlace(v, in.count()); }),
      inPlace(
          "lnInPlace", [](S v, const Inputs&) { lnInPlace(v); },
          [](double* v, const Inputs& in) { dsp.lnInPlace(v, in.count()); }),
      inPlace(
          "log10InPlace", [](S v, const Inputs&) { log10InPlace(v); },
          [](double* v, const Inputs& in) { dsp.log10InPlace(v, in.count()); }),
      inPlace(
          "movingAverage", [](S v, const Inputs&) { movingAverage(v, 5); },
          [](double* v, const Inputs& in) { dsp.movingAverage(v, 5, in.count()); }),
      inPlace(
          "buildWindow", [](S v, const Inputs&) { buildWindow(v, WindowShape::blackmanHarris4); },
          [](double* v, const Inputs& in) { dsp.buildBlackmanHarrisWindow(v, in.count()); }),
      inPlace(
          "applyWindow", [](S v, const Inputs&) { applyWindow(v, WindowShape::kbdHann); },
          [](double* v, const Inputs& in) { dsp.applyWindow(v, KBDHN, in.count()); }),
      {"fft forward and inverse",
       [](const Inputs& in) {
         // The transform needs a power of two, so only the leading part of the record is used: 512
         // of 1000 samples, 32 of 33, the whole of 16384, and none of an empty record.
         const std::size_t n = std::bit_floor(in.a.size());
         Samples re(in.a.begin(), in.a.begin() + static_cast<std::ptrdiff_t>(n));
         Samples im(in.b.begin(), in.b.begin() + static_cast<std::ptrdiff_t>(n));
         fft(re, im, Direction::forward);
         // The forward result is copied before the inverse runs, because fft works in place and
         // both stages belong in the outcome.
         Samples back = re;
         Samples backIm = im;
         fft(back, backIm, Direction::inverse);
         // The outcome is the forward real part, the forward imaginary part and the real part of
         // the round trip, in that order. The array version below must append them in the same
         // order.
         re.insert(re.end(), im.begin(), im.end());
         re.insert(re.end(), back.begin(), back.end());
         return re;
       },
       [](const Inputs& in) {
         const std::size_t n = std::bit_floor(in.a.size());
         Samples re(in.a.begin(), in.a.begin() + static_cast<std::ptrdiff_t>(n));
         Samples im(in.b.begin(), in.b.begin() + static_cast<std::ptrdiff_t>(n));
         // For n = 0 countr_zero would give the width of the type, not an exponent, so the array
         // call is skipped. The wrapper refuses empty spans, and both sides then give an empty
         // outcome.
         if (n > 0) {
           // The array call takes the base-2 logarithm of the length: 512 gives 9. Its last
           // argument is 0 for the forward direction and 1 for the inverse.
           const auto m = static_cast<std::int32_t>(std::countr_zero(n));
           dsp.fft(re.data(), im.data(), m, 0);
         }
         Samples back = re;
         Samples backIm = im;
         if (n > 0) {
           dsp.fft(back.data(), backIm.data(), static_cast<std::int32_t>(std::countr_zero(n)), 1);
         }
         re.insert(re.end(), im.begin(), im.end());
         re.insert(re.end(), back.begin(), back.end());
         return re;
       }},
      {"spectrum",
       [](const Inputs& in) {
         Samples out(in.a.size());
         // Relies on with() taking its array by reference: it reads out only after the spectrum
         // call has filled it, whichever argument is evaluated first.
         return with(spectrum(out, in.a, WindowShape::hann), out);
       },
       [](const Inputs& in) {
         Samples out(in.a.size());
         return with(dsp.doFFT(out.data(), in.a.data(), HANNG, in.count()), out);
       }},
      inPlace(
          "phaseAngles", [](S v, const Inputs& in) { phaseAngles(v, in.a, in.b); },
          [](double* v, const Inputs& in) {
            dsp.computePhase(v, in.a.data(), in.b.data(), in.count());
          }),
      valued(
          "dbRatio", [](const Inputs& in) { return dbRatio(0.5, in.a.empty() ? 0.0 : in.a[0]); },
          [](const Inputs& in) { return dsp.computeDbRatio(0.5, in.a.empty() ? 0.0 : in.a[0]); }),
      valued(
          "findPeak", [](const Inputs& in) { return findPeak(in.b); },
          [](const Inputs& in) {
            // The array call is given the index of the last value, not the count, because that
            // value serves only as a neighbour. With fewer than two samples there is nothing to
            // search, and 0 is the wrapper's answer.
            return in.count() < 2 ? 0.0 : dsp.findPeak(in.b.data(), in.count() - 1);
          }),
      valued(
          "findNearExtreme", [](const Inputs& in) { return index(findNearExtreme(in.a, 0.05)); },
          [](const Inputs& in) {
            return index(dsp.findNearExtreme(in.a.data(), 0.05, in.count()), in.count());
          }),
      valued(
          "findLargestStep", [](const Inputs& in) { return index(findLargestStep(in.a)); },
          [](const Inputs& in) {
            const std::int32_t found = dsp.findLargestStep(in.a.data(), in.count());
            // This search marks "no step" with 0 instead of the count, so the index() helper does
            // not fit. Index 0 is free for that use because a step is reported at its later
            // sample, which is 1 or more.
            return found == 0 ? -1.0 : static_cast<double>(found);
          }),
      valued(
          "mean", [](const Inputs& in) { return mean(in.a); },
          [](const Inputs& in) { return dsp.computeMean(in.a.data(), in.count()); }),
      valued(
          "rms", [](const Inputs& in) { return rms(in.a); },
          [](const Inputs& in) { return dsp.computeRms(in.a.data(), in.count()); }),
      valued(
          "variance", [](const Inputs& in) { return variance(in.a); },
          [](const Inputs& in) { return dsp.computeVariance(in.a.data(), in.count()); }),
      valued(
          "standardDeviation", [](const Inputs& in) { return standardDeviation(in.a); },
          [](const Inputs& in) { return dsp.computeStdDev(in.a.data(), in.count()); }),
      valued(
          "bandLevel", [](const Inputs& in) { return bandLevel(in.a, 9, 6).value_or(-1.0); },
          [](const Inputs& in) {
            // A band of 6 centred on 9 covers indexes 6 to 11, so at least 12 samples are needed.
            // Shorter records skip the array call, which is not told the length, and give the -1
            // that value_or supplies on the wrapper side.
            return in.count() < 12 ? -1.0 : dsp.computeBandLevel(in.a.data(), 9, 6);
          }),
      valued(
          "findFirstAtOrAbove",
          [](const Inputs& in) { return index(findFirstAtOrAbove(in.a, 0.9)); },
          [](const Inputs& in) {
            return index(dsp.findFirstAtOrAbove(in.a.data(), 0.9, in.count()), in.count());
          }),
      valued(
          "findFirstAtOrBelow",
          [](const Inputs& in) { return index(findFirstAtOrBelow(in.a, -0.9)); },
          [](const Inputs& in) {
            return index(dsp.findFirstAtOrBelow(in.a.data(), -0.9, in.count()), in.count());
          }),
      valued(
          "findFirstCrossing", [](const Inputs& in) { return index(findFirstCrossing(in.a, 0.2)); },
          [](const Inputs& in) {
            return index(dsp.findFirstCrossing(in.a.data(), 0.2, in.count()), in.count());
          }),
      valued(
          "findFirstBetween",
          [](const Inputs& in) {
            return index(findFirstBetween(in.a, {.lower = 0.3, .upper = 0.31}));
          },
          [](const Inputs& in) {
            // The array call takes the upper limit before the lower, the reverse of the named
            // fields in the wrapper's argument.
            return index(dsp.findFirstBetween(in.a.data(), 0.31, 0.3, in.count()), in.count());
          }),
      valued(
          "countCrossings",
          [](const Inputs& in) { return static_cast<double>(countCrossings(in.a, 0.0)); },
          [](const Inputs& in) {
            return static_cast<double>(dsp.countCrossings(in.a.data(), 0.0, in.count()));
          }),
      valued(
          "maximum", [](const Inputs& in) { return maximum(in.a); },
          [](const Inputs& in) { return wm.Maximum(in.a.data(), in.count()); }),
      valued(
          "minimum", [](const Inputs& in) { return minimum(in.a); },
          [](const Inputs& in) { return wm.Minimum(in.a.data(), in.count()); }),
      valued(
          "period",
          [](const Inputs& in) { return period(in.a, SampleRate{kRate}, 3, Permille{500.0}); },
          [](const Inputs& in) {
            // The level is in thousandths of the record's range, so 500 is its middle; the period
            // is averaged over 3 cycles.
            return wm.MeasurePeriod(in.a.data(), in.count(), kRate, 3, 500.0);
          }),
      valued(
          "frequency",
          [](const Inputs& in) { return frequency(in.a, SampleRate{kRate}, 3, Permille{500.0}); },
          [](const Inputs& in) {
            return wm.MeasureFrequency(in.a.data(), in.count(), kRate, 3, 500.0);
          }),
      valued(
          "riseTime",
          [](const Inputs& in) {
            return riseTime(in.a, SampleRate{kRate}, Permille{100.0}, Permille{900.0});
          },
          [](const Inputs& in) {
            // Levels of 100 and 900 thousandths make this the usual 10 % to 90 % rise time.
            return wm.MeasureRiseTime(in.a.data(), in.count(), kRate, 100.0, 900.0);
          }),
      valued(
          "fallTime",
          [](const Inputs& in) {
            return fallTime(in.a, SampleRate{kRate}, Permille{100.0}, Permille{900.0});
          },
          [](const Inputs& in) {
            return wm.MeasureFallTime(in.a.data(), in.count(), kRate, 100.0, 900.0);
          }),
      valued(
          "positiveWidth",
          [](const Inputs& in) { return positiveWidth(in.a, SampleRate{kRate}, Permille{500.0}); },
          [](const Inputs& in) {
            return wm.MeasurePositiveWidth(in.a.data(), in.count(), kRate, 500.0);
          }),
      valued(
          "negativeWidth",
          [](const Inputs& in) { return negativeWidth(in.a, SampleRate{kRate}, Permille{500.0}); },
          [](const Inputs& in) {
            return wm.MeasureNegativeWidth(in.a.data(), in.count(), kRate, 500.0);
          }),
      valued(
          "positiveDuty", [](const Inputs& in) { return positiveDuty(in.a, Permille{400.0}); },
          [](const Inputs& in) { return wm.MeasurePositiveDuty(in.a.data(), in.count(), 400.0); }),
      valued(
          "negativeDuty", [](const Inputs& in) { return negativeDuty(in.a, Permille{400.0}); },
          [](const Inputs& in) { return wm.MeasureNegativeDuty(in.a.data(), in.count(), 400.0); }),
      valued(
          "phase", [](const Inputs& in) { return phase(in.a, in.b, Permille{500.0}); },
          [](const Inputs& in) {
            // The second record is the other channel here. In the first input set it is the square
            // wave moved by 64 samples, so there is a real shift to measure.
            return wm.MeasurePhase(in.a.data(), in.b.data(), in.count(), 500.0);
          }),
      valued(
          "peakToPeak", [](const Inputs& in) { return peakToPeak(in.a); },
          [](const Inputs& in) { return wm.MeasurePeakToPeak(in.a.data(), in.count(), 0); }),
      valued(
          "rmsLevel", [](const Inputs& in) { return rmsLevel(in.a); },
          [](const Inputs& in) { return wm.MeasureRms(in.a.data(), in.count(), 0); }),
      valued(
          "weightedMean", [](const Inputs& in) { return weightedMean(in.a); },
          [](const Inputs& in) { return wm.MeasureMean(in.a.data(), in.count()); }),
      valued(
          "cycleRms", [](const Inputs& in) { return cycleRms(in.a, Permille{500.0}); },
          [](const Inputs& in) { return wm.MeasureCycleRms(in.a.data(), in.count(), 500.0); }),
      valued(
          "cycleMean", [](const Inputs& in) { return cycleMean(in.a, Permille{500.0}); },
          [](const Inputs& in) { return wm.MeasureCycleMean(in.a.data(), in.count(), 500.0); }),
      valued(
          "referenceLevel", [](const Inputs& in) { return referenceLevel(in.a, 5); },
          [](const Inputs& in) { return wm.ReferenceLevel(in.a.data(), in.count(), 5); }),
      inPlace(
          "weightRecord", [](S v, const Inputs& in) { weightRecord(v, in.b); },
          [](double* v, const Inputs& in) { wm.WeightRecord(v, in.b.data(), in.count()); }),
      valued(
          "overshoot", [](const Inputs& in) { return overshoot(in.a); },
          [](const Inputs& in) { return wm.MeasureOvershoot(in.a.data(), in.count(), 0); }),
      valued(
          "preshoot", [](const Inputs& in) { return preshoot(in.a); },
          [](const Inputs& in) { return wm.MeasurePreshoot(in.a.data(), in.count(), 0); }),
      valued(
          "harmonicDistortion", [](const Inputs& in) { return harmonicDistortion(in.a); },
          [](const Inputs& in) {
            // The two zeros fill parameters of the array call that the wrapper does not offer.
            return wm.MeasureHarmonicDistortion(in.a.data(), 0.0, 0.0, in.count());
          }),
      inPlace(
          "negate", [](S v, const Inputs&) { negate(v); },
          [](double* v, const Inputs& in) { wm.Negate(v, in.count()); }),
      inPlace(
          "vectorMagnitude", [](S v, const Inputs& in) { vectorMagnitude(v, C(v), in.b); },
          [](double* v, const Inputs& in) { wm.VectorMagnitude(v, v, in.b.data(), in.count()); }),
      inPlace(
          "averageRecords", [](S v, const Inputs& in) { averageRecords(v, v, in.b, 3.0); },
          [](double* v, const Inputs& in) {
            // The destination is also the first operand, on both sides, so this entry covers
            // averaging into a running record in place.
            wm.AverageRecords(v, v, in.b.data(), 3.0, in.count());
          }),
  };
}

// Runs each case on each input set. The sets range from long periodic records to noise, special
// values, a single sample and nothing at all, so the answers for short and empty records have to
// agree too.
TEST(SpanLayer, EveryWrapperGivesTheArrayCallsBits) {
  // A power of two, so the fft case transforms these records whole.
  const std::int32_t length = 16384;
  Samples square = support::squareRecord(length, 256);
  // The square wave rotated left by 64 samples: the start is appended again at the end, which
  // keeps the length equal to the original's.
  Samples shifted(square.begin() + 64, square.end());
  shifted.insert(shifted.end(), square.begin(), square.begin() + 64);
  const Samples tone = support::sineRecord(length, 32.0, 1.0, 0.25);
  // 33 is one more than a power of two, so the fft case uses the first 32 values. The special
  // values below all lie within those.
  Samples special = support::randomSamples(33, 7);
  special[3] = std::numeric_limits<double>::quiet_NaN();
  // Equal to +0.0 under ==, so only a comparison of bits notices a lost sign. NaN is the opposite
  // case: == would report a difference even between identical values.
  special[8] = -0.0;
  special[20] = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    Inputs inputs;
  } inputSets[] = {
      {"square and shifted square", makeInputs(square, shifted)},
      {"tone and noise", makeInputs(tone, support::randomSamples(length, 3))},
      {"noise of 1000",
       makeInputs(support::randomSamples(1000, 1), support::randomSamples(1000, 2))},
      {"33 with NaN, -0 and inf", makeInputs(special, support::randomSamples(33, 8))},
      {"one sample", makeInputs({0.5}, {-0.25})},
      {"empty", makeInputs({}, {})},
  };
  for (const auto& set : inputSets) {
    for (const Case& c : cases()) {
      // The inputs are const and each call works on its own copies, so the order of these two
      // calls has no effect on either outcome.
      const Outcome modern = c.wrapper(set.inputs);
      const Outcome array = c.array(set.inputs);
      // Must stop the test on a mismatch, because the index found below is used on both outcomes.
      ASSERT_EQ(modern.size(), array.size()) << c.name << " on " << set.name;
      const std::int64_t at = support::firstBitDifference(modern, array);
      // The streamed part is evaluated only when the check fails, so modern[at] and array[at] are
      // never read with at = -1.
      EXPECT_EQ(at, -1) << c.name << " on " << set.name << ": " << modern[at] << " against "
                        << array[at];
    }
  }
}

TEST(SpanLayer, RefusesWhatTheArrayCallCannotBeGiven) {
  using namespace scopedsp;
  // Eight values of 9.0 act as a marker: the refused calls below may not change any of them, which
  // the comparison with Samples(8, 9.0) confirms.
  Samples out(8, 9.0);
  const Samples four = {1.0, 2.0, 3.0, 4.0};
  const Samples five = {1.0, 2.0, 3.0, 4.0, 5.0};
  // Spans of different sizes: nothing written.
  EXPECT_FALSE(add(out, four, five));
  EXPECT_FALSE(addInPlace(out, four));
  // An average over no samples is refused as well, although the span itself is usable.
  EXPECT_FALSE(movingAverage(out, 0));
  // Window shapes that only MeasurementWindow builds have no array call.
  EXPECT_FALSE(applyWindow(out, WindowShape::flatTop));
  EXPECT_FALSE(buildWindow(out, WindowShape::kaiser));
  EXPECT_EQ(out, Samples(8, 9.0));
  // A function that returns a measurement has no false to give, so it signals a refusal with NaN.
  EXPECT_TRUE(std::isnan(spectrum(out, four, WindowShape::blackmanHarris7)));
  // Having no window is a supported choice with its own array constant, unlike the shapes above.
  EXPECT_EQ(windowKind(WindowShape::none), std::optional<WindowKind>(NOWIN));
  EXPECT_TRUE(std::isnan(phase(four, five, Permille{500.0})));
  // The shape is supported here, so the cause is the size: three output values cannot take the
  // spectrum of four samples.
  EXPECT_TRUE(std::isnan(spectrum(std::span<double>(out).first(3), four, WindowShape::hann)));

  // fft wants two equal spans of a power of two.
  Samples re = five;
  Samples im = five;
  // The spans are equal but 5 long, so the length alone is the reason for refusal, and re must
  // come back untouched.
  EXPECT_FALSE(fft(re, im, Direction::forward));
  EXPECT_EQ(re, five);
  Samples re4 = four;
  Samples im4 = four;
  // Here the real part has a usable length of 4, but the imaginary part has 5 values.
  EXPECT_FALSE(fft(re4, im, Direction::forward));
  EXPECT_EQ(re4, four);
  // Zero is not a power of two, so an empty transform is refused rather than treated as already
  // done.
  EXPECT_FALSE(fft(std::span<double>(), std::span<double>(), Direction::inverse));

  // Searches that find nothing say so instead of giving the count.
  EXPECT_EQ(findFirstAtOrAbove(four, 10.0), std::nullopt);
  // No value equals 2.5; the first one above it is 3.0, at index 2.
  EXPECT_EQ(findFirstAtOrAbove(four, 2.5), std::optional<std::size_t>(2));
  // Both limits are exclusive: 2.0 and 3.0 are in the record but do not count. Raising the upper
  // limit to 3.5 lets 3.0 in, at index 2.
  EXPECT_EQ(findFirstBetween(four, {.lower = 2.0, .upper = 3.0}), std::nullopt);
  EXPECT_EQ(findFirstBetween(four, {.lower = 2.0, .upper = 3.5}), std::optional<std::size_t>(2));
  EXPECT_EQ(findFirstCrossing(Samples{}, 0.0), std::nullopt);
  EXPECT_EQ(findLargestStep(Samples{2.0, 2.0, 2.0}), std::nullopt);
  // The jump from 2.0 to 5.0 lies between indexes 1 and 2 and is reported at the later one.
  EXPECT_EQ(findLargestStep(Samples{2.0, 2.0, 5.0}), std::optional<std::size_t>(2));

  // A band must lie inside the data.
  EXPECT_EQ(bandLevel(four, 2, 4), std::optional<double>(std::sqrt(30.0)));
  // A band of 4 begins 2 below its centre. Centre 2 covers indexes 0 to 3, whose squares sum to
  // 30; centre 3 would need index 4, past the end.
  EXPECT_EQ(bandLevel(four, 3, 4), std::nullopt);
  // Centre 1 would begin at index -1.
  EXPECT_EQ(bandLevel(four, 1, 4), std::nullopt);
  // A band of no width is refused even though its centre lies inside the data.
  EXPECT_EQ(bandLevel(four, 2, 0), std::nullopt);

  // findPeak reads the last value only as a neighbour: a maximum there is not searched.
  EXPECT_EQ(findPeak(Samples{5.0, 1.0, 9.0}), 0.0);
  // The result is a position, not a height. The neighbours of the peak at index 1 are equal, so
  // they pull it to neither side and it stays at 1.
  EXPECT_NEAR(findPeak(Samples{0.0, 1.0, 0.0, -0.5}), 1.0, 1e-12);
}

}  // namespace
