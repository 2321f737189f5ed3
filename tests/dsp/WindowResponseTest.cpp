// MeasurementWindow::response against the sum over the window's own weights, taken here in long
// double, for every shape, both symmetries, short and long windows and offsets from a tone up
// to beyond the widest main lobe.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "dsp/MeasurementWindows.h"

namespace {

using scopedsp::MeasurementWindow;
using scopedsp::WindowChoice;
using scopedsp::WindowShape;
using scopedsp::WindowSymmetry;

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr long double kTwoPiLong = 6.283185307179586476925286766559005768L;

// Every shape, with the number of cosine terms of those that are sums of cosines of
// 2 pi m j / N (0 for the others).
const struct {
  WindowShape shape;
  int cosineTerms;
} kShapes[] = {
    {WindowShape::cosine, 2},
    {WindowShape::hamming, 2},
    {WindowShape::hann, 2},
    {WindowShape::rectangular, 1},
    {WindowShape::kbd, 0},
    {WindowShape::kbdHann, 0},
    {WindowShape::gauss, 0},
    {WindowShape::blackmanHarris4, 4},
    {WindowShape::blackmanVariant, 0},
    {WindowShape::nuttall, 4},
    {WindowShape::blackmanNuttall, 4},
    {WindowShape::lanczos, 0},
    {WindowShape::none, 1},
    {WindowShape::flatTop, 5},
    {WindowShape::kaiser, 0},
    {WindowShape::blackmanHarris7, 7},
};

// exp(-2 pi i offset j / n) for j < n, the angle's turns reduced modulo n first.
std::vector<std::complex<long double>> phases(std::size_t n, double offset) {
  std::vector<std::complex<long double>> p(n);
  const auto length = static_cast<long double>(n);
  for (std::size_t j = 0; j < n; ++j) {
    const long double turns = std::fmod(static_cast<long double>(offset) * j, length);
    p[j] = std::polar(1.0L, -kTwoPiLong * turns / length);
  }
  return p;
}

struct DirectSum {
  long double response;   // |sum w e| / sum w
  long double condition;  // sum |w| / |sum w e|: how far rounding may move the sum, relatively
};

DirectSum directSum(std::span<const double> w,
                    const std::vector<std::complex<long double>>& phase) {
  std::complex<long double> sum = 0.0L;
  long double weights = 0.0L;
  long double magnitudes = 0.0L;
  for (std::size_t j = 0; j < w.size(); ++j) {
    sum += static_cast<long double>(w[j]) * phase[j];
    weights += w[j];
    magnitudes += std::fabs(static_cast<long double>(w[j]));
  }
  return {std::abs(sum) / weights, magnitudes / std::abs(sum)};
}

TEST(WindowResponse, AgreesWithTheSumOverTheWeights) {
  const std::size_t lengths[] = {3, 4, 5, 6, 7, 8, 255, 1000, 4096, 100000, 100001};
  const double offsets[] = {0.0, 1e-12, 1e-6, 0.25, 0.5, 1.0, 1.5, 2.37, 3.5, 5.25, 7.75};
  for (std::size_t n : lengths) {
    std::vector<MeasurementWindow> windows;
    std::vector<int> terms;
    for (const auto& s : kShapes) {
      for (WindowSymmetry symmetry : {WindowSymmetry::symmetric, WindowSymmetry::periodic}) {
        auto w = MeasurementWindow::create(WindowChoice{s.shape, symmetry, 9.0}, n);
        ASSERT_TRUE(w.ok()) << w.reason();
        // The cosine sums, and only they, take the closed form.
        EXPECT_EQ(w->hasClosedFormResponse(), s.cosineTerms > 0)
            << static_cast<int>(s.shape) << " n " << n;
        windows.push_back(std::move(*w));
        terms.push_back(s.cosineTerms);
      }
    }
    for (double offset : offsets) {
      const std::vector<std::complex<long double>> phase = phases(n, offset);
      for (std::size_t i = 0; i < windows.size(); ++i) {
        const MeasurementWindow& w = windows[i];
        const DirectSum direct = directSum(w.weights(), phase);
        // A few roundings of the largest term per cosine term for the closed form, a few per
        // sqrt(n) for the sum over the weights; relative to the sum, times its condition.
        const double roundings =
            terms[i] > 0 ? 4.0 * terms[i] : 4.0 * std::sqrt(static_cast<double>(n));
        const double tolerance =
            roundings * kEpsilon * static_cast<double>(direct.condition * direct.response);
        const double got = w.response(offset);
        EXPECT_NEAR(got, static_cast<double>(direct.response), tolerance)
            << "shape " << static_cast<int>(w.choice().shape) << ", "
            << (w.choice().symmetry == WindowSymmetry::periodic ? "periodic" : "symmetric")
            << ", n " << n << ", offset " << offset;
        // Real weights: the response is even in the offset.
        EXPECT_EQ(w.response(-offset), got) << static_cast<int>(w.choice().shape) << " n " << n;
      }
    }
  }
}

TEST(WindowResponse, IsOneAtTheToneAndNilOnOtherBinsOfPeriodicCosineSums) {
  for (const auto& s : kShapes) {
    for (std::size_t n : {3, 8, 1000, 1000001}) {
      const auto w = MeasurementWindow::create({s.shape, WindowSymmetry::periodic, 9.0}, n);
      ASSERT_TRUE(w.ok()) << w.reason();
      EXPECT_EQ(w->response(0.0), 1.0) << static_cast<int>(s.shape) << " n " << n;
      if (s.cosineTerms == 0) {
        continue;
      }
      // K cosine terms over the period n leave a tone on a bin in 2K - 1 bins; the closed form
      // has the exact zeros of its kernels at every other whole bin.
      const int last = static_cast<int>(n) - s.cosineTerms;  // bins n - K + 1 ... alias -(K-1)
      for (int k = s.cosineTerms; k < s.cosineTerms + 12 && k <= last; ++k) {
        EXPECT_EQ(w->response(k), 0.0) << static_cast<int>(s.shape) << " n " << n << " bin " << k;
      }
    }
  }
}

TEST(WindowResponse, NotANumberForAnOffsetThatIsNone) {
  const double infinity = std::numeric_limits<double>::infinity();
  for (WindowShape shape : {WindowShape::hann, WindowShape::blackmanHarris7, WindowShape::kaiser}) {
    const auto w = MeasurementWindow::create({shape, WindowSymmetry::periodic, 6.0}, 64);
    ASSERT_TRUE(w.ok()) << w.reason();
    for (double offset : {std::numeric_limits<double>::quiet_NaN(), infinity, -infinity}) {
      EXPECT_TRUE(std::isnan(w->response(offset))) << static_cast<int>(shape) << " " << offset;
    }
  }
}

}  // namespace
