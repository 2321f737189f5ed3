// The normal distribution's tail and its inverse, the least-squares clock line, the bit index of
// data crossings and the clock recovery loop.
#include "detail/JitterMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace scopedsp {

// Gives the distance, in standard deviations, beyond which one tail of the normal distribution
// holds `ber`. The lower-tail quantile is negative, hence the sign change: 1e-12 gives about 7.03.
double qOfBer(double ber) noexcept {
  if (!(ber > 0.0 && ber < 0.5)) {
    return std::nan("");
  }
  return -jitter::inverseNormalCdf(ber);
}

}  // namespace scopedsp

namespace scopedsp::jitter {

namespace {

// A rational first guess of Phi^-1(p) for p in (0, 0.5]; relative error below 1.2e-9.
double inverseNormalGuess(double p) noexcept {
  // Coefficients run from the highest power down, as Horner's scheme below takes them: a over b
  // serves the central range, c over d the tail.
  constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                          1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                          6.680131188771972e+01, -1.328068155288572e+01};
  constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                          -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                          3.754408661907416e+00};
  // Far in the tail the quantile grows roughly as sqrt(-2 ln p), so the fraction is taken in that
  // variable instead of in p.
  if (p < 0.02425) {
    const double q = std::sqrt(-2.0 * std::log(p));
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
  }
  // q is zero or negative here, and p = 0.5 gives exactly 0.
  const double q = p - 0.5;
  const double r = q * q;
  return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
         (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

}  // namespace

// erfc keeps its relative precision deep in the lower tail, where 1 + erf would cancel to nothing:
// z = -7 gives about 1.28e-12.
double normalCdf(double z) noexcept {
  return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}

double inverseNormalCdf(double p) noexcept {
  if (!(p > 0.0 && p < 1.0)) {
    return std::nan("");
  }
  // Symmetric: the lower half is computed, where p keeps its precision.
  const bool upper = p > 0.5;
  // For p above 0.5 the subtraction is exact, so no precision is lost by folding. For example,
  // 0.975 becomes 0.025, solved as about -1.96 and returned as +1.96.
  const double lower = upper ? 1.0 - p : p;
  double x = inverseNormalGuess(lower);
  // Halley's steps on Phi(x) - lower, where exp(x^2 / 2) stays finite (below about 1e-300 the
  // first guess stands).
  for (int step = 0; step < 2 && lower > 1e-300; ++step) {
    const double e = normalCdf(x) - lower;
    // The residual divided by the normal density at x is Newton's step; the next line's
    // denominator adds Halley's curvature term.
    const double u = e * std::sqrt(2.0 * std::numbers::pi) * std::exp(0.5 * x * x);
    x -= u / (1.0 + 0.5 * x * u);
  }
  return upper ? -x : x;
}

// Both lists must have the same length and at least one entry, as the first of each is the origin.
// Indices 0, 1, 2 with times 0, 1.1, 2 give products 2 and squares 2, so a slope of 1.
ClockLine fitClockLine(std::span<const long long> indices, std::span<const double> times) noexcept {
  const double count = static_cast<double>(times.size());
  double indexSum = 0.0;
  double timeSum = 0.0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    // Sums are taken relative to the first edge, so a record that starts at a large time or index
    // does not lose the small differences to rounding.
    indexSum += static_cast<double>(indices[i] - indices[0]);
    timeSum += times[i] - times[0];
  }
  ClockLine line;
  const double meanOffset = indexSum / count;
  const double meanTimeOffset = timeSum / count;
  double products = 0.0;
  double squares = 0.0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double k = static_cast<double>(indices[i] - indices[0]) - meanOffset;
    products += k * ((times[i] - times[0]) - meanTimeOffset);
    squares += k * k;
  }
  line.meanIndex = static_cast<double>(indices[0]) + meanOffset;
  line.meanTime = times[0] + meanTimeOffset;
  // Squares are zero when all indices are equal, as with a single edge; the slope is then 0
  // instead of a division by zero.
  line.slope = squares > 0.0 ? products / squares : 0.0;
  return line;
}

std::vector<long long> bitIndices(std::span<const double> times, double ui) {
  std::vector<long long> indices(times.size(), 0);
  for (std::size_t i = 1; i < times.size(); ++i) {
    // Each gap is rounded by itself, so an error in `ui` does not build up along the record. With
    // ui = 1, times 0, 1.1, 2.9 and 3.2 give indices 0, 1, 3 and 4.
    const double bits = std::round((times[i] - times[i - 1]) / ui);
    // A gap under half a bit still advances by one. The indices thus rise strictly, which
    // tieSpectrum relies on when it divides by their gaps.
    indices[i] = indices[i - 1] + std::max(1LL, static_cast<long long>(bits));
  }
  return indices;
}

Result<double> estimateUnitInterval(std::span<const double> times) {
  std::vector<double> intervals;
  // At least two times are needed, in ascending order: with none, the unsigned size would wrap.
  intervals.reserve(times.size() - 1);
  for (std::size_t i = 1; i < times.size(); ++i) {
    intervals.push_back(times[i] - times[i - 1]);
  }
  const double shortest = *std::min_element(intervals.begin(), intervals.end());
  if (!(shortest > 0.0)) {
    return Result<double>::failure("two crossings at the same instant: no bit rate estimate");
  }
  std::vector<double> near;
  for (const double interval : intervals) {
    // The cut lies between one and two times the shortest interval, to gather single-bit intervals
    // and leave out longer runs.
    if (interval <= 1.5 * shortest) {
      near.push_back(interval);
    }
  }
  std::nth_element(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(near.size() / 2),
                   near.end());
  double ui = near[near.size() / 2];
  // The median only serves to count bits; the total time over the total count then averages the
  // jitter out. Intervals 0.9, 2.1, 1.0 and 3.2 start from 1.0, count 1 + 2 + 1 + 3 = 7 bits and
  // give 7.2 / 7, about 1.029.
  for (int pass = 0; pass < 2; ++pass) {
    double span = 0.0;
    double bits = 0.0;
    for (const double interval : intervals) {
      span += interval;
      bits += std::max(1.0, std::round(interval / ui));
    }
    ui = span / bits;
  }
  return ui;
}

Result<std::vector<double>> recoverClock(std::span<const long long> indices,
                                         std::span<const double> times, const ClockModel& model) {
  using Failure = Result<std::vector<double>>;
  if (model.order != 1 && model.order != 2) {
    return Failure::failure("the PLL order must be 1 or 2, not " + std::to_string(model.order));
  }
  if (!(model.loopBandwidth > 0.0 && std::isfinite(model.loopBandwidth))) {
    return Failure::failure("the PLL bandwidth must be positive and finite");
  }
  if (model.order == 2 && !(model.damping > 0.0 && std::isfinite(model.damping))) {
    return Failure::failure("the PLL damping must be positive and finite");
  }
  // The loop is updated once per edge, so its gains scale with the mean edge spacing, not with the
  // bit period.
  const double spacing = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
  const double edgeRate = 1.0 / spacing;
  if (model.loopBandwidth > 0.1 * edgeRate) {
    return Failure::failure("the PLL bandwidth " + std::to_string(model.loopBandwidth) +
                            " Hz is above a tenth of the edge rate " + std::to_string(edgeRate) +
                            " Hz");
  }
  const double corner = 2.0 * std::numbers::pi * model.loopBandwidth;
  double alpha = corner * spacing;
  double beta = 0.0;
  if (model.order == 2) {
    // The -3 dB corner of (2 zeta wn s + wn^2) / (s^2 + 2 zeta wn s + wn^2).
    const double z2 = 2.0 * model.damping * model.damping;
    // The ratio of the corner to the natural frequency: a damping of 0.707 makes z2 about 1 and
    // the ratio about 2.06.
    const double ratio = std::sqrt(1.0 + z2 + std::sqrt((1.0 + z2) * (1.0 + z2) + 1.0));
    const double wnT = corner / ratio * spacing;
    alpha = 2.0 * model.damping * wnT;
    beta = wnT * wnT;
  }
  // The per-edge loop is stable for 0 < alpha < 2 and 0 <= beta < 4 - 2 alpha (a large damping
  // can leave that region below the bandwidth limit).
  if (!(alpha > 0.0 && alpha < 2.0 && beta >= 0.0 && beta < 4.0 - 2.0 * alpha)) {
    return Failure::failure("the PLL of damping " + std::to_string(model.damping) +
                            " is not stable at the edge rate " + std::to_string(edgeRate) + " Hz");
  }
  // Locked at the start: the line through the edges of the loop's first time constant.
  const double timeConstant =
      std::min(std::ceil(edgeRate / model.loopBandwidth), static_cast<double>(times.size()));
  // The minimum is taken in double before the cast, so a tiny bandwidth cannot overflow it. The
  // clamp needs at least three times. An edge rate of 100 MHz with a 1 MHz bandwidth settles over
  // 100 edges.
  const std::size_t settle =
      std::clamp<std::size_t>(static_cast<std::size_t>(timeConstant), 3, times.size());
  const ClockLine line = fitClockLine(indices.first(settle), times.first(settle));
  std::vector<double> ideal(times.size());
  double phase = line.at(static_cast<double>(indices[0]));
  double period = line.slope;
  for (std::size_t n = 0; n < times.size(); ++n) {
    if (n > 0) {
      // The phase advances by the whole index gap, so the loop coasts at its current period
      // through bits without an edge.
      phase += static_cast<double>(indices[n] - indices[n - 1]) * period;
    }
    // The phase is stored before this edge corrects it, so the TIE is the error the loop sees.
    // With alpha = 0.1, an edge 10 ps late keeps a TIE of 10 ps and moves the phase by 1 ps.
    ideal[n] = phase;
    const double error = times[n] - phase;
    phase += alpha * error;
    // For order 1 beta is zero, so the period stays at the slope of the starting line and only the
    // phase follows the edges.
    period += beta * error;
  }
  return ideal;
}

}  // namespace scopedsp::jitter
