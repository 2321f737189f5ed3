// Sine fits: normal equations of the linear model in long double, solved by elimination with
// partial pivoting; the four-parameter fit linearises in the frequency about its last estimate.
#include "measure/SineFit.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "dsp/Spectra.h"
#include "internal/MathConstants.h"

namespace scopedsp {

namespace {

constexpr int kMostSteps = 50;
constexpr double kSettledBins = 1e-12;  // frequency change that ends the iteration, in bins
constexpr std::size_t kShortestSpectrum = 16;

bool positiveFinite(double x) {
  return x > 0.0 && x <= std::numeric_limits<double>::max();
}

// Solves the k x k system a x = b in place (b becomes x); false when it is singular.
template <int K>
bool solve(long double (&a)[K][K], long double (&b)[K]) {
  // The diagonal before elimination: each column's own scale in the normal equations.
  long double scale[K];
  for (int i = 0; i < K; ++i) {
    scale[i] = std::fabs(a[i][i]);
  }
  for (int col = 0; col < K; ++col) {
    int pivot = col;
    for (int r = col + 1; r < K; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
        pivot = r;
      }
    }
    // A pivot this far below the diagonal's scale means the columns are dependent; so does one
    // this far below the column's scale before elimination (what is left of a column once the
    // earlier ones are taken out of it, as a cosine of a small fraction of a cycle is all but
    // the offset's column).
    if (!(std::fabs(a[pivot][col]) > 1e-14L * std::fabs(a[col][col] + a[pivot][pivot])) ||
        !(std::fabs(a[pivot][col]) > 1e-14L * scale[col]) || a[pivot][col] == 0.0L) {
      return false;
    }
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (int r = 0; r < K; ++r) {
      if (r == col) {
        continue;
      }
      const long double factor = a[r][col] / a[col][col];
      for (int c = col; c < K; ++c) {
        a[r][c] -= factor * a[col][c];
      }
      b[r] -= factor * b[col];
    }
  }
  for (int r = 0; r < K; ++r) {
    b[r] /= a[r][r];
  }
  return true;
}

// The model's columns at sample j: cos, sin, 1 and, for the four-parameter fit, the derivative
// with respect to the angular frequency. Time runs from the record's middle, which keeps the
// normal equations well conditioned.
struct Model {
  std::span<const double> record;
  double interval;
  double omega;  // rad/s
  double middle() const { return 0.5 * static_cast<double>(record.size() - 1); }
  double time(std::size_t j) const { return (static_cast<double>(j) - middle()) * interval; }
};

// Least squares for K = 3 (a cos + b sin + c) or K = 4 (plus d * t * (-a0 sin + b0 cos), with
// a0, b0 the previous estimate). Gives a, b, c (, d) in x; false when singular.
template <int K>
bool leastSquares(const Model& model, double a0, double b0, long double (&x)[K]) {
  long double normal[K][K] = {};
  for (int i = 0; i < K; ++i) {
    x[i] = 0.0L;
  }
  for (std::size_t j = 0; j < model.record.size(); ++j) {
    const double t = model.time(j);
    const double c = std::cos(model.omega * t);
    const double s = std::sin(model.omega * t);
    long double column[4] = {c, s, 1.0L, t * (-a0 * s + b0 * c)};
    for (int r = 0; r < K; ++r) {
      x[r] += column[r] * model.record[j];
      for (int q = r; q < K; ++q) {
        normal[r][q] += column[r] * column[q];
      }
    }
  }
  // The normal matrix is symmetric: the lower triangle is the upper one, the same sums.
  for (int r = 1; r < K; ++r) {
    for (int q = 0; q < r; ++q) {
      normal[r][q] = normal[q][r];
    }
  }
  if (!solve(normal, x)) {
    return false;
  }
  // A solution beyond the doubles is no fit either (the system was all but singular).
  for (int i = 0; i < K; ++i) {
    if (!(std::fabs(x[i]) <= static_cast<long double>(std::numeric_limits<double>::max()))) {
      return false;
    }
  }
  return true;
}

SineFit describe(const Model& model, double a, double b, double offset, int iterations) {
  SineFit fit;
  fit.frequency = model.omega / (2.0 * kPi);
  fit.amplitude = std::hypot(a, b);
  fit.offset = offset;
  // a cos(w t) + b sin(w t) = A cos(w t - atan2(b, a)), with t measured from the middle.
  double toMiddle = model.omega * model.middle() * model.interval;
  if (!std::isfinite(toMiddle)) {
    // omega times the middle's index overflows for a sample interval near the smallest doubles.
    toMiddle = model.omega * (model.middle() * model.interval);
  }
  fit.phase = std::remainder(-std::atan2(b, a) - toMiddle, 2.0 * kPi);
  long double squares = 0.0L;
  for (std::size_t j = 0; j < model.record.size(); ++j) {
    const double t = model.time(j);
    const double r =
        model.record[j] - (a * std::cos(model.omega * t) + b * std::sin(model.omega * t) + offset);
    squares += static_cast<long double>(r) * r;
  }
  fit.residualRms =
      static_cast<double>(std::sqrt(squares / static_cast<long double>(model.record.size())));
  fit.sinadDb =
      10.0 * std::log10(fit.amplitude * fit.amplitude / 2.0 / (fit.residualRms * fit.residualRms));
  fit.enob = (fit.sinadDb - 1.76) / 6.02;
  fit.iterations = iterations;
  return fit;
}

// The checks both fits share; empty when the arguments are usable.
const char* refusal(std::span<const double> record, double sampleInterval, double frequency,
                    std::size_t shortest) {
  if (record.size() < shortest) {
    return "record too short for the fit";
  }
  if (!positiveFinite(sampleInterval)) {
    return "the sample interval must be positive and finite";
  }
  if (!(frequency > 0.0 && frequency < 0.5 / sampleInterval)) {
    return "the frequency must lie strictly between 0 and half the sample rate";
  }
  for (const double x : record) {
    if (!std::isfinite(x)) {
      return "the record holds a sample that is not finite";
    }
  }
  return nullptr;
}

}  // namespace

Result<SineFit> fitSineAtFrequency(std::span<const double> record, double sampleInterval,
                                   double frequency) {
  if (const char* why = refusal(record, sampleInterval, frequency, 3)) {
    return Result<SineFit>::failure(why);
  }
  const Model model{record, sampleInterval, 2.0 * kPi * frequency};
  long double x[3];
  if (!leastSquares(model, 0.0, 0.0, x)) {
    return Result<SineFit>::failure("no single fit: the record cannot tell cosine from sine");
  }
  return describe(model, static_cast<double>(x[0]), static_cast<double>(x[1]),
                  static_cast<double>(x[2]), 0);
}

Result<SineFit> fitSine(std::span<const double> record, double sampleInterval,
                        double initialFrequency) {
  using R = Result<SineFit>;
  if (const char* why = refusal(record, sampleInterval, initialFrequency, 4)) {
    return R::failure(why);
  }
  Model model{record, sampleInterval, 2.0 * kPi * initialFrequency};
  long double start[3];
  if (!leastSquares(model, 0.0, 0.0, start)) {
    return R::failure("no single fit: the record cannot tell cosine from sine");
  }
  double a = static_cast<double>(start[0]);
  double b = static_cast<double>(start[1]);
  const double settled =
      kSettledBins * 2.0 * kPi / (static_cast<double>(record.size()) * sampleInterval);
  for (int step = 1; step <= kMostSteps; ++step) {
    long double x[4];
    if (!leastSquares(model, a, b, x)) {
      return R::failure("no single fit: the four-parameter steps became singular");
    }
    a = static_cast<double>(x[0]);
    b = static_cast<double>(x[1]);
    const auto change = static_cast<double>(x[3]);
    model.omega += change;
    if (!(model.omega > 0.0 && model.omega < kPi / sampleInterval)) {
      return R::failure("the fitted frequency left 0 ... half the sample rate");
    }
    if (std::fabs(change) <= settled) {
      // The last step's amplitudes belong to the frequency before it; fit them again.
      long double final[3];
      if (!leastSquares(model, 0.0, 0.0, final)) {
        return R::failure("no single fit at the fitted frequency");
      }
      return describe(model, static_cast<double>(final[0]), static_cast<double>(final[1]),
                      static_cast<double>(final[2]), step);
    }
  }
  return R::failure("the four-parameter fit did not settle in 50 steps");
}

Result<SineFit> fitSine(std::span<const double> record, double sampleInterval) {
  using R = Result<SineFit>;
  if (record.size() < kShortestSpectrum) {
    return R::failure("record too short for the spectral estimate: needs 16 samples");
  }
  if (!positiveFinite(sampleInterval)) {
    return R::failure("the sample interval must be positive and finite");
  }
  Result<SpectrumPlan> plan = SpectrumPlan::create(record.size());
  if (!plan) {
    return R::failure(plan.reason());
  }
  // The DC lobe of the Hann window spans two bins: the tone is sought above them.
  SpectralPeak peak[4];
  Result<std::size_t> found = plan->peaks(record, sampleInterval, 0.0, peak);
  if (!found) {
    return R::failure(found.reason());
  }
  for (std::size_t i = 0; i < *found; ++i) {
    if (peak[i].bin >= 2.0) {
      return fitSine(record, sampleInterval, peak[i].frequency);
    }
  }
  return R::failure("no tone above DC in the record's spectrum");
}

}  // namespace scopedsp
