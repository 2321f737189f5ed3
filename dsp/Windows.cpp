// Window functions: the twelve weight builders, applyWindow and the I0 approximation behind the
// Kaiser-Bessel-derived windows. The builders whose weights are a formula of the point alone
// write through a range form, which the measurement windows call to build on several threads.
//
// Every weight is computed in a fixed order of operations, so a window is reproducible to the
// last bit: the two-term windows step their angle by one stored s = 2 pi / (N - 1), the
// four-term sums form each angle as (multiple of pi * n) / (N - 1), product first. Denominators
// are N - 1, so a single-point window is written as 1.0 where the formula would give 0 / 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "detail/WindowRanges.h"
#include "dsp/SignalDsp.h"
#include "internal/ArrayMemory.h"
#include "internal/BlockWalk.h"
#include "internal/MathConstants.h"

namespace {

using scopedsp::kPi;

constexpr double kTwoPi = 2.0 * kPi;
// The larger multiples are stored as the doubles nearest to 4 pi and 6 pi.
constexpr double kFourPi = 12.566370614359172;
constexpr double kSixPi = 18.84955592153876;

// Kaiser-Bessel-derived window: pi times alpha = 9.675, formed as that product.
constexpr double kKbdPiAlpha = kPi * 9.675;

// Outer factor of KBDHN: a0 - (1 - a0) cos(theta).
constexpr double kKbdHannA0 = 0.5001;
constexpr double kKbdHannA1 = 1.0 - kKbdHannA0;

// Weight of a single-point window, where the N - 1 denominators vanish.
constexpr double kSinglePointWeight = 1.0;

// Numerator coefficients of the I0 approximation, highest power of z first (Horner order).
constexpr double kBesselNumerator[] = {
    2.10580722890567e-23, 3.80715242345326e-20, 4.794402575483e-17,   4.35125971262668e-14,
    3.0093112711296e-11,  1.60224679395361e-08, 6.54858370096785e-06, 0.00202591084143397,
    0.463076284721,       75.4337328948189,     8307.92541809429,     571661.130563785,
    21641557.2361227,     356644482.244025,     1440482982.27235,
};

// The single-point window of count 1, where the N - 1 denominators leave no formula: writes its
// weight when index 0 lies in [begin, end). Returns true when count <= 1 (nothing more to write).
bool writtenWithoutFormula(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  if (count == 1 && begin == 0 && end > 0) {
    w[0] = kSinglePointWeight;
  }
  return count <= 1;
}

// Applies op to the indices begin .. end - 1 in the elementwise kernels' walk.
template <class Op>
void forEachInRange(std::int32_t begin, std::int32_t end, Op op) {
  scopedsp::forEachElement(end - begin, [=](std::int32_t i) { op(begin + i); });
}

struct FourTermCoefficients {
  double a0;
  double a1;
  double a2;
  double a3;
};

constexpr FourTermCoefficients kBlackmanHarris{0.35875, 0.48829, 0.14128, 0.01168};
constexpr FourTermCoefficients kNuttall{0.355768, 0.487396, 0.144232, 0.012604};
constexpr FourTermCoefficients kBlackmanNuttall{0.3635819, 0.4891755, 0.1365995, 0.0106411};

// w[n] = a0 - a1 cos(n s) with s = 2 pi / (N - 1) formed once.
void twoTermRange(double* w, double a0, double a1, std::int32_t count, std::int32_t begin,
                  std::int32_t end) {
  if (writtenWithoutFormula(w, count, begin, end)) {
    return;
  }
  const double step = kTwoPi / static_cast<double>(count - 1);
  forEachInRange(begin, end,
                 [=](std::int32_t n) { w[n] = a0 - a1 * std::cos(static_cast<double>(n) * step); });
}

// w[n] = a0 - a1 cos(2 pi n / (N - 1)) + a2 cos(4 pi n / (N - 1)) - a3 cos(6 pi n / (N - 1)).
void fourTermRange(double* w, const FourTermCoefficients& c, std::int32_t count, std::int32_t begin,
                   std::int32_t end) {
  if (writtenWithoutFormula(w, count, begin, end)) {
    return;
  }
  const double last = static_cast<double>(count - 1);
  forEachInRange(begin, end, [=](std::int32_t n) {
    const double x = static_cast<double>(n);
    w[n] = c.a0 - c.a1 * std::cos(kTwoPi * x / last) + c.a2 * std::cos(kFourPi * x / last) -
           c.a3 * std::cos(kSixPi * x / last);
  });
}

void rectangularRange(double* w, std::int32_t /*count*/, std::int32_t begin, std::int32_t end) {
  forEachInRange(begin, end, [=](std::int32_t n) { w[n] = 1.0; });
}

void cosineRange(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  twoTermRange(w, 1.0, 1.0, count, begin, end);
}

void hammingRange(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  twoTermRange(w, 0.54, 0.46, count, begin, end);
}

void hannRange(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  twoTermRange(w, 0.5, 0.5, count, begin, end);
}

void gaussRange(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  if (count <= 0) {
    return;
  }
  const double size = static_cast<double>(count);
  const double b = -115.125 / (size * size);
  const double centre = size / 2.0;
  forEachInRange(begin, end, [=](std::int32_t n) {
    const double d = static_cast<double>(n) - centre;
    w[n] = std::exp(b * (d * d));
  });
}

void blackmanHarrisRange(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  fourTermRange(w, kBlackmanHarris, count, begin, end);
}

void blackmanRange(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  if (writtenWithoutFormula(w, count, begin, end)) {
    return;
  }
  const double last = static_cast<double>(count - 1);
  // The third term takes the cosine of cos(2 theta); the ends dip just below zero.
  forEachInRange(begin, end, [=](std::int32_t n) {
    const double x = static_cast<double>(n);
    w[n] = 0.454747 - 0.49755 * std::cos(kTwoPi * x / last) +
           0.07922 * std::cos(std::cos(kFourPi * x / last));
  });
}

void nuttallRange(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  fourTermRange(w, kNuttall, count, begin, end);
}

void blackmanNuttallRange(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  fourTermRange(w, kBlackmanNuttall, count, begin, end);
}

void lanczosRange(double* w, std::int32_t count, std::int32_t begin, std::int32_t end) {
  if (writtenWithoutFormula(w, count, begin, end)) {
    return;
  }
  const double last = static_cast<double>(count - 1);
  forEachInRange(begin, end, [=](std::int32_t n) {
    const double x = (static_cast<double>(n) * 2.0 / last - 1.0) * kPi;
    w[n] = x == 0.0 ? 1.0 : std::sin(x) / x;
  });
}

using RangeBuilder = void (*)(double*, std::int32_t, std::int32_t, std::int32_t);

// Indexed by selector; KBDER and KBDHN have none (their weights come from a running sum).
constexpr RangeBuilder kRangeBuilders[] = {
    &cosineRange,
    &hammingRange,
    &hannRange,
    &rectangularRange,
    nullptr,
    nullptr,
    &gaussRange,
    &blackmanHarrisRange,
    &blackmanRange,
    &nuttallRange,
    &blackmanNuttallRange,
    &lanczosRange,
    &rectangularRange,
};

RangeBuilder rangeBuilder(WindowKind kind) {
  const std::int32_t selector = kind;
  if (selector < COSIN || selector > NOWIN) {
    return nullptr;
  }
  return kRangeBuilders[selector];
}

// The whole window through its range form.
void buildWhole(WindowKind kind, double* w, std::int32_t count) {
  if (count > 0) {
    rangeBuilder(kind)(w, count, 0, count);
  }
}

}  // namespace

namespace scopedsp::window_detail {

bool buildsInRanges(WindowKind kind) {
  return rangeBuilder(kind) != nullptr;
}

bool buildWindowRange(WindowKind kind, double* w, std::int32_t count, std::int32_t begin,
                      std::int32_t end) {
  const RangeBuilder build = rangeBuilder(kind);
  if (build == nullptr) {
    return false;
  }
  build(w, count, begin, end);
  return true;
}

}  // namespace scopedsp::window_detail

WindowBuilder windowBuilder(WindowKind kind) {
  // Indexed by selector; RECTG and NOWIN share the rectangular builder.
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
  const std::int32_t selector = kind;
  if (selector < COSIN || selector > NOWIN) {
    return nullptr;
  }
  return kBuilders[selector];
}

void SignalDsp::applyWindow(double* data, WindowKind kind, std::int32_t count) const {
  const WindowBuilder build = windowBuilder(kind);
  if (build == nullptr || count <= 0) {
    return;
  }
  const scopedsp::ScratchArray<double> weights(count);
  if (!weights) {
    return;
  }
  (this->*build)(weights.get(), count);
  multiplyInPlace(data, weights.get(), count);
}

void SignalDsp::buildCosineWindow(double* w, std::int32_t count) const {
  buildWhole(COSIN, w, count);
}

void SignalDsp::buildHammingWindow(double* w, std::int32_t count) const {
  buildWhole(HAMMG, w, count);
}

void SignalDsp::buildHannWindow(double* w, std::int32_t count) const {
  buildWhole(HANNG, w, count);
}

void SignalDsp::buildRectangularWindow(double* w, std::int32_t count) const {
  fillVector(w, 1.0, count);
}

void SignalDsp::buildKbdWindow(double* w, std::int32_t count) const {
  if (count <= 0) {
    return;
  }
  const std::int32_t half = count / 2;
  const double size = static_cast<double>(count);
  const auto kaiserTerm = [size, this](std::int32_t j) {
    const double u = 4.0 * static_cast<double>(j) / size - 1.0;
    return besselI0(kKbdPiAlpha * std::sqrt(1.0 - u * u));
  };

  // Running sums of the Kaiser window over the first half, stored in place.
  double sum = 0.0;
  scopedsp::forEachElement(half, [&](std::int32_t j) {
    sum = sum + kaiserTerm(j);
    w[j] = sum;
  });
  const double total = sum + kaiserTerm(half);

  scopedsp::forEachElement(half, [=](std::int32_t k) {
    const double weight = std::sqrt(w[k] / total);
    w[k] = weight;
    w[count - 1 - k] = weight;
  });
  if (count % 2 != 0) {
    w[half] = 1.0;  // the centre of an odd count, which neither half covers
  }
}

void SignalDsp::buildKbdHannWindow(double* w, std::int32_t count) const {
  buildKbdWindow(w, count);
  if (count <= 1) {
    return;  // a single point keeps its weight of 1.0: the factor would be 0 / 0
  }
  const double step = kTwoPi / static_cast<double>(count - 1);
  scopedsp::forEachElement(count, [=](std::int32_t n) {
    w[n] = w[n] * (kKbdHannA0 - kKbdHannA1 * std::cos(static_cast<double>(n) * step));
  });
}

void SignalDsp::buildGaussWindow(double* w, std::int32_t count) const {
  buildWhole(GAUSS, w, count);
}

void SignalDsp::buildBlackmanHarrisWindow(double* w, std::int32_t count) const {
  buildWhole(BKHAR, w, count);
}

void SignalDsp::buildBlackmanWindow(double* w, std::int32_t count) const {
  buildWhole(BKMAN, w, count);
}

void SignalDsp::buildNuttallWindow(double* w, std::int32_t count) const {
  buildWhole(NUTTL, w, count);
}

void SignalDsp::buildBlackmanNuttallWindow(double* w, std::int32_t count) const {
  buildWhole(BKNUT, w, count);
}

void SignalDsp::buildLanczosWindow(double* w, std::int32_t count) const {
  buildWhole(LANCZ, w, count);
}

double SignalDsp::besselI0(double x) const {
  if (std::fabs(x) < 1e-18) {
    return 1.0;
  }
  const double z = x * x;
  double numerator = kBesselNumerator[0];
  for (std::size_t i = 1; i < std::size(kBesselNumerator); ++i) {
    numerator = numerator * z + kBesselNumerator[i];
  }
  const double denominator = ((z - 3076.46912682801) * z + 3476263.32405882) * z - 1440482982.27235;
  return -numerator / denominator;
}
