// Folding a record by a recovered clock: the clock as knots (bit index, ideal time) with
// straight lines between them and beyond the ends, the values at the eye centres, and the one
// pass over the samples that fills the histogram, tests the mask and collects the samples near
// the crossings. Internal to the measurement library.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "EyeMask.h"
#include "measure/Eye.h"

namespace scopedsp::eye {

// Phase (UI) against time: piecewise linear through the knots, extended by the end segments.
struct BitClock {
  std::vector<double> index;  // bit index of each knot, increasing
  std::vector<double> time;   // its ideal time, seconds, increasing

  // The time at phase u (bit index u; the centre of UI k is k + 0.5).
  double timeAt(double u) const noexcept;
};

// The clock of a data jitter analysis: its two end crossings on the fitted line for a linear
// fit, every crossing's recovered time for a loop. Fails when the loop's times do not increase.
Result<BitClock> bitClock(const JitterAnalysis& crossings, bool linearFit);

// The record as the fold sees it: samples first .. end - 1 of `samples`, sample j at
// startTime + j * sampleInterval.
struct FoldedRecord {
  std::span<const double> samples;
  std::size_t first = 0;
  std::size_t end = 0;
  double startTime = 0.0;
  double sampleInterval = 1.0;
};

// The value of every whole UI at its centre (interpolated between the two nearest samples), in
// order of UI; UIs whose centre lacks a sample on either side are left out.
std::vector<double> centreValues(const FoldedRecord& record, const BitClock& clock);

// What the pass over the samples gives.
struct FoldResult {
  EyeHistogram histogram;
  std::size_t samples = 0;
  std::vector<std::size_t> hits;
  double smallestGauge = 0.0;  // the mask margin's scale; +infinity without polygons
  std::vector<double> nearCrossing;
};

// Folds every sample: histogram (level range [low, high]), mask hits and gauge with y =
// (value - zeroLevel) / amplitude, and the values within 0.05 UI of a crossing that lie between
// `crossingLow` and `crossingHigh`.
struct FoldSettings {
  std::size_t timeBins = 200;
  std::size_t levelBins = 200;
  double low = 0.0;
  double high = 1.0;
  double zeroLevel = 0.0;
  double amplitude = 1.0;
  double crossingLow = 0.25;
  double crossingHigh = 0.75;
  // Takes the baseline vector steps even where wider ones run (the same bits: tests compare).
  bool baselineSteps = false;
};
FoldResult fold(const FoldedRecord& record, const BitClock& clock, const PreparedMask& mask,
                const FoldSettings& settings);

}  // namespace scopedsp::eye
