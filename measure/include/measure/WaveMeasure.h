// WaveMeasure: oscilloscope-style automatic measurements on acquired records.
//
// A record is a caller-owned array of doubles with a signed 32-bit count; the extremes of a
// record with count < 1 are NaN, which no level test passes. Level arguments L are permille
// levels: level(L) = min + ((max - min) * 0.001) * L, so 0 is the minimum, 500 the middle, 1000
// the maximum. Times are sample counts divided by sampleRate. Scratch memory lives only during a
// call; when it cannot be obtained the measurement returns 0.0 (VectorMagnitude leaves its
// output untouched).
#pragma once

#include <cstdint>

class WaveMeasure {
public:
  // ---- Extremes and timing.

  // Largest and smallest sample. NaN samples are skipped; the result is NaN only when every
  // sample is NaN or count < 1.
  double Maximum(const double* data, std::int32_t count) const;
  double Minimum(const double* data, std::int32_t count) const;
  // Mean period of n consecutive periods, the spacing of the rising edges (hysteresis of 0.05
  // signal units around level(L)) truncated to whole samples. count / sampleRate when fewer than
  // n + 1 edges are found; 0.0 when n < 1 or the edge list cannot be obtained.
  double MeasurePeriod(const double* data, std::int32_t count, double sampleRate, std::int32_t n,
                       double L) const;
  // 1.0 / MeasurePeriod with the same arguments (+inf where MeasurePeriod gives 0.0).
  double MeasureFrequency(const double* data, std::int32_t count, double sampleRate, std::int32_t n,
                          double L) const;
  // Searching on from the first sample at or below level(lowL): time from the first sample at
  // or above level(lowL) to the first at or above level(highL). -start / sampleRate when the
  // high level is not reached (start counted from where the search began), 0.0 when the low
  // level is not reached.
  double MeasureRiseTime(const double* data, std::int32_t count, double sampleRate, double lowL,
                         double highL) const;
  // Searching on from the first sample at or above level(highL): time from the first sample at
  // or below level(highL) to the first strictly below level(lowL), positions counted from where
  // the search began. A missing end counts as position count (not the length searched).
  double MeasureFallTime(const double* data, std::int32_t count, double sampleRate, double lowL,
                         double highL) const;
  // Duration of the first excursion above (Maximum * L) * 0.001; 0 when there is none.
  double MeasurePositiveWidth(const double* data, std::int32_t count, double sampleRate,
                              double L) const;
  // Duration of the first excursion below (Minimum * L) * 0.001; 0 when there is none.
  double MeasureNegativeWidth(const double* data, std::int32_t count, double sampleRate,
                              double L) const;
  // High part of the first full cycle after the first crossing of level(L), in percent; 0.0
  // when nothing lies above the level after the crossing. A cycle cut off by the end of the
  // record runs to that end.
  double MeasurePositiveDuty(const double* data, std::int32_t count, double L) const;
  // Low part of the first full cycle (starting below level(L)), in percent; 0.0 when nothing
  // lies below the level after the first crossing.
  double MeasureNegativeDuty(const double* data, std::int32_t count, double L) const;
  // Position of b's first rise above (Maximum(a) * L) * 0.001 against a's first cycle, in
  // degrees, not reduced to a range; infinite or NaN when a has no full cycle.
  double MeasurePhase(const double* a, const double* b, std::int32_t count, double L) const;

  // ---- Levels. The third integer argument of the first five is ignored.

  // Maximum(data, count) and Minimum(data, count).
  double MeasureMaximum(const double* data, std::int32_t count, std::int32_t ignored) const;
  double MeasureMinimum(const double* data, std::int32_t count, std::int32_t ignored) const;
  // Maximum - Minimum; the amplitude is the same number.
  double MeasurePeakToPeak(const double* data, std::int32_t count, std::int32_t ignored) const;
  double MeasureAmplitude(const double* data, std::int32_t count, std::int32_t ignored) const;
  // sqrt(sum of squares / (count + 1e-50)): 0.0 for count 0.
  double MeasureRms(const double* data, std::int32_t count, std::int32_t ignored) const;
  // Mean of a copy weighted by the COSIN window (peak 2): v * (count - 1) / count for a constant
  // record v. 0.0 when the copy cannot be obtained.
  double MeasureMean(const double* data, std::int32_t count) const;
  // RMS and mean over the first full cycle after the first crossing of level(L), the cycle that
  // MeasurePositiveDuty measures; 0.0 for an empty cycle.
  double MeasureCycleRms(const double* data, std::int32_t count, double L) const;
  double MeasureCycleMean(const double* data, std::int32_t count, double L) const;
  // Type 0-3 and 9-16: (max + min) / 2; 4-8: min; above 16: 0.0 without reading the record.
  double ReferenceLevel(const double* data, std::int32_t count, std::uint32_t type) const;
  // data[i] *= window[i].
  void WeightRecord(double* data, const double* window, std::int32_t count) const;

  // ---- Pulse shape and distortion.

  // (max - top) / (top - base) * 100 with top and base the most frequent levels of the upper and
  // lower half of a 1001-bin histogram, each at the lower edge of its bin; 0.0 for a record
  // without a finite range. Non-finite samples are left out of the histogram.
  double MeasureOvershoot(const double* data, std::int32_t count, std::int32_t ignored) const;
  // MeasureOvershoot of the record multiplied by -1.0; 0.0 when the copy cannot be obtained.
  double MeasurePreshoot(const double* data, std::int32_t count, std::int32_t ignored) const;
  double MeasureReserved(std::int32_t, std::int32_t, std::int32_t) const;  // always 0.0
  // Sum of the band levels of harmonics 2 to 8 against the fundamental's, in percent, from the
  // GAUSS-windowed spectrum; 0.0 when the fundamental is below 1e-50, not a number, or too high
  // (8 * round(8 f) > count), or when scratch memory cannot be obtained.
  double MeasureHarmonicDistortion(const double* data, double ignored1, double ignored2,
                                   std::int32_t count) const;

  // ---- Record combination. out may be the same array as an input.

  void Negate(double* data, std::int32_t count) const;  // data[i] *= -1.0
  // out[i] = sqrt(a[i]^2 + b[i]^2); out untouched when scratch memory cannot be obtained.
  void VectorMagnitude(double* out, const double* a, const double* b, std::int32_t count) const;
  // out[i] = (a[i] + b[i]) / k.
  void AverageRecords(double* out, const double* a, const double* b, double k,
                      std::int32_t count) const;
};

// The one instance through which the demo calls the measurements.
extern WaveMeasure waveMeasure;
