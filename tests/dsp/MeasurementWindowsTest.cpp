#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/MeasurementWindows.h"
#include "dsp/SignalDsp.h"

namespace {

using scopedsp::MeasurementWindow;
using scopedsp::WindowChoice;
using scopedsp::WindowShape;
using scopedsp::WindowSymmetry;

constexpr WindowSymmetry kSymmetric = WindowSymmetry::symmetric;
constexpr WindowSymmetry kPeriodic = WindowSymmetry::periodic;

MeasurementWindow makeWindow(const WindowChoice& choice, std::size_t length) {
  auto window = MeasurementWindow::create(choice, length);
  EXPECT_TRUE(window.ok()) << window.reason();
  return std::move(*window);
}

// Highest response beyond the main lobe, in dB, sampled every 1/16 bin out to `span` bins.
double highestSidelobe(const MeasurementWindow& w, double span) {
  double highest = 0.0;
  for (double f = w.mainLobeHalfWidth(); f <= span; f += 1.0 / 16.0) {
    highest = std::fmax(highest, w.response(f));
  }
  return 20.0 * std::log10(highest);
}

TEST(MeasurementWindows, NoiseBandwidthsAreTheKnownOnes) {
  const struct {
    const char* name;
    WindowChoice choice;
    std::size_t length;
    double bins;
    double tolerance;
  } cases[] = {
      {"rectangular", {WindowShape::rectangular, kPeriodic}, 1000, 1.00, 1e-12},
      {"Hann", {WindowShape::hann, kPeriodic}, 1000, 1.50, 1e-12},
      {"Hamming, symmetric", {WindowShape::hamming, kSymmetric}, 1000, 1.3638, 0.00005},
      {"flat top", {WindowShape::flatTop, kPeriodic}, 1000, 3.77, 0.005},
      {"Blackman-Harris 4", {WindowShape::blackmanHarris4, kPeriodic}, 1000, 2.00, 0.005},
      {"Kaiser beta 0 (rectangular)", {WindowShape::kaiser, kPeriodic, 0.0}, 1000, 1.00, 1e-12},
  };
  for (const auto& c : cases) {
    const MeasurementWindow w = makeWindow(c.choice, c.length);
    EXPECT_NEAR(w.noiseBandwidth(), c.bins, c.tolerance) << c.name;
    // The same figure from its definition: white-noise power passed over coherent power.
    double sum = 0.0;
    double squares = 0.0;
    for (double x : w.weights()) {
      sum += x;
      squares += x * x;
    }
    EXPECT_NEAR(w.coherentGain(), sum / static_cast<double>(c.length), 1e-12) << c.name;
    EXPECT_NEAR(w.noiseBandwidth(), static_cast<double>(c.length) * squares / (sum * sum), 1e-9)
        << c.name;
  }
}

TEST(MeasurementWindows, ArrayShapesGiveTheArrayApiWeights) {
  const struct {
    WindowShape shape;
    WindowKind kind;
  } cases[] = {
      {WindowShape::cosine, COSIN},
      {WindowShape::hamming, HAMMG},
      {WindowShape::hann, HANNG},
      {WindowShape::rectangular, RECTG},
      {WindowShape::kbd, KBDER},
      {WindowShape::kbdHann, KBDHN},
      {WindowShape::gauss, GAUSS},
      {WindowShape::blackmanHarris4, BKHAR},
      {WindowShape::blackmanVariant, BKMAN},
      {WindowShape::nuttall, NUTTL},
      {WindowShape::blackmanNuttall, BKNUT},
      {WindowShape::lanczos, LANCZ},
      {WindowShape::none, NOWIN},
  };
  for (std::int32_t length : {1, 2, 7, 256}) {
    for (const auto& c : cases) {
      std::vector<double> ones(length, 1.0);
      signalDsp.applyWindow(ones.data(), c.kind, length);
      const MeasurementWindow symmetric = makeWindow({c.shape, kSymmetric}, length);
      const MeasurementWindow periodic = makeWindow({c.shape, kPeriodic}, length);
      std::vector<double> longer(length + 1, 1.0);
      signalDsp.applyWindow(longer.data(), c.kind, length + 1);
      for (std::int32_t j = 0; j < length; ++j) {
        EXPECT_EQ(symmetric.weights()[j], ones[j]) << static_cast<int>(c.kind) << " " << j;
        // A periodic window of n points is the symmetric one of n + 1 without its last point.
        if (length > 1) {
          EXPECT_EQ(periodic.weights()[j], longer[j]) << static_cast<int>(c.kind) << " " << j;
        }
      }
    }
  }
}

TEST(MeasurementWindows, SymmetricWindowsAreSymmetricAndPeriodicOnesHaveNullsOnBins) {
  const WindowChoice shapes[] = {
      {WindowShape::hann},
      {WindowShape::blackmanHarris4},
      {WindowShape::flatTop},
      {WindowShape::blackmanHarris7},
      {WindowShape::kaiser, kPeriodic, 9.0},
  };
  for (const WindowChoice& shape : shapes) {
    const MeasurementWindow symmetric =
        makeWindow({shape.shape, kSymmetric, shape.kaiserBeta}, 255);
    for (std::size_t j = 0; j < 255; ++j) {
      EXPECT_NEAR(symmetric.weights()[j], symmetric.weights()[254 - j], 1e-14);
    }
    if (shape.shape == WindowShape::kaiser) {
      continue;  // not a cosine sum: no exact nulls
    }
    // A cosine sum of K terms over a periodic denominator leaves a tone on a bin in 2K - 1
    // bins: the response is nil at every whole bin from the half-width on.
    const MeasurementWindow periodic = makeWindow(shape, 256);
    for (int k = static_cast<int>(periodic.mainLobeHalfWidth()); k < 40; ++k) {
      EXPECT_LT(periodic.response(k), 1e-12) << static_cast<int>(shape.shape) << " bin " << k;
    }
  }
}

TEST(MeasurementWindows, SidelobesAndFlatness) {
  // The 7-term Blackman-Harris window is the one for off-bin 16-bit tones: below -120 dB.
  EXPECT_LT(highestSidelobe(makeWindow({WindowShape::blackmanHarris7}, 512), 60.0), -120.0);
  EXPECT_NEAR(highestSidelobe(makeWindow({WindowShape::blackmanHarris4}, 512), 60.0), -92.0, 0.5);
  // Kaiser: beta 0 is rectangular, and a larger beta buys lower sidelobes.
  EXPECT_NEAR(highestSidelobe(makeWindow({WindowShape::kaiser, kPeriodic, 0.0}, 512), 60.0), -13.26,
              0.05);
  double previous = 0.0;
  for (double beta : {2.0, 6.0, 10.0, 14.0}) {
    const double sidelobe =
        highestSidelobe(makeWindow({WindowShape::kaiser, kPeriodic, beta}, 512), 60.0);
    EXPECT_LT(sidelobe, previous - 10.0) << beta;
    previous = sidelobe;
  }
  // The flat top reads a tone's amplitude within 0.02 dB wherever it falls between two bins.
  const MeasurementWindow flat = makeWindow({WindowShape::flatTop}, 1024);
  for (double offset = 0.0; offset <= 0.5; offset += 0.01) {
    EXPECT_LT(std::fabs(20.0 * std::log10(flat.response(offset))), 0.02) << offset;
  }
  // Scalloping half a bin from a tone: 2 / pi for the rectangular window, 8 / (3 pi) for Hann.
  EXPECT_NEAR(makeWindow({WindowShape::rectangular}, 4096).response(0.5), 0.63662, 1e-4);
  EXPECT_NEAR(makeWindow({WindowShape::hann}, 4096).response(0.5), 0.84883, 1e-4);
}

// Offsets within a hair of the tone, down to the smallest subnormal, give the response at the
// tone itself (1) for every shape and both symmetries, not an infinity or a NaN from a kernel
// whose e / n underflows.
TEST(MeasurementWindows, ResponseAtTinyOffsetsIsOne) {
  const double tiny[] = {std::numeric_limits<double>::denorm_min(), 1e-310, 1e-300, 1e-150, 1e-12};
  for (int shape = 0; shape < 16; ++shape) {
    for (const WindowSymmetry symmetry : {WindowSymmetry::periodic, WindowSymmetry::symmetric}) {
      const auto window =
          MeasurementWindow::create({static_cast<WindowShape>(shape), symmetry, 6.0}, 600);
      ASSERT_TRUE(window.ok()) << shape;
      for (const double offset : tiny) {
        for (const double signedOffset : {offset, -offset}) {
          EXPECT_NEAR(window->response(signedOffset), 1.0, 1e-12)
              << "shape " << shape << ", offset " << signedOffset;
        }
      }
    }
  }
}

TEST(MeasurementWindows, RefusesWhatItCannotBuild) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    WindowChoice choice;
    std::size_t length;
  } cases[] = {
      {{WindowShape::hann}, 0},
      {{WindowShape::hann}, std::size_t{1} << 31},
      {{WindowShape::kaiser, kPeriodic, -1.0}, 16},
      {{WindowShape::kaiser, kPeriodic, 501.0}, 16},
      {{WindowShape::kaiser, kPeriodic, nan}, 16},
      {{static_cast<WindowShape>(99)}, 16},
  };
  for (const auto& c : cases) {
    const auto window = MeasurementWindow::create(c.choice, c.length);
    EXPECT_FALSE(window.ok()) << c.length;
    EXPECT_FALSE(window.reason().empty());
  }
  // A single point is 1.0 whatever the shape.
  for (WindowShape shape : {WindowShape::hann, WindowShape::flatTop, WindowShape::kaiser}) {
    const MeasurementWindow one = makeWindow({shape, kPeriodic, 5.0}, 1);
    EXPECT_EQ(one.weights()[0], 1.0);
    EXPECT_EQ(one.noiseBandwidth(), 1.0);
  }
}

}  // namespace
