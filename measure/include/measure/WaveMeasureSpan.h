// The measurements of WaveMeasure for new C++ code: a record is a span, levels and sample rates
// are types of their own (so the two cannot be swapped), and no argument is ignored.
// Header-only: every function checks its spans once (the size rules of dsp/SignalDspSpan.h),
// narrows their size to the 32-bit count and calls the array measurement, so it gives bit for
// bit what that call gives. When the size rules are broken, nothing is read or written and
// the function gives NaN (values) or false (operations that write).
#pragma once

#include <cstdint>
#include <span>

#include "dsp/SignalDspSpan.h"
#include "measure/WaveMeasure.h"

namespace scopedsp {

// A level given in permille of a record's range: level = min + ((max - min) * 0.001) * permille,
// so 0 is the minimum, 500 the middle, 1000 the maximum (the widths and the phase scale the
// extreme instead, as said there).
struct Permille {
  double value;
};

// Samples per second, in Hz; times are sample counts divided by it, in seconds.
struct SampleRate {
  double hertz;
};

namespace span_detail {

// measure(count) with the span's count, or NaN when it breaks the size rules.
template <class Measure, class... Spans>
double measureWith(Measure measure, Spans... spans) {
  const std::optional<std::int32_t> n = commonCount(spans...);
  return n ? measure(*n) : kNoValue;
}

}  // namespace span_detail

// ---- Extremes and timing.

// The largest and the smallest sample, NaN samples skipped; NaN for an empty or all-NaN record.
inline double maximum(std::span<const double> record) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.Maximum(record.data(), n); }, record);
}
inline double minimum(std::span<const double> record) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.Minimum(record.data(), n); }, record);
}

// The mean period of `periods` consecutive periods in seconds, from the rising edges through
// `level` (hysteresis 0.05 signal units), truncated to whole samples. size / rate when fewer
// than periods + 1 edges are found; 0.0 when periods < 1 or the edge list cannot be obtained.
inline double period(std::span<const double> record, SampleRate rate, std::int32_t periods,
                     Permille level) {
  return span_detail::measureWith(
      [&](std::int32_t n) {
        return waveMeasure.MeasurePeriod(record.data(), n, rate.hertz, periods, level.value);
      },
      record);
}

// 1 / period in Hz (+inf where period gives 0.0).
inline double frequency(std::span<const double> record, SampleRate rate, std::int32_t periods,
                        Permille level) {
  return span_detail::measureWith(
      [&](std::int32_t n) {
        return waveMeasure.MeasureFrequency(record.data(), n, rate.hertz, periods, level.value);
      },
      record);
}

// The rise and fall times in seconds between the low and the high level, as
// WaveMeasure::MeasureRiseTime and MeasureFallTime define them (including what they give when a
// level is not reached).
inline double riseTime(std::span<const double> record, SampleRate rate, Permille low,
                       Permille high) {
  return span_detail::measureWith(
      [&](std::int32_t n) {
        return waveMeasure.MeasureRiseTime(record.data(), n, rate.hertz, low.value, high.value);
      },
      record);
}
inline double fallTime(std::span<const double> record, SampleRate rate, Permille low,
                       Permille high) {
  return span_detail::measureWith(
      [&](std::int32_t n) {
        return waveMeasure.MeasureFallTime(record.data(), n, rate.hertz, low.value, high.value);
      },
      record);
}

// The duration in seconds of the first excursion above (maximum * permille) * 0.001, or below
// (minimum * permille) * 0.001; 0 when there is none.
inline double positiveWidth(std::span<const double> record, SampleRate rate, Permille level) {
  return span_detail::measureWith(
      [&](std::int32_t n) {
        return waveMeasure.MeasurePositiveWidth(record.data(), n, rate.hertz, level.value);
      },
      record);
}
inline double negativeWidth(std::span<const double> record, SampleRate rate, Permille level) {
  return span_detail::measureWith(
      [&](std::int32_t n) {
        return waveMeasure.MeasureNegativeWidth(record.data(), n, rate.hertz, level.value);
      },
      record);
}

// The high (low) part of the first full cycle after the first crossing of the level, in
// percent; 0.0 when nothing lies above (below) the level after the crossing.
inline double positiveDuty(std::span<const double> record, Permille level) {
  return span_detail::measureWith(
      [&](std::int32_t n) {
        return waveMeasure.MeasurePositiveDuty(record.data(), n, level.value);
      },
      record);
}
inline double negativeDuty(std::span<const double> record, Permille level) {
  return span_detail::measureWith(
      [&](std::int32_t n) {
        return waveMeasure.MeasureNegativeDuty(record.data(), n, level.value);
      },
      record);
}

// The position of b's first rise above (maximum(a) * permille) * 0.001 against a's first cycle,
// in degrees, not reduced to a range; a and b of the same size.
inline double phase(std::span<const double> a, std::span<const double> b, Permille level) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.MeasurePhase(a.data(), b.data(), n, level.value); },
      a, b);
}

// ---- Levels.

// maximum - minimum (the amplitude is the same number).
inline double peakToPeak(std::span<const double> record) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.MeasurePeakToPeak(record.data(), n, 0); }, record);
}

// sqrt(sum of squares / (size + 1e-50)): 0.0 when empty.
inline double rmsLevel(std::span<const double> record) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.MeasureRms(record.data(), n, 0); }, record);
}

// The mean of a copy weighted by the cosine window (peak 2): v (size - 1) / size for a constant
// record v; 0.0 when the copy cannot be obtained.
inline double weightedMean(std::span<const double> record) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.MeasureMean(record.data(), n); }, record);
}

// RMS and mean over the first full cycle after the first crossing of the level; 0.0 for an
// empty cycle.
inline double cycleRms(std::span<const double> record, Permille level) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.MeasureCycleRms(record.data(), n, level.value); },
      record);
}
inline double cycleMean(std::span<const double> record, Permille level) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.MeasureCycleMean(record.data(), n, level.value); },
      record);
}

// (max + min) / 2 for types 0-3 and 9-16, the minimum for 4-8, 0.0 above 16 (the record not
// read).
inline double referenceLevel(std::span<const double> record, std::uint32_t type) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.ReferenceLevel(record.data(), n, type); }, record);
}

// record[i] *= window[i]
inline bool weightRecord(std::span<double> record, std::span<const double> window) {
  return span_detail::forward(
      [&](std::int32_t n) { waveMeasure.WeightRecord(record.data(), window.data(), n); }, record,
      window);
}

// ---- Pulse shape and distortion.

// (max - top) / (top - base) * 100 from the record's 1001-bin histogram, and the same of the
// negated record; 0.0 for a record without a finite range (or, for the preshoot, when its copy
// cannot be obtained).
inline double overshoot(std::span<const double> record) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.MeasureOvershoot(record.data(), n, 0); }, record);
}
inline double preshoot(std::span<const double> record) {
  return span_detail::measureWith(
      [&](std::int32_t n) { return waveMeasure.MeasurePreshoot(record.data(), n, 0); }, record);
}

// The band levels of harmonics 2 to 8 against the fundamental's, in percent, from the
// Gauss-windowed spectrum; 0.0 when there is no usable fundamental or no scratch memory.
inline double harmonicDistortion(std::span<const double> record) {
  return span_detail::measureWith(
      [&](std::int32_t n) {
        return waveMeasure.MeasureHarmonicDistortion(record.data(), 0.0, 0.0, n);
      },
      record);
}

// ---- Record combination. An output may be the very span of an input.

// record[i] *= -1.0
inline bool negate(std::span<double> record) {
  return span_detail::forward([&](std::int32_t n) { waveMeasure.Negate(record.data(), n); },
                              record);
}

// out[i] = sqrt(a[i]^2 + b[i]^2); out untouched (and true all the same) when scratch memory
// cannot be obtained.
inline bool vectorMagnitude(std::span<double> out, std::span<const double> a,
                            std::span<const double> b) {
  return span_detail::forward(
      [&](std::int32_t n) { waveMeasure.VectorMagnitude(out.data(), a.data(), b.data(), n); }, out,
      a, b);
}

// out[i] = (a[i] + b[i]) / k.
inline bool averageRecords(std::span<double> out, std::span<const double> a,
                           std::span<const double> b, double k) {
  return span_detail::forward(
      [&](std::int32_t n) { waveMeasure.AverageRecords(out.data(), a.data(), b.data(), k, n); },
      out, a, b);
}

}  // namespace scopedsp
