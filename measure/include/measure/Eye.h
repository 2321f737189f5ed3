// Eye diagrams of NRZ data and mask tests: the record folded by the recovered clock into unit
// intervals (the mean crossing at 0 and 1, the eye centre at 0.5), a 2-D histogram over two
// unit intervals for pictures, the eye's height, amplitude, width and width at a bit error
// ratio, the crossing level, the bathtub curve, and the samples inside a mask of convex
// polygons with the margin by which the mask could grow.
//
// Units: the phase x is in unit intervals (UI); a mask's y is a fraction of the eye amplitude
// (0 at the mean 'zero' level, 1 at the mean 'one' level); levels are in signal units, times in
// seconds. No exception leaves these functions: an allocation failure is "out of memory".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dsp/Result.h"
#include "measure/Jitter.h"
#include "measure/Transitions.h"

namespace scopedsp {

// A point of a mask polygon: x in UI, y in fractions of the eye amplitude.
struct MaskPoint {
  double x = 0.0;
  double y = 0.0;
};
// A convex polygon, at least three points, in either winding.
using MaskPolygon = std::vector<MaskPoint>;

// The default mask: the centre hexagon (0.25, 0.5) (0.4, 0.75) (0.6, 0.75) (0.75, 0.5)
// (0.6, 0.25) (0.4, 0.25).
std::vector<MaskPolygon> defaultEyeMask();

// Why `mask` is not a list of convex polygons ("polygon 2 has 2 points, at least 3 needed",
// "polygon 1 is not convex", "polygon 0 has a coordinate that is not finite", "polygon 3 has no
// area"), or empty when it is one. An empty list is a mask without polygons (never hit).
std::string maskProblem(std::span<const MaskPolygon> mask);

// Options of the eye analysis.
struct EyeOptions {
  // Bit rate in bit/s; 0 estimates it from the crossings. At most half the sample rate.
  double bitRate = 0.0;
  // The recovered clock the record is folded by.
  ClockModel clock = ClockModel::linearFit();
  // The histogram: time bins over two UI (-0.5 .. 1.5), a multiple of 4 so that each UI spans
  // whole bins; level bins (at least 1) between the record's minimum and maximum.
  std::size_t timeBins = 200;
  std::size_t levelBins = 200;
  // Bit error ratio of eye_width_at_ber and of the tail fit, in (0, 0.5).
  double ber = 1e-12;
  std::size_t minimumTailEdges = 1000;
  double tailFraction = 0.10;
  // Convex polygons; maskProblem must find none.
  std::vector<MaskPolygon> mask = defaultEyeMask();
  // Points of the bathtub curve, evenly over 0 .. 1 UI (at least 2).
  std::size_t bathtubPoints = 101;
};

// Counts of folded samples: counts[level * timeBins + time], level bin 0 the lowest. Each
// sample is counted in the bin of its phase x in [0, 1) (bin floor(x * timeBins / 2) of the UI)
// and again one UI before (x >= 0.5) or after (x < 0.5), so the two UI from -0.5 to 1.5 show
// a whole eye with half an eye on either side.
struct EyeHistogram {
  std::size_t timeBins = 0;
  std::size_t levelBins = 0;
  double timeStart = -0.5;  // UI
  double timeStop = 1.5;    // UI
  double levelLow = 0.0;    // signal units: the bottom of level bin 0
  double levelHigh = 0.0;   // the top of the last level bin
  std::vector<std::uint32_t> counts;
};

// One point of the bathtub curve: BER when sampling at phase x (UI) by the dual-Dirac fit of
// the crossings, rhoRight Q((x UI - muRight) / sigmaRight) + rhoLeft Q((UI + muLeft - x UI) /
// sigmaLeft), Q(z) = 1 - Phi(z).
struct BathtubPoint {
  double phase = 0.0;
  double ber = 0.0;
};

// The eye's timing figures, from the crossings alone (their TIE against the recovered clock).
struct EyeTiming {
  double unitInterval = 0.0;  // seconds
  // UI - the peak-to-peak spread of the crossing times about the recovered clock.
  Result<double> width = Result<double>::failure("not computed");
  // UI - (DJ(dd) + 2 Q(ber) RJ) of the crossings.
  Result<double> widthAtBer = Result<double>::failure("not computed");
  Result<std::vector<BathtubPoint>> bathtub = Result<std::vector<BathtubPoint>>::failure("none");
};

// The timing figures of a data jitter analysis (JitterOptions::bitRate set).
EyeTiming eyeTiming(const JitterAnalysis& crossings, std::size_t bathtubPoints = 101);

// Everything the eye analysis gives.
struct EyeAnalysis {
  double unitInterval = 0.0;  // seconds (the recovered clock's mean bit period)
  double bitRate = 0.0;       // 1 / unitInterval
  // The crossings' jitter (TIE, RJ/DJ) against the recovered clock.
  JitterAnalysis crossings;
  EyeTiming timing;
  // From the trace of each unit interval at the eye centre (interpolated linearly between the
  // two nearest samples), split at the mesial level into 'one' and 'zero' values.
  std::size_t centreValues = 0;
  double oneLevel = 0.0;   // mean 'one' value
  double zeroLevel = 0.0;  // mean 'zero' value
  // The smallest 'one' - the largest 'zero' (negative for a closed eye).
  Result<double> height = Result<double>::failure("not computed");
  // mean 'one' - mean 'zero'.
  Result<double> amplitude = Result<double>::failure("not computed");
  // The median of the samples within 0.05 UI of a crossing and between 25 % and 75 % of the
  // amplitude above the 'zero' level, in percent of the amplitude above the 'zero' level.
  Result<double> crossingPercent = Result<double>::failure("not computed");
  EyeHistogram histogram;
  // Samples folded (every analysed sample), and the samples inside a mask polygon.
  std::size_t samplesFolded = 0;
  std::size_t maskHits = 0;
  double maskHitRatio = 0.0;  // maskHits / samplesFolded
  // Record indices of the hits, in order.
  std::vector<std::size_t> hitSamples;
  // Percent: (the largest scale of every polygon that keeps the hits at zero - 1) * 100,
  // negative when the mask is already hit. Each polygon is scaled about (0.5, 0.5) when that
  // point lies inside it, about its own vertex centroid otherwise. None without polygons.
  Result<double> maskMargin = Result<double>::failure("not computed");
};

// The eye of `record`, whose pulse analysis is `pulse` (analysed with the same samples and
// time base). Fails, saying why, for options out of range, a mask that is no list of convex
// polygons, a record without transitions, a bit rate above half the sample rate, fewer than 3
// crossings, or a recovered clock that cannot be had (a PLL bandwidth above a tenth of the edge
// rate). An eye without 'one' or without 'zero' bits gives failed level figures with a reason.
Result<EyeAnalysis> analyzeEye(const Record& record, const PulseAnalysis& pulse,
                               const EyeOptions& options = {});
// The same, analysing the record with pulseOptions first.
Result<EyeAnalysis> analyzeEye(const Record& record, const EyeOptions& options = {},
                               const PulseOptions& pulseOptions = {});

}  // namespace scopedsp
