// The dual-Dirac fit of a TIE distribution: a Gaussian tail fitted to each end of the sorted
// sample on a Q scale, with the tail's weight rho fitted too, and the bathtub curve it gives.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "detail/JitterMath.h"

namespace scopedsp::jitter {

namespace {

// At most this many points of each tail enter the fit, evenly spaced in rank.
constexpr std::size_t kMostFitPoints = 400;
// How many times smaller the residual of a fitted weight must be than that of full weight.
constexpr double kClearlyBetter = 4.0;

struct TailPoint {
  double probability;  // of lying beyond the value (the rank's plotting position)
  double distance;     // the value, signed so that the tail runs towards -infinity
};

struct TailLine {
  double mu = 0.0;
  double sigma = 0.0;
  double residual = 0.0;
};

// The straight line distance = mu + sigma * Phi^-1(p / rho) through the points, least squares.
// q: scratch of points.size() values.
TailLine fitTail(const std::vector<TailPoint>& points, double rho, std::vector<double>& q) {
  double qSum = 0.0;
  double xSum = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    q[i] = inverseNormalCdf(points[i].probability / rho);
    qSum += q[i];
    xSum += points[i].distance;
  }
  const double count = static_cast<double>(points.size());
  const double qMean = qSum / count;
  const double xMean = xSum / count;
  double products = 0.0;
  double squares = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    products += (q[i] - qMean) * (points[i].distance - xMean);
    squares += (q[i] - qMean) * (q[i] - qMean);
  }
  TailLine line;
  line.sigma = squares > 0.0 ? products / squares : 0.0;
  line.mu = xMean - line.sigma * qMean;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double r = points[i].distance - (line.mu + line.sigma * q[i]);
    line.residual += r * r;
  }
  return line;
}

// The rho in (largest probability, 1] of the smallest residual: a grid, then golden sections.
struct TailFit {
  TailLine line;
  double rho = 1.0;
};
TailFit bestTail(const std::vector<TailPoint>& points) {
  std::vector<double> q(points.size());
  const double lowest = points.back().probability * 1.02;
  const auto rhoAt = [&](double u) { return lowest * std::pow(1.0 / lowest, u); };
  constexpr int kGrid = 48;
  int best = kGrid;
  double bestResidual = fitTail(points, 1.0, q).residual;
  for (int g = 0; g < kGrid; ++g) {
    const double residual = fitTail(points, rhoAt(static_cast<double>(g) / kGrid), q).residual;
    if (residual < bestResidual) {
      bestResidual = residual;
      best = g;
    }
  }
  double lo = std::max(0.0, static_cast<double>(best - 1) / kGrid);
  double hi = std::min(1.0, static_cast<double>(best + 1) / kGrid);
  constexpr double kGolden = 0.6180339887498949;
  for (int step = 0; step < 30; ++step) {
    const double a = hi - kGolden * (hi - lo);
    const double b = lo + kGolden * (hi - lo);
    if (fitTail(points, rhoAt(a), q).residual < fitTail(points, rhoAt(b), q).residual) {
      hi = b;
    } else {
      lo = a;
    }
  }
  TailFit fit;
  const double u = 0.5 * (lo + hi);
  fit.line = fitTail(points, rhoAt(u), q);
  fit.rho = rhoAt(u);
  if (bestResidual <= fit.line.residual) {
    fit.rho = rhoAt(static_cast<double>(best) / kGrid);
    fit.line = fitTail(points, fit.rho, q);
  }
  // A Gaussian tail of full weight unless a smaller weight fits clearly better: on a purely
  // Gaussian sample the freed weight only follows the order statistics' noise, and turns it
  // into deterministic jitter.
  const TailLine whole = fitTail(points, 1.0, q);
  if (whole.residual <= kClearlyBetter * fit.line.residual) {
    fit.line = whole;
    fit.rho = 1.0;
  }
  return fit;
}

// The outermost values of one tail as fit points: `tail` holds the tail's values in ascending
// order (the lowest of the sample for the left tail, the highest for the right), at most
// kMostFitPoints of them evenly in rank from the sample's end, of n values in all.
std::vector<TailPoint> tailPoints(std::span<const double> tail, std::size_t n, bool left) {
  const std::size_t tailCount = tail.size();
  const std::size_t points = std::min(tailCount, kMostFitPoints);
  std::vector<TailPoint> fit;
  fit.reserve(points);
  for (std::size_t j = 0; j < points; ++j) {
    const std::size_t rank = j * tailCount / points;
    const double value = left ? tail[rank] : -tail[tailCount - 1 - rank];
    fit.push_back({(static_cast<double>(rank) + 0.5) / static_cast<double>(n), value});
  }
  return fit;
}

// The values of `values` at or beyond a threshold (below it when `low`), in order of the sample.
std::vector<double> beyond(std::span<const double> values, double threshold, bool low) {
  std::vector<double> kept;
  for (const double v : values) {
    if (low ? v <= threshold : v >= threshold) {
      kept.push_back(v);
    }
  }
  return kept;
}

// The lowest and the highest `count` values of the sample, each sorted ascending. A pass keeps
// the values beyond thresholds taken from an evenly spaced subsample, slightly wider than the
// tails, so that only those are ordered; where a threshold turns out too narrow (few distinct
// values), the whole sample is ordered instead.
struct Tails {
  std::vector<double> low, high;
};
Tails tailsOf(std::span<const double> values, std::size_t count) {
  const std::size_t n = values.size();
  const std::size_t step = std::max<std::size_t>(1, n / 4096);
  std::vector<double> sample;
  sample.reserve(n / step + 1);
  for (std::size_t i = 0; i < n; i += step) {
    sample.push_back(values[i]);
  }
  const double share = static_cast<double>(count) / static_cast<double>(n);
  const auto rank =
      std::min(sample.size() - 1,
               static_cast<std::size_t>(1.3 * share * static_cast<double>(sample.size())) + 16);
  std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(rank),
                   sample.end());
  const double lowThreshold = sample[rank];
  const std::size_t highRank = sample.size() - 1 - rank;
  std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(highRank),
                   sample.end());
  const double highThreshold = sample[highRank];
  Tails tails{beyond(values, lowThreshold, true), beyond(values, highThreshold, false)};
  if (tails.low.size() < count || tails.high.size() < count) {
    tails.low.assign(values.begin(), values.end());
    tails.high = tails.low;
  }
  // The lowest `count` of the kept values, and the highest.
  const auto lowEnd = tails.low.begin() + static_cast<std::ptrdiff_t>(count);
  std::nth_element(tails.low.begin(), lowEnd, tails.low.end());
  tails.low.erase(lowEnd, tails.low.end());
  std::sort(tails.low.begin(), tails.low.end());
  const auto highBegin = tails.high.end() - static_cast<std::ptrdiff_t>(count);
  std::nth_element(tails.high.begin(), highBegin, tails.high.end());
  tails.high.erase(tails.high.begin(), highBegin);
  std::sort(tails.high.begin(), tails.high.end());
  return tails;
}

}  // namespace

Result<DualDirac> fitDualDirac(std::span<const double> tie, double ber, double tailFraction,
                               std::size_t minimumEdges) {
  if (tie.size() < minimumEdges || tie.size() < 20) {
    return Result<DualDirac>::failure(std::to_string(std::max<std::size_t>(minimumEdges, 20)) +
                                      " edges needed for the tail fit, " +
                                      std::to_string(tie.size()) + " found");
  }
  const auto tailCount = std::max<std::size_t>(
      10, static_cast<std::size_t>(tailFraction * static_cast<double>(tie.size())));
  // Only the tails need their order: the lowest and the highest tailCount values.
  const Tails tails = tailsOf(tie, tailCount);
  const TailFit left = bestTail(tailPoints(tails.low, tie.size(), true));
  const TailFit right = bestTail(tailPoints(tails.high, tie.size(), false));
  if (!(left.line.sigma > 0.0) || !(right.line.sigma > 0.0)) {
    return Result<DualDirac>::failure("a tail of the TIE histogram is not Gaussian: no fit");
  }
  DualDirac fit;
  fit.muLeft = left.line.mu;
  fit.sigmaLeft = left.line.sigma;
  fit.rhoLeft = left.rho;
  fit.muRight = -right.line.mu;
  fit.sigmaRight = right.line.sigma;
  fit.rhoRight = right.rho;
  fit.rj = 0.5 * (fit.sigmaLeft + fit.sigmaRight);
  fit.dj = fit.muRight - fit.muLeft;
  fit.ber = ber;
  fit.tj = fit.dj + 2.0 * qOfBer(ber) * fit.rj;
  fit.tailEdges = tailCount;
  return fit;
}

double bathtubBer(const DualDirac& fit, double ui, double x) noexcept {
  const double fromLeft = fit.rhoRight * normalCdf(-(x * ui - fit.muRight) / fit.sigmaRight);
  const double fromRight = fit.rhoLeft * normalCdf(-(ui + fit.muLeft - x * ui) / fit.sigmaLeft);
  return fromLeft + fromRight;
}

}  // namespace scopedsp::jitter
