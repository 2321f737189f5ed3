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

#include "detail/HarmonicProjection.h"
#include "detail/ToneRecurrence.h"
#include "internal/ArrayMemory.h"
#include "internal/MathConstants.h"

namespace scopedsp {

namespace {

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

// Sums over tau = j - (n - 1) / 2, j = 0 ... n - 1, of cos(a tau), tau sin(a tau) and tau^2
// cos(a tau).
struct KernelSums {
  long double d = 0.0L;
  long double s1 = 0.0L;
  long double c2 = 0.0L;
};

KernelSums directSums(long double a, std::size_t n) {
  KernelSums k;
  const long double middle = 0.5L * static_cast<long double>(n - 1);
  for (std::size_t j = 0; j < n; ++j) {
    const long double tau = static_cast<long double>(j) - middle;
    k.d += std::cos(a * tau);
    k.s1 += tau * std::sin(a * tau);
    k.c2 += tau * tau * std::cos(a * tau);
  }
  return k;
}

// Closed forms from the Dirichlet kernel D(a) = sin(n a / 2) / sin(a / 2): the tau sums are
// -D'(a) and -D''(a). An angle a full turn m away gives the same sums, times (-1)^m when n is
// even (tau is then a half-integer).
KernelSums kernelSums(long double a, std::size_t n) {
  const long double nn = static_cast<long double>(n);
  const long double turns = std::nearbyint(a / kTwoPi);
  const long double b = a - kTwoPi * turns;
  const bool flip = n % 2 == 0 && std::fmod(std::fabs(turns), 2.0L) == 1.0L;
  KernelSums k;
  const long double x = 0.5L * b;
  const long double u = nn * x;
  if (b == 0.0L) {
    k.d = nn;
    k.c2 = nn * (nn * nn - 1.0L) / 12.0L;
  } else if (std::fabs(u) < 0.5L) {
    k = directSums(b, n);  // closed forms cancel badly this near a full turn
  } else {
    const long double sx = std::sin(x);
    const long double cx = std::cos(x);
    const long double su = std::sin(u);
    const long double cu = std::cos(u);
    k.d = su / sx;
    const long double dd = (nn * cu * sx - su * cx) / (sx * sx);  // dD/dx, x = a / 2
    k.s1 = -0.5L * dd;
    k.c2 = -0.25L * ((1.0L - nn * nn) * k.d - 2.0L * (cx / sx) * dd);
  }
  if (flip) {
    k.d = -k.d;
    k.s1 = -k.s1;
    k.c2 = -k.c2;
  }
  return k;
}

// Unknowns: 0 the offset, 1 + 2i and 2 + 2i the cosine and sine of order i, and with the
// frequency the last one, its step. The normal matrix is dense, size * size, row-major.
class NormalEquations {
public:
  NormalEquations(long double* matrix, std::size_t size) : a_(matrix), size_(size) {}
  long double& at(std::size_t r, std::size_t c) { return a_[r * size_ + c]; }

  // Solves a x = rhs by Cholesky after scaling by the diagonal; false when the matrix is not
  // positive definite to the precision kept (columns the record cannot tell apart).
  bool solve(long double* rhs) {
    long double scale[2 * kHighestHarmonicOrder + 2];
    for (std::size_t i = 0; i < size_; ++i) {
      if (!(at(i, i) > 0.0L)) {
        return false;
      }
      scale[i] = 1.0L / std::sqrt(at(i, i));
    }
    for (std::size_t r = 0; r < size_; ++r) {
      for (std::size_t c = 0; c < size_; ++c) {
        at(r, c) *= scale[r] * scale[c];
      }
      rhs[r] *= scale[r];
    }
    for (std::size_t c = 0; c < size_; ++c) {
      long double pivot = at(c, c);
      for (std::size_t k = 0; k < c; ++k) {
        pivot -= at(c, k) * at(c, k);
      }
      if (!(pivot > 1e-15L)) {
        return false;
      }
      at(c, c) = std::sqrt(pivot);
      if (c + 1 == size_) {
        // The last unknown's entry of the inverse: 1 / L^2 of the scaled system, unscaled.
        lastInverse_ = scale[c] * scale[c] / pivot;
      }
      for (std::size_t r = c + 1; r < size_; ++r) {
        long double v = at(r, c);
        for (std::size_t k = 0; k < c; ++k) {
          v -= at(r, k) * at(c, k);
        }
        at(r, c) = v / at(c, c);
      }
    }
    for (std::size_t r = 0; r < size_; ++r) {  // forward: L y = rhs
      for (std::size_t k = 0; k < r; ++k) {
        rhs[r] -= at(r, k) * rhs[k];
      }
      rhs[r] /= at(r, r);
    }
    for (std::size_t r = size_; r-- > 0;) {  // back: L^T x = y
      for (std::size_t k = r + 1; k < size_; ++k) {
        rhs[r] -= at(k, r) * rhs[k];
      }
      rhs[r] /= at(r, r);
    }
    for (std::size_t i = 0; i < size_; ++i) {
      rhs[i] *= scale[i];
      if (!(std::fabs(rhs[i]) <= static_cast<long double>(std::numeric_limits<double>::max()))) {
        return false;
      }
    }
    return true;
  }

  // The last unknown's diagonal entry of the inverse of the matrix last solved: its variance
  // per unit of residual variance.
  long double lastInverse() const { return lastInverse_; }

private:
  long double* a_;
  std::size_t size_;
  long double lastInverse_ = 0.0L;
};

// The kernel sums at p w for p = 0 ... 2 * highest order.
struct KernelTable {
  KernelSums at[2 * kHighestHarmonicOrder + 1];
  long double d(int p) const { return at[std::abs(p)].d; }
  long double s1(int p) const { return p < 0 ? -at[-p].s1 : at[p].s1; }
  long double c2(int p) const { return at[std::abs(p)].c2; }
};

void fillKernels(KernelTable& table, long double w, int highestOrder, std::size_t n) {
  for (int p = 0; p <= 2 * highestOrder; ++p) {
    table.at[p] = kernelSums(w * p, n);
  }
}

// The normal equations of the terms (and, with theta, of the frequency step about the
// amplitudes theta holds) and their right-hand side.
void assemble(const Model& model, const KernelTable& k, const Projections& p,
              const long double* theta, NormalEquations& eq, long double* rhs, std::size_t n) {
  const auto m = static_cast<std::size_t>(model.count);
  eq.at(0, 0) = static_cast<long double>(n);
  rhs[0] = p.sum;
  for (std::size_t i = 0; i < m; ++i) {
    const int oi = model.orders[i];
    eq.at(0, 1 + 2 * i) = eq.at(1 + 2 * i, 0) = k.d(oi);
    eq.at(0, 2 + 2 * i) = eq.at(2 + 2 * i, 0) = 0.0L;
    rhs[1 + 2 * i] = p.c[i];
    rhs[2 + 2 * i] = p.s[i];
    for (std::size_t j = 0; j < m; ++j) {
      const int oj = model.orders[j];
      eq.at(1 + 2 * i, 1 + 2 * j) = 0.5L * (k.d(oi - oj) + k.d(oi + oj));
      eq.at(2 + 2 * i, 2 + 2 * j) = 0.5L * (k.d(oi - oj) - k.d(oi + oj));
      eq.at(1 + 2 * i, 2 + 2 * j) = eq.at(2 + 2 * j, 1 + 2 * i) = 0.0L;
    }
  }
  if (theta == nullptr) {
    return;
  }
  // The frequency's column: sum over k of k tau (-a_k sin(k w tau) + b_k cos(k w tau)).
  const std::size_t f = 1 + 2 * m;
  long double dc = 0.0L;
  long double ff = 0.0L;
  long double rf = 0.0L;
  for (std::size_t i = 0; i < m; ++i) {
    const int oi = model.orders[i];
    const long double ai = theta[1 + 2 * i];
    const long double bi = theta[2 + 2 * i];
    dc += -oi * ai * k.s1(oi);
    rf += oi * (-ai * p.ts[i] + bi * p.tc[i]);
    long double cosRow = 0.0L;
    long double sinRow = 0.0L;
    for (std::size_t j = 0; j < m; ++j) {
      const int oj = model.orders[j];
      const long double aj = theta[1 + 2 * j];
      const long double bj = theta[2 + 2 * j];
      cosRow += -oj * aj * 0.5L * (k.s1(oj + oi) + k.s1(oj - oi));
      sinRow += oj * bj * 0.5L * (k.s1(oi + oj) + k.s1(oi - oj));
      ff += static_cast<long double>(oi) * oj *
            (ai * aj * 0.5L * (k.c2(oi - oj) - k.c2(oi + oj)) +
             bi * bj * 0.5L * (k.c2(oi - oj) + k.c2(oi + oj)));
    }
    eq.at(1 + 2 * i, f) = eq.at(f, 1 + 2 * i) = cosRow;
    eq.at(2 + 2 * i, f) = eq.at(f, 2 + 2 * i) = sinRow;
  }
  eq.at(0, f) = eq.at(f, 0) = dc;
  eq.at(f, f) = ff;
  rhs[f] = rf;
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

const char* refusal(std::span<const double> x, double interval, double start,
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
  const double bins = start * interval * static_cast<double>(x.size());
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
  fit.frequency = static_cast<double>(w / (kTwoPi * interval));
  fit.offset = static_cast<double>(theta[0]);
  fit.termCount = highest;
  fit.fittedTerms = model.count;
  const double bins = static_cast<double>(w) * static_cast<double>(n) / static_cast<double>(kTwoPi);
  const double binWidth = 1.0 / (static_cast<double>(n) * interval);
  for (int k = 1; k <= highest; ++k) {
    HarmonicTerm& term = fit.terms[static_cast<std::size_t>(k - 1)];
    term.order = k;
    term.frequency = foldedBins(bins, k, n) * binWidth;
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
  using R = Result<HarmonicFit>;
  if (const char* why = refusal(record, sampleInterval, startFrequency, options)) {
    return R::failure(why);
  }
  const std::size_t n = record.size();
  const long double binAngle = kTwoPi / static_cast<long double>(n);
  long double w = kTwoPi * startFrequency * sampleInterval;
  const std::size_t most = 2 * static_cast<std::size_t>(options.highestHarmonic) + 2;
  ScratchArray<long double> memory(static_cast<std::int64_t>(most * most));
  if (!memory) {
    return R::failure("out of memory for the harmonic fit");
  }
  // A start far from the tone can lead the full model to a subharmonic (whose harmonics fit the
  // tone as well): when the first step is large, the fundamental alone is refined first.
  bool alone = false;
  Projections p;
  KernelTable kernels;
  long double theta[2 * kHighestHarmonicOrder + 2];
  long double next[2 * kHighestHarmonicOrder + 2];
  for (int pass = 1; pass <= options.mostPasses; ++pass) {
    const Model model =
        chooseOrders(static_cast<double>(w / binAngle), alone ? 1 : options.highestHarmonic, n);
    const std::size_t size = 2 * static_cast<std::size_t>(model.count) + 2;
    NormalEquations linear(memory.get(), size - 1);
    NormalEquations stepped(memory.get(), size);
    project(record, w, model, p);
    fillKernels(kernels, w, model.orders[model.count - 1], n);
    assemble(model, kernels, p, nullptr, linear, theta, n);
    if (!linear.solve(theta)) {
      return R::failure("no single fit: the record cannot tell the terms apart (no tone)");
    }
    // What the terms leave (the normal equations' residual sum of squares), for the frequency's
    // standard error.
    long double explained = theta[0] * p.sum;
    for (std::size_t i = 0; i < static_cast<std::size_t>(model.count); ++i) {
      explained += theta[1 + 2 * i] * p.c[i] + theta[2 + 2 * i] * p.s[i];
    }
    const long double variance =
        std::fmax(0.0L, p.squares - explained) / static_cast<long double>(n - (size - 1));
    // A fundamental at the rounding level of the record is none (a constant record).
    if (!(std::hypot(theta[1], theta[2]) >
          1e-12L * std::sqrt(p.squares / static_cast<long double>(n)))) {
      return R::failure("no tone: the record holds no fundamental above its rounding");
    }
    assemble(model, kernels, p, theta, stepped, next, n);
    if (!stepped.solve(next)) {
      return R::failure("no single fit: the record cannot tell the terms apart (no tone)");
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
    const long double settled = std::fmax(kSettledBins * binAngle,
                                          0.01L * std::sqrt(variance * stepped.lastInverse()));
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
