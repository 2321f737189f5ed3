// Measurement windows: the weights (the array API's builders for its thirteen windows, cosine
// sums and a Kaiser window for the others), the figures computed from them, and the response
// between bins, in closed form for the cosine sums and summed over the weights for the rest.
#include "dsp/MeasurementWindows.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>

#include "detail/RangeThreads.h"
#include "detail/WindowRanges.h"
#include "dsp/SignalDsp.h"
#include "internal/MathConstants.h"

namespace scopedsp {

namespace {

constexpr double kTwoPi = 2.0 * kPi;
constexpr double kLargestKaiserBeta = 500.0;
// The weights are built through the array API, whose counts are 32-bit; a periodic window
// builds one point more than it keeps.
static_assert(MeasurementWindow::kMostPoints == std::numeric_limits<std::int32_t>::max() - 1);

// Cosine-sum coefficients a0, a1, ...: w = a0 - a1 cos(theta) + a2 cos(2 theta) - ...
constexpr double kFlatTop[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
constexpr double kBlackmanHarris7[] = {0.27105140069342, 0.43329793923448, 0.21812299954311,
                                       0.06592544638803, 0.01081174209837, 0.00077658482522,
                                       0.00001388721735};

// The same form, a0 - a1 cos(theta) + ..., of the array API's cosine-sum windows, as its
// builders compute them (the 4-term ones from their coefficient tables, the 2-term ones as
// a0 - a1 cos(theta)). KBDHN is left out: it multiplies the KBD window by a 2-term sum.
constexpr double kRectangular[] = {1.0};
constexpr double kCosine[] = {1.0, 1.0};
constexpr double kHamming[] = {0.54, 0.46};
constexpr double kHann[] = {0.5, 0.5};
constexpr double kBlackmanHarris4[] = {0.35875, 0.48829, 0.14128, 0.01168};
constexpr double kNuttall[] = {0.355768, 0.487396, 0.144232, 0.012604};
constexpr double kBlackmanNuttall[] = {0.3635819, 0.4891755, 0.1365995, 0.0106411};

// Main-lobe half-widths in bins, from the centre to the first null, of the array API's windows
// (in WindowShape order), rounded up to whole bins: the table beside WindowKind.
constexpr double kArrayWindowHalfWidth[] = {2.0, 2.0, 2.0, 1.0, 2.0, 3.0, 20.0,
                                            4.0, 2.0, 4.0, 5.0, 2.0, 1.0};

// w[j] = sum over k of (-1)^k a[k] cos(2 pi k j / denominator) for j in [begin, end). The angle's
// multiple is reduced modulo the denominator in integers first, so every cosine is taken of an
// angle below 2 pi.
void buildCosineSum(double* w, std::span<const double> a, std::size_t denominator,
                    std::size_t begin, std::size_t end) {
  for (std::size_t j = begin; j < end; ++j) {
    double sum = 0.0;
    double sign = 1.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      const std::size_t turn = (k * j) % denominator;
      sum += sign * a[k] *
             std::cos(kTwoPi * static_cast<double>(turn) / static_cast<double>(denominator));
      sign = -sign;
    }
    w[j] = sum;
  }
}

// I0 by its power series sum ((x/2)^2)^k / (k!)^2, to the last term that still counts.
double besselI0Series(double x) {
  const double quarterSquare = x * x / 4.0;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; term > sum * 1e-17; ++k) {
    term *= quarterSquare / (static_cast<double>(k) * static_cast<double>(k));
    sum += term;
  }
  return sum;
}

// The Kaiser weights w[begin .. end - 1], scale being 1 / I0(beta).
void buildKaiser(double* w, double beta, double scale, std::size_t denominator, std::size_t begin,
                 std::size_t end) {
  for (std::size_t j = begin; j < end; ++j) {
    const double r = 2.0 * static_cast<double>(j) / static_cast<double>(denominator) - 1.0;
    w[j] = besselI0Series(beta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) * scale;
  }
}

WindowBuilder arrayBuilder(WindowShape shape) {
  return windowBuilder(static_cast<WindowKind>(shape));
}

bool isArrayWindow(WindowShape shape) {
  return static_cast<std::size_t>(shape) < std::size(kArrayWindowHalfWidth);
}

// Writes `built` weights of the symmetric form (denominator built - 1) into w, the per-point
// shapes in ranges on `threads`, KBD and KBDHN (a running sum) on the calling thread.
void buildWeights(double* w, const WindowChoice& choice, std::size_t built, PlanThreads threads) {
  if (built == 1 && !isArrayWindow(choice.shape)) {
    w[0] = 1.0;
    return;
  }
  switch (choice.shape) {
    case WindowShape::flatTop:
      detail::runInRanges(built, threads, [w, built](std::size_t begin, std::size_t end) {
        buildCosineSum(w, kFlatTop, built - 1, begin, end);
      });
      break;
    case WindowShape::blackmanHarris7:
      detail::runInRanges(built, threads, [w, built](std::size_t begin, std::size_t end) {
        buildCosineSum(w, kBlackmanHarris7, built - 1, begin, end);
      });
      break;
    case WindowShape::kaiser: {
      const double beta = choice.kaiserBeta;
      const double scale = 1.0 / besselI0Series(beta);
      detail::runInRanges(built, threads, [=](std::size_t begin, std::size_t end) {
        buildKaiser(w, beta, scale, built - 1, begin, end);
      });
      break;
    }
    default: {
      const auto kind = static_cast<WindowKind>(choice.shape);
      const auto count = static_cast<std::int32_t>(built);
      if (!window_detail::buildsInRanges(kind)) {
        (signalDsp.*arrayBuilder(choice.shape))(w, count);
        break;
      }
      detail::runInRanges(built, threads, [=](std::size_t begin, std::size_t end) {
        window_detail::buildWindowRange(kind, w, count, static_cast<std::int32_t>(begin),
                                        static_cast<std::int32_t>(end));
      });
      break;
    }
  }
}

// The cosine-sum coefficients of a shape, in the form above; empty for a shape that is not a
// sum of cosines of 2 pi m j / N.
std::span<const double> cosineTerms(WindowShape shape) {
  switch (shape) {
    case WindowShape::rectangular:
    case WindowShape::none:
      return kRectangular;
    case WindowShape::cosine:
      return kCosine;
    case WindowShape::hamming:
      return kHamming;
    case WindowShape::hann:
      return kHann;
    case WindowShape::blackmanHarris4:
      return kBlackmanHarris4;
    case WindowShape::nuttall:
      return kNuttall;
    case WindowShape::blackmanNuttall:
      return kBlackmanNuttall;
    case WindowShape::flatTop:
      return kFlatTop;
    case WindowShape::blackmanHarris7:
      return kBlackmanHarris7;
    default:
      return {};
  }
}

// sin(pi x) and cos(pi x), with x first reduced exactly to r = x - k in -1/2 ... 1/2 (k whole)
// before pi multiplies it: the sine is exactly zero at whole x, and the result carries only the
// rounding of pi r, relative to r, however large x is.
struct SineCosine {
  double sine;
  double cosine;
};

SineCosine sinCosPi(double x) {
  // remainder() is exact: r = x - 2k in -1 ... 1; a half-turn more or less flips both signs.
  double r = std::remainder(x, 2.0);
  double sign = 1.0;
  if (r > 0.5) {
    r -= 1.0;
    sign = -1.0;
  } else if (r < -0.5) {
    r += 1.0;
    sign = -1.0;
  }
  return {sign * std::sin(kPi * r), sign * std::cos(kPi * r)};
}

// The Dirichlet kernel sum_{j<n} exp(-2 pi i d j / n) without its phase exp(-i pi d (n-1) / n):
// sin(pi d) / sin(pi d / n), real. d is split first into k n + e with k whole and |e| <= n / 2
// (exactly: e = d - k n is a difference of nearby doubles), and the kernel taken as
// (-1)^(k (n-1)) sin(pi e) / sin(pi e / n): numerator and denominator then round the same small
// e, where d / n rounded next to a whole number would lose most of it. n (-1)^(k (n-1)) at (and
// within 1e-9 of) e = 0.
double dirichlet(double d, double n, bool evenLength) {
  const double k = std::nearbyint(d / n);
  const double e = d - k * n;
  const bool flipped = evenLength && std::fmod(std::fabs(k), 2.0) == 1.0;
  const double sign = flipped ? -1.0 : 1.0;
  // Within 1e-9 of a whole multiple the kernel is n to double precision (its relative change
  // is below (pi e)^2 / 6); below that e / n may also underflow to 0 and give 0 / 0 or x / 0.
  if (std::fabs(e) < 1e-9) {
    return sign * n;
  }
  return sign * sinCosPi(e).sine / std::sin(kPi * (e / n));
}

double halfWidth(const WindowChoice& choice) {
  switch (choice.shape) {
    case WindowShape::flatTop:
      return 5.0;
    case WindowShape::blackmanHarris7:
      return 7.0;
    case WindowShape::kaiser: {
      // The first null of the Kaiser transform lies at sqrt(1 + (beta / pi)^2) bins.
      const double ratio = choice.kaiserBeta / kPi;
      return std::ceil(std::sqrt(1.0 + ratio * ratio));
    }
    default:
      return kArrayWindowHalfWidth[static_cast<std::size_t>(choice.shape)];
  }
}

}  // namespace

Result<MeasurementWindow> MeasurementWindow::create(const WindowChoice& choice, std::size_t length,
                                                    PlanThreads threads) {
  using R = Result<MeasurementWindow>;
  if (length == 0 || length > kMostPoints) {
    return R::failure("window length must be 1 ... 2^31 - 2 points");
  }
  if (choice.shape == WindowShape::kaiser &&
      !(choice.kaiserBeta >= 0.0 && choice.kaiserBeta <= kLargestKaiserBeta)) {
    return R::failure("Kaiser beta must lie in 0 ... 500");
  }
  if (!isArrayWindow(choice.shape) && choice.shape != WindowShape::flatTop &&
      choice.shape != WindowShape::kaiser && choice.shape != WindowShape::blackmanHarris7) {
    return R::failure("unknown window shape");
  }
  const bool periodic = choice.symmetry == WindowSymmetry::periodic && length > 1;
  const std::size_t built = periodic ? length + 1 : length;
  MeasurementWindow window;
  window.choice_ = choice;
  window.weights_.reset(new (std::nothrow) double[built]);
  if (!window.weights_) {
    return R::failure("out of memory for the window weights");
  }
  window.size_ = length;
  buildWeights(window.weights_.get(), choice, built, threads);
  for (std::size_t j = 0; j < length; ++j) {
    const double w = window.weights_[j];
    window.sum_ += w;
    window.sumOfSquares_ += w * w;
  }
  window.mainLobeHalfWidth_ = halfWidth(choice);

  // The cosine sum's kernels: the m-th term is c_m cos(2 pi m j / N) = c_m / 2 (e^{i a j} +
  // e^{-i a j}) with a = 2 pi m / N, whose transforms are the kernel shifted by +-m n / N bins,
  // each with the phase exp(+-i pi m (n - 1) / N) once the common phase is taken out.
  const std::span<const double> terms = cosineTerms(choice.shape);
  if (length >= 3 && !terms.empty()) {
    const std::size_t period = built - 1;  // N: n - 1 symmetric, n periodic
    double sign = 1.0;
    for (std::size_t m = 0; m < terms.size(); ++m) {
      // The phase's angle in half turns, (m (n - 1) mod 2N) / N, reduced in integers.
      const std::size_t turns = (m * (length - 1)) % (2 * period);
      const SineCosine phase = sinCosPi(static_cast<double>(turns) / static_cast<double>(period));
      const double half = 0.5 * sign * terms[m];
      window.termRe_[m] = half * phase.cosine;
      window.termIm_[m] = half * phase.sine;
      // m n / N = m + m (n - N) / N: the whole bins exactly, the rest (symmetric only) small.
      window.termShift_[m] = static_cast<double>(m) + static_cast<double>(m * (length - period)) /
                                                          static_cast<double>(period);
      sign = -sign;
    }
    window.cosineTermCount_ = terms.size();
    const double scale = window.cosineSumMagnitude(0.0);
    if (scale > 0.0) {
      window.closedFormScale_ = scale;
    } else {
      window.cosineTermCount_ = 0;
    }
  }
  return window;
}

double MeasurementWindow::cosineSumMagnitude(double offset) const noexcept {
  const double f = std::fabs(offset);
  const auto n = static_cast<double>(size_);
  const bool evenLength = size_ % 2 == 0;
  double re = 0.0;
  double im = 0.0;
  for (std::size_t m = 0; m < cosineTermCount_; ++m) {
    const double below = dirichlet(f - termShift_[m], n, evenLength);
    const double above = dirichlet(f + termShift_[m], n, evenLength);
    re += termRe_[m] * (below + above);
    im += termIm_[m] * (below - above);
  }
  return std::hypot(re, im);
}

double MeasurementWindow::response(double offset) const noexcept {
  if (cosineTermCount_ > 0) {
    return cosineSumMagnitude(offset) / closedFormScale_;
  }
  // The phase advances by theta per sample; it is taken afresh every block of 64 samples and
  // rotated in between, which keeps the rounding of the rotation from accumulating.
  constexpr std::size_t kBlock = 64;
  const double theta = -kTwoPi * offset / static_cast<double>(size_);
  const double stepRe = std::cos(theta);
  const double stepIm = std::sin(theta);
  double re = 0.0;
  double im = 0.0;
  for (std::size_t start = 0; start < size_; start += kBlock) {
    const double angle = theta * static_cast<double>(start);
    double pRe = std::cos(angle);
    double pIm = std::sin(angle);
    const std::size_t end = start + kBlock < size_ ? start + kBlock : size_;
    for (std::size_t j = start; j < end; ++j) {
      re += weights_[j] * pRe;
      im += weights_[j] * pIm;
      const double nextRe = pRe * stepRe - pIm * stepIm;
      pIm = pRe * stepIm + pIm * stepRe;
      pRe = nextRe;
    }
  }
  return std::hypot(re, im) / sum_;
}

}  // namespace scopedsp
