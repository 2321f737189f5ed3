// The numerical pieces the jitter and eye analyses share: the normal distribution's tail and its
// inverse, the least-squares clock line, the bit index of data crossings, the clock recovery
// loop and the dual-Dirac tail fit. Internal to the measurement library.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "dsp/Result.h"
#include "measure/Jitter.h"

namespace scopedsp::jitter {

// The standard normal CDF, Phi(z) = erfc(-z / sqrt 2) / 2.
double normalCdf(double z) noexcept;
// Phi^-1(p) for p in (0, 1), to a few ulps (rational start refined by two Newton steps); NaN
// outside.
double inverseNormalCdf(double p) noexcept;

// The line time = intercept + slope * index through the points, least squares, with the index
// and the time taken about their means so that edges late in a long record keep their
// resolution: ideal(k) = meanTime + slope * (k - meanIndex).
struct ClockLine {
  double meanIndex = 0.0;
  double meanTime = 0.0;
  double slope = 0.0;  // seconds per index
  double at(double index) const noexcept { return meanTime + slope * (index - meanIndex); }
};
// Needs at least two distinct indices (the caller guarantees it).
ClockLine fitClockLine(std::span<const long long> indices, std::span<const double> times) noexcept;

// The bit index of each crossing (sorted times, at least 2): 0 for the first, then the previous
// index plus round((t - t_prev) / ui), at least 1.
std::vector<long long> bitIndices(std::span<const double> times, double ui);

// The unit interval estimated from sorted crossing times (at least 3): the median of the
// intervals within 1.5 times the shortest, refined twice as sum(intervals) / sum(bits) with the
// bits of each interval rounded against the last estimate. Fails when the crossings are not
// distinct.
Result<double> estimateUnitInterval(std::span<const double> times);

// The ideal time of each edge by the clock recovery loop of `model` (Kind::pll), started locked
// on the least-squares line through the edges of its first time constant (the first
// edgeRate / bandwidth edges, at least 3), so that neither a steady clock nor a wandering one
// shows a lock-in transient: prediction p_n = p_{n-1} + (k_n - k_{n-1}) * P_{n-1}, error e_n = t_n
// - p_n, then p_n += alpha e_n and P_n = P_{n-1} + beta e_n, with alpha = 2 zeta wn T, beta = (wn
// T)^2 (second order) or alpha = w3dB T, beta = 0 (first order), T the mean edge spacing and wn
// from the -3 dB corner of the jitter transfer. Returns the predictions p_n (before each update).
// Fails for an order other than 1 or 2, a damping or bandwidth that is not positive and finite,
// a bandwidth above a tenth of the edge rate, or gains outside the per-edge loop's region of
// stability (0 < alpha < 2, 0 <= beta < 4 - 2 alpha: a damping far above 1).
Result<std::vector<double>> recoverClock(std::span<const long long> indices,
                                         std::span<const double> times, const ClockModel& model);

// The dual-Dirac fit of a TIE sample (any order) at `ber`: see DualDirac in measure/Jitter.h.
// Fails when the sample holds fewer than minimumEdges values ("1000 edges needed for the tail
// fit, 420 found") or a tail does not fit a Gaussian (no positive sigma).
Result<DualDirac> fitDualDirac(std::span<const double> tie, double ber, double tailFraction,
                               std::size_t minimumEdges);

// BER at sampling phase x (UI, 0 .. 1) between crossings at 0 and 1 of jitter `fit`:
// rhoRight * Q((x ui - muRight) / sigmaRight) + rhoLeft * Q((ui + muLeft - x ui) / sigmaLeft),
// Q the normal tail 1 - Phi.
double bathtubBer(const DualDirac& fit, double ui, double x) noexcept;

// The period figures of a clock's sorted edge times: periods t_{i+stride} - t_i (stride 2 when
// both polarities are used), period jitter, cycle-to-cycle differences P_{i+stride} - P_i and
// the n-period error of each N of nPeriods, into analysis.
void periodFigures(std::span<const double> times, std::size_t stride,
                   std::span<const std::size_t> nPeriods, JitterAnalysis& analysis);

// Mean positive width - mean negative width over every edge (sorted by time), or why not.
Result<double> dutyCycleDistortion(std::span<const Edge> edges);

// The jitter spectrum of a TIE sequence at clock (bit) indices, interpolated linearly onto
// every index between the first and the last, `period` seconds apart.
Result<JitterSpectrum> tieSpectrum(std::span<const long long> indices, std::span<const double> tie,
                                   double period);

}  // namespace scopedsp::jitter
