// The multi-harmonic fit. Time runs from the record's middle (tau = j - (n - 1) / 2), which
// makes every sum of an odd function of tau vanish; the normal equations are then built from
// three kernel sums of tau (sum cos(a tau), sum tau sin(a tau), sum tau^2 cos(a tau)) in closed
// form, and one pass over the record per Gauss-Newton step gives the projections of the record
// on the terms (by angle-addition rotors, detail/ToneRecurrence.h).
#include "measure/HarmonicFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "detail/HarmonicEquations.h"
#include "detail/HarmonicProjection.h"
#include "detail/ToneRecurrence.h"
#include "internal/ArrayMemory.h"
#include "internal/MathConstants.h"

namespace scopedsp {

namespace {

using detail::assembleTerms;
using detail::Cholesky;
using detail::fillKernels;
using detail::FrequencyColumn;
using detail::frequencyColumn;
using detail::KernelTable;
using detail::kReseedSamples;
using detail::Model;
using detail::project;
using detail::Projections;
using detail::Rotor;

constexpr long double kTwoPi = 6.283185307179586476925286766559L;
constexpr std::size_t kShortest = 16;
constexpr double kSettledBins = 1e-6;
constexpr double kLargestStepBins = 0.25;
// A step this small (in bins) shows the start close enough for the full model.
constexpr double kCloseBins = 0.05;
constexpr double kSeparationBins = 0.5;

bool positiveFinite(double x) {
  return x > 0.0 && x <= std::numeric_limits<double>::max();
}

// Where order k of a fundamental at `bins` lands in 0 ... n/2, in bins.
double foldedBins(double bins, int order, std::size_t n) {
  const double nn = static_cast<double>(n);
  const double wrapped = std::fmod(bins * order, nn);
  return wrapped > nn / 2.0 ? nn - wrapped : wrapped;
}

Model chooseOrders(double bins, int highest, std::size_t n) {
  Model model;
  const double top = static_cast<double>(n) / 2.0;
  for (int k = 1; k <= highest; ++k) {
    const double at = foldedBins(bins, k, n);
    bool apart = at >= kSeparationBins && at <= top - kSeparationBins;
    for (int i = 0; i < model.count && apart; ++i) {
      apart = std::fabs(at - foldedBins(bins, model.orders[i], n)) >= kSeparationBins;
    }
    if (apart) {
      model.orders[model.count++] = k;
    }
  }
  return model;
}

const char* refusal(std::span<const double> x, double interval, double bins,
                    const HarmonicFitOptions& options) {
  if (options.highestHarmonic < 1 || options.highestHarmonic > kHighestHarmonicOrder ||
      options.mostPasses < 1) {
    return "the highest harmonic must lie in 1 ... 50 and the passes be at least 1";
  }
  if (x.size() < kShortest ||
      x.size() < 4 * (2 * static_cast<std::size_t>(options.highestHarmonic) + 2)) {
    return "record too short for the harmonic fit: it needs four samples per unknown";
  }
  if (!positiveFinite(interval)) {
    return "the sample interval must be positive and finite";
  }
  if (!(bins >= kSeparationBins && bins <= static_cast<double>(x.size()) / 2.0 - kSeparationBins)) {
    return "the start frequency must lie half a bin inside 0 ... fs/2";
  }
  for (const double v : x) {
    if (!std::isfinite(v)) {
      return "the record holds a sample that is not finite";
    }
  }
  return nullptr;
}

HarmonicFit describe(const Model& model, const long double* theta, long double w, double interval,
                     int highest, std::size_t n) {
  HarmonicFit fit;
  fit.radiansPerSample = static_cast<double>(w);
  fit.offset = static_cast<double>(theta[0]);
  fit.termCount = highest;
  fit.fittedTerms = model.count;
  const double bins = static_cast<double>(w) * static_cast<double>(n) / static_cast<double>(kTwoPi);
  const double binWidth = 1.0 / (static_cast<double>(n) * interval);
  fit.bins = bins;
  fit.frequency = bins * binWidth;
  for (int k = 1; k <= highest; ++k) {
    HarmonicTerm& term = fit.terms[static_cast<std::size_t>(k - 1)];
    term.order = k;
    term.bins = foldedBins(bins, k, n);
    term.frequency = term.bins > 0.0 ? term.bins * binWidth : 0.0;  // on DC: 0 Hz
  }
  const long double middle = 0.5L * static_cast<long double>(n - 1);
  for (std::size_t i = 0; i < static_cast<std::size_t>(model.count); ++i) {
    HarmonicTerm& term = fit.terms[static_cast<std::size_t>(model.orders[i] - 1)];
    const long double a = theta[1 + 2 * i];
    const long double b = theta[2 + 2 * i];
    term.fitted = true;
    term.amplitude = static_cast<double>(std::hypot(a, b));
    // a cos(k w tau) + b sin(k w tau) = A cos(k w j - k w middle - atan2(b, a)).
    term.phase = detail::reducedAngle(-std::atan2(b, a) - w * model.orders[i] * middle);
    term.phase = std::remainder(term.phase, 2.0 * kPi);
  }
  return fit;
}

}  // namespace

Result<HarmonicFit> fitHarmonics(std::span<const double> record, double sampleInterval,
                                 double startFrequency, const HarmonicFitOptions& options) {
  return fitHarmonicsFromBins(record, sampleInterval,
                              startFrequency * sampleInterval * static_cast<double>(record.size()),
                              options);
}

Result<HarmonicFit> fitHarmonicsFromBins(std::span<const double> record, double sampleInterval,
                                         double startBins, const HarmonicFitOptions& options) {
  using R = Result<HarmonicFit>;
  if (const char* why = refusal(record, sampleInterval, startBins, options)) {
    return R::failure(why);
  }
  const std::size_t n = record.size();
  const long double binAngle = kTwoPi / static_cast<long double>(n);
  long double w = binAngle * startBins;
  const auto most = static_cast<std::size_t>(options.highestHarmonic) + 1;
  ScratchArray<long double> memory(static_cast<std::int64_t>(2 * most * most));
  if (!memory) {
    return R::failure("out of memory for the harmonic fit");
  }
  // A start far from the tone can lead the full model to a subharmonic (whose harmonics fit the
  // tone as well): when the first step is large, the fundamental alone is refined first.
  bool alone = false;
  Projections p;
  KernelTable kernels;
  FrequencyColumn g;
  long double next[2 * kHighestHarmonicOrder + 2];
  for (int pass = 1; pass <= options.mostPasses; ++pass) {
    const Model model =
        chooseOrders(static_cast<double>(w / binAngle), alone ? 1 : options.highestHarmonic, n);
    if (model.count == 0) {  // the fundamental itself within half a bin of DC or fs/2
      return R::failure("the fitted frequency left half a bin inside 0 ... fs/2");
    }
    const auto m = static_cast<std::size_t>(model.count);
    const std::size_t size = 2 * m + 2;
    Cholesky cosBlock(memory.get(), m + 1);
    Cholesky sinBlock(memory.get() + most * most, m);
    project(record, w, model, p);
    fillKernels(kernels, w, model.orders[model.count - 1], n);
    long double cosTheta[kHighestHarmonicOrder + 1];
    long double sinTheta[kHighestHarmonicOrder];
    assembleTerms(model, kernels, p, cosBlock, cosTheta, sinBlock, sinTheta, n);
    if (!cosBlock.factor() || !sinBlock.factor()) {
      return R::failure("no single fit: the record cannot tell the terms apart (no tone)");
    }
    cosBlock.solve(cosTheta);
    sinBlock.solve(sinTheta);
    long double theta[2 * kHighestHarmonicOrder + 2];
    theta[0] = cosTheta[0];
    for (std::size_t i = 0; i < m; ++i) {
      theta[1 + 2 * i] = cosTheta[1 + i];
      theta[2 + 2 * i] = sinTheta[i];
    }
    // What the terms leave (the normal equations' residual sum of squares), for the frequency's
    // standard error.
    long double explained = theta[0] * p.sum;
    for (std::size_t i = 0; i < m; ++i) {
      explained += theta[1 + 2 * i] * p.c[i] + theta[2 + 2 * i] * p.s[i];
    }
    const long double variance =
        std::fmax(0.0L, p.squares - explained) / static_cast<long double>(n - (size - 1));
    // A fundamental at the rounding level of the record is none (a constant record).
    if (!(std::hypot(theta[1], theta[2]) >
          1e-12L * std::sqrt(p.squares / static_cast<long double>(n)))) {
      return R::failure("no tone: the record holds no fundamental above its rounding");
    }
    // The frequency's step by block elimination: with v = G^-1 g, the step is (g . x - g .
    // theta) / (g . g - g . v) and the amplitudes move by -v times it.
    frequencyColumn(model, kernels, p, theta, g);
    long double cosV[kHighestHarmonicOrder + 1];
    long double sinV[kHighestHarmonicOrder];
    std::copy(g.cos, g.cos + m + 1, cosV);
    std::copy(g.sin, g.sin + m, sinV);
    cosBlock.solve(cosV);
    sinBlock.solve(sinV);
    long double explainedByTerms = 0.0L;
    long double schur = g.self;
    for (std::size_t i = 0; i <= m; ++i) {
      explainedByTerms += g.cos[i] * cosTheta[i];
      schur -= g.cos[i] * cosV[i];
    }
    for (std::size_t i = 0; i < m; ++i) {
      explainedByTerms += g.sin[i] * sinTheta[i];
      schur -= g.sin[i] * sinV[i];
    }
    if (!(schur > 1e-15L * g.self)) {
      return R::failure("no single fit: the record cannot tell the terms apart (no tone)");
    }
    const long double delta = (g.record - explainedByTerms) / schur;
    next[0] = cosTheta[0] - cosV[0] * delta;
    for (std::size_t i = 0; i < m; ++i) {
      next[1 + 2 * i] = cosTheta[1 + i] - cosV[1 + i] * delta;
      next[2 + 2 * i] = sinTheta[i] - sinV[i] * delta;
    }
    next[size - 1] = delta;
    for (std::size_t i = 0; i < size; ++i) {
      if (!(std::fabs(next[i]) <= static_cast<long double>(std::numeric_limits<double>::max()))) {
        return R::failure("no single fit: the record cannot tell the terms apart (no tone)");
      }
    }
    const long double step =
        std::clamp(next[size - 1], -kLargestStepBins * binAngle, kLargestStepBins * binAngle);
    if (pass == 1 && !alone && std::fabs(step) > kCloseBins * binAngle) {
      alone = true;  // this pass's step is not taken
      continue;
    }
    w += step;
    if (!(w >= kSeparationBins * binAngle && w <= 0.5L * kTwoPi - kSeparationBins * binAngle)) {
      return R::failure("the fitted frequency left 0 ... fs/2");
    }
    if (alone) {
      alone = std::fabs(step) > kCloseBins * binAngle;
      continue;
    }
    // Settled: a step below 1e-6 bin, or below a hundredth of the frequency's standard error
    // (steps the noise decides no longer change what the record can tell).
    const long double settled =
        std::fmax(kSettledBins * binAngle, 0.01L * std::sqrt(variance / schur));
    if (std::fabs(step) <= settled || pass == options.mostPasses) {
      if (std::fabs(step) > 1e-3L * binAngle) {
        return R::failure("the harmonic fit did not settle");
      }
      HarmonicFit fit = describe(model, next, w, sampleInterval, options.highestHarmonic, n);
      fit.passes = pass;
      return fit;
    }
  }
  return R::failure("the harmonic fit did not settle");
}

Result<FitResiduals> fitResiduals(std::span<const double> record, double sampleInterval,
                                  const HarmonicFit& fit, std::span<double> residual) {
  using R = Result<FitResiduals>;
  if (residual.size() != record.size() || record.empty() || !positiveFinite(sampleInterval)) {
    return R::failure("the residual must be as long as the record");
  }
  const std::size_t n = record.size();
  Rotor rotor[kHighestHarmonicOrder];
  double amplitude[kHighestHarmonicOrder];
  int orders[kHighestHarmonicOrder];
  std::size_t m = 0;
  for (int k = 0; k < fit.termCount; ++k) {
    if (fit.terms[static_cast<std::size_t>(k)].fitted) {
      orders[m++] = k;
    }
  }
  long double all = 0.0L;
  long double fundamental = 0.0L;
  for (std::size_t start = 0; start < n; start += kReseedSamples) {
    const std::size_t end = std::min(n, start + kReseedSamples);
    for (std::size_t i = 0; i < m; ++i) {
      const HarmonicTerm& term = fit.terms[static_cast<std::size_t>(orders[i])];
      rotor[i] = Rotor(static_cast<long double>(fit.radiansPerSample) * term.order,
                       static_cast<long double>(start), term.phase);
      amplitude[i] = term.amplitude;
    }
    double blockAll = 0.0;
    double blockFundamental = 0.0;
    for (std::size_t j = start; j < end; ++j) {
      const double first = m > 0 && orders[0] == 0 ? amplitude[0] * rotor[0].cos() : 0.0;
      double model = 0.0;
      for (std::size_t i = 0; i < m; ++i) {
        model += amplitude[i] * rotor[i].cos();
        rotor[i].advance();
      }
      const double r = record[j] - fit.offset - model;
      const double r1 = record[j] - fit.offset - first;
      residual[j] = r;
      blockAll += r * r;
      blockFundamental += r1 * r1;
    }
    all += blockAll;
    fundamental += blockFundamental;
  }
  const auto count = static_cast<long double>(n);
  return FitResiduals{static_cast<double>(all / count), static_cast<double>(fundamental / count)};
}

}  // namespace scopedsp
