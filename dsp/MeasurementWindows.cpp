// Measurement windows: the weights (the array API's builders for its thirteen windows, cosine
// sums and a Kaiser window for the others) and the figures computed from them.
#include "dsp/MeasurementWindows.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>

#include "dsp/SignalDsp.h"
#include "internal/MathConstants.h"

namespace scopedsp {

namespace {

constexpr double kTwoPi = 2.0 * kPi;
constexpr double kLargestKaiserBeta = 500.0;
// The weights are built through the array API, whose counts are 32-bit; a periodic window
// builds one point more than it keeps.
constexpr std::size_t kLongestWindow = std::numeric_limits<std::int32_t>::max() - 1;

// Cosine-sum coefficients a0, a1, ...: w = a0 - a1 cos(theta) + a2 cos(2 theta) - ...
constexpr double kFlatTop[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
constexpr double kBlackmanHarris7[] = {0.27105140069342, 0.43329793923448, 0.21812299954311,
                                       0.06592544638803, 0.01081174209837, 0.00077658482522,
                                       0.00001388721735};

// Main-lobe half-widths in bins, from the centre to the first null, of the array API's windows
// (in WindowShape order), rounded up to whole bins: the table beside WindowKind.
constexpr double kArrayWindowHalfWidth[] = {2.0, 2.0, 2.0, 1.0, 2.0, 3.0, 20.0,
                                            4.0, 2.0, 4.0, 5.0, 2.0, 1.0};

// w[j] = sum over k of (-1)^k a[k] cos(2 pi k j / denominator). The angle's multiple is reduced
// modulo the denominator in integers first, so every cosine is taken of an angle below 2 pi.
void buildCosineSum(double* w, std::span<const double> a, std::size_t count,
                    std::size_t denominator) {
  for (std::size_t j = 0; j < count; ++j) {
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

void buildKaiser(double* w, double beta, std::size_t count, std::size_t denominator) {
  const double scale = 1.0 / besselI0Series(beta);
  for (std::size_t j = 0; j < count; ++j) {
    const double r = 2.0 * static_cast<double>(j) / static_cast<double>(denominator) - 1.0;
    w[j] = besselI0Series(beta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) * scale;
  }
}

WindowBuilder arrayBuilder(WindowShape shape) {
  static constexpr WindowBuilder kBuilders[] = {
      &SignalDsp::buildCosineWindow,
      &SignalDsp::buildHammingWindow,
      &SignalDsp::buildHannWindow,
      &SignalDsp::buildRectangularWindow,
      &SignalDsp::buildKbdWindow,
      &SignalDsp::buildKbdHannWindow,
      &SignalDsp::buildGaussWindow,
      &SignalDsp::buildBlackmanHarrisWindow,
      &SignalDsp::buildBlackmanWindow,
      &SignalDsp::buildNuttallWindow,
      &SignalDsp::buildBlackmanNuttallWindow,
      &SignalDsp::buildLanczosWindow,
      &SignalDsp::buildRectangularWindow,
  };
  return kBuilders[static_cast<std::size_t>(shape)];
}

bool isArrayWindow(WindowShape shape) {
  return static_cast<std::size_t>(shape) < std::size(kArrayWindowHalfWidth);
}

// Writes `built` weights of the symmetric form (denominator built - 1) into w.
void buildWeights(double* w, const WindowChoice& choice, std::size_t built) {
  if (built == 1 && !isArrayWindow(choice.shape)) {
    w[0] = 1.0;
    return;
  }
  switch (choice.shape) {
    case WindowShape::flatTop:
      buildCosineSum(w, kFlatTop, built, built - 1);
      break;
    case WindowShape::blackmanHarris7:
      buildCosineSum(w, kBlackmanHarris7, built, built - 1);
      break;
    case WindowShape::kaiser:
      buildKaiser(w, choice.kaiserBeta, built, built - 1);
      break;
    default:
      (signalDsp.*arrayBuilder(choice.shape))(w, static_cast<std::int32_t>(built));
      break;
  }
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

Result<MeasurementWindow> MeasurementWindow::create(const WindowChoice& choice,
                                                    std::size_t length) {
  using R = Result<MeasurementWindow>;
  if (length == 0 || length > kLongestWindow) {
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
  buildWeights(window.weights_.get(), choice, built);
  for (std::size_t j = 0; j < length; ++j) {
    const double w = window.weights_[j];
    window.sum_ += w;
    window.sumOfSquares_ += w * w;
  }
  window.mainLobeHalfWidth_ = halfWidth(choice);
  return window;
}

double MeasurementWindow::response(double offset) const noexcept {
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
