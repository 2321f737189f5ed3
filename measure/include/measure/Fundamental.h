// Where a record's fundamental is: the start the converter figures refine by the harmonic fit
// (measure/HarmonicFit.h). One home for the choice, shared by every caller (the front panel and
// the Python module alike) so that they give the same fundamental bit for bit.
//
// The start is, in this order: the frequency the caller names (always honoured); the frequency
// counted from the crossings when their per-cycle periods agree (standard deviation within 1 %
// of their mean); else the larger of the largest spectral component above the window's DC band
// (refined between bins) and the best single sine fitted below it (a tone in the DC band is a
// reason to fit, never to move to another bin).
#pragma once

#include <cstddef>
#include <limits>
#include <span>

#include "dsp/Result.h"

namespace scopedsp {

class PulseAnalysis;

// The frequency counted from a record's mesial crossings and how much its periods spread.
struct CrossingEstimate {
  double frequency = 0.0;  // Hz, 1 / (mean period); 0 when there is none
  // Standard deviation of the per-cycle periods over their mean; NaN when unknown.
  double periodSpread = std::numeric_limits<double>::quiet_NaN();
};

// The spread within which per-cycle periods agree (also the front panel's "cycles disagree"
// test).
inline constexpr double kAgreeingPeriodSpread = 0.01;

// True for a positive, finite frequency whose periods spread at most kAgreeingPeriodSpread.
bool periodsAgree(const CrossingEstimate& crossings) noexcept;

// The periods of an analysis (PulseAnalysis::period()), or an estimate with frequency 0 when it
// has none.
CrossingEstimate crossingEstimate(const PulseAnalysis& analysis);

// The same from a record analysed with the default pulse options (what the front panel uses
// unless told otherwise).
CrossingEstimate crossingEstimate(std::span<const double> record, double sampleInterval);

// The best single sine (with an offset) for frequencies lo ... hi, in bins of the record
// (cycles over its length): on a grid of 0.2 bin, then by golden sections about the best point
// to 0.01 bin; taken on block means of the record when it is longer than 4096 samples and the
// search stays well below the blocks' Nyquist frequency (the amplitude corrected for the
// blocks' averaging).
struct CoarseTone {
  double bins = 0.0;
  double amplitude = 0.0;  // peak, record units
};
// Fails for lo below 0.25 bin, hi below lo or above half the record's length, or scratch
// memory that cannot be had.
Result<CoarseTone> coarseTone(std::span<const double> record, double lo, double hi);

}  // namespace scopedsp
