// The pictures of a timing analysis: an eye diagram as a heat map of folded samples with the
// mask and its hits, and the time interval error against time above its histogram with the
// dual-Dirac fit of its tails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "plot/AtomicSave.h"

namespace scopedsp::plot {

// A point of the eye picture: phase in UI, value in the channel's unit.
using EyePoint = std::pair<double, double>;

// An eye: counts[level * timeBins + time] over phases timeStart .. timeStop (UI) and values
// levelLow .. levelHigh (level bin 0 lowest), the mask polygons in the same coordinates, and the
// hits to mark.
struct EyePicture {
  std::string_view title;
  std::string_view unit;
  std::size_t timeBins = 0;
  std::size_t levelBins = 0;
  double timeStart = -0.5;
  double timeStop = 1.5;
  double levelLow = 0.0;
  double levelHigh = 1.0;
  std::span<const std::uint32_t> counts;
  std::span<const std::vector<EyePoint>> mask;
  std::span<const EyePoint> hits;
};

// The heat map (the shade of each bin grows with the logarithm of its count), the mask outlined
// with the hits in red. A picture without counts or with a level range that is not positive
// shows "no data". Returns ok, outOfMemory or writeFailed.
SaveStatus writeEyePicture(std::FILE* out, const EyePicture& eye);

// One Gaussian tail of a dual-Dirac fit: weight rho (fraction of the edges), mean and sigma in
// seconds.
struct TailCurve {
  double rho = 1.0;
  double mu = 0.0;
  double sigma = 0.0;
};

// The TIE (seconds) of each edge at its time (seconds), and the fit's two tails when there is
// one (sigma 0: none).
struct TiePicture {
  std::string_view title;
  std::span<const double> times;
  std::span<const double> tie;
  TailCurve left;
  TailCurve right;
};

// TIE against time (dots), below it the TIE histogram (100 bins) with the two fitted tails
// drawn as rho * N(mu, sigma) in edges per bin. Returns ok, outOfMemory or writeFailed.
SaveStatus writeTiePicture(std::FILE* out, const TiePicture& picture);

}  // namespace scopedsp::plot
