// Plans built on several threads are the plans built on one, bit for bit: every window shape,
// symmetric and periodic, at lengths that split into ranges and lengths that do not; the FFT
// plans' transforms; the spectrum and Welch plans' spectra.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "detail/UnitRoots.h"
#include "dsp/FftPlan.h"
#include "dsp/MeasurementWindows.h"
#include "dsp/PlanThreads.h"
#include "dsp/SignalDsp.h"
#include "dsp/Spectra.h"

namespace {

using scopedsp::MeasurementWindow;
using scopedsp::PlanThreads;
using scopedsp::WindowChoice;
using scopedsp::WindowShape;
using scopedsp::WindowSymmetry;

// The one-thread plan these are compared with is built apart; 3 adds a split that is not a power
// of two.
constexpr unsigned kThreadCounts[] = {2, 3, 8};

// Bits of a double, so that -0.0 and +0.0 (and NaNs) count as different.
std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// Integers compare equal exactly when the patterns do, so a NaN matches itself and whole vectors
// can go into one assertion.
std::vector<std::uint64_t> bitsOf(std::span<const double> values) {
  std::vector<std::uint64_t> out;
  out.reserve(values.size());
  for (const double x : values) {
    out.push_back(bits(x));
  }
  return out;
}

// Lays the parts out as re, im, re, im, hence twice the size. A vector argument gives the compiler
// no T to deduce, so callers have to name it explicitly.
template <class T>
std::vector<std::uint64_t> bitsOf(std::span<const std::complex<T>> values) {
  std::vector<std::uint64_t> out;
  out.reserve(2 * values.size());
  for (const auto& z : values) {
    out.push_back(bits(z.real()));
    out.push_back(bits(z.imag()));
  }
  return out;
}

// Every figure a window gives, as bits.
std::vector<std::uint64_t> figures(const MeasurementWindow& w) {
  // 0.37 and 2.5 both fall between bins, where a response is not forced to an exact null. The flag
  // joins as 0 or 1, so that one vector holds all figures and one comparison covers them.
  return {bits(w.sum()),
          bits(w.sumOfSquares()),
          bits(w.coherentGain()),
          bits(w.noiseBandwidth()),
          bits(w.mainLobeHalfWidth()),
          bits(w.response(0.37)),
          bits(w.response(2.5)),
          w.hasClosedFormResponse() ? 1U : 0U};
}

MeasurementWindow makeWindow(const WindowChoice& choice, std::size_t length, PlanThreads threads) {
  auto window = MeasurementWindow::create(choice, length, threads);
  EXPECT_TRUE(window.ok()) << window.reason();
  return std::move(*window);
}

// The array API's window of `count` points, as its builder writes it.
std::vector<double> arrayWindow(WindowShape shape, std::int32_t count) {
  // windowBuilder yields a pointer to a member function, which is why the call below goes through
  // signalDsp. The cast needs both enumerations to number a window alike; callers ask isArrayShape
  // first or pass a shape from that group.
  std::vector<double> w(static_cast<std::size_t>(count));
  (signalDsp.*windowBuilder(static_cast<WindowKind>(shape)))(w.data(), count);
  return w;
}

// The first thirteen also have an array-API builder to compare with. flatTop, kaiser and
// blackmanHarris7 are compared only between thread counts.
constexpr WindowShape kShapes[] = {
    WindowShape::cosine,
    WindowShape::hamming,
    WindowShape::hann,
    WindowShape::rectangular,
    WindowShape::kbd,
    WindowShape::kbdHann,
    WindowShape::gauss,
    WindowShape::blackmanHarris4,
    WindowShape::blackmanVariant,
    WindowShape::nuttall,
    WindowShape::blackmanNuttall,
    WindowShape::lanczos,
    WindowShape::none,
    WindowShape::flatTop,
    WindowShape::kaiser,
    WindowShape::blackmanHarris7,
};

// Rests on the numbering of WindowShape: shapes with an array builder must not come after none.
bool isArrayShape(WindowShape shape) {
  return static_cast<int>(shape) <= static_cast<int>(WindowShape::none);
}

// Lengths below one range, at the range size and around it, a few thousand (split in two or
// three), and a large one that every thread count splits.
constexpr std::size_t kLengths[] = {1, 2, 3, 6, 7, 1023, 1024, 2049, 3001, 8192, 250001};

// Two comparisons run for each shape, symmetry and length: the one-thread weights against the
// array builder where there is one, then the windows made on more threads against the one-thread
// window.
TEST(PlanThreads, WindowsAreTheOneThreadWindowsAndTheArrayBuildersWeights) {
  for (const WindowShape shape : kShapes) {
    for (const WindowSymmetry symmetry : {WindowSymmetry::symmetric, WindowSymmetry::periodic}) {
      // 8.6 is kaiserBeta. The array builders take no such value, so the shapes they cover must
      // come out the same with it set.
      const WindowChoice choice{shape, symmetry, 8.6};
      for (const std::size_t length : kLengths) {
        SCOPED_TRACE(::testing::Message()
                     << "shape " << static_cast<int>(shape) << ", "
                     << (symmetry == WindowSymmetry::periodic ? "periodic" : "symmetric")
                     << ", length " << length);
        const MeasurementWindow one = makeWindow(choice, length, {});
        const std::vector<std::uint64_t> weights = bitsOf(one.weights());
        if (isArrayShape(shape)) {
          // The periodic window of n points is the array builder's n + 1 without the last.
          const bool periodic = symmetry == WindowSymmetry::periodic && length > 1;
          // Periodic length 7 is built as 8 points and cut to 7. Length 1 is built as it is: its
          // weight is 1, while the first of two Hann points is 0.
          std::vector<double> built =
              arrayWindow(shape, static_cast<std::int32_t>(periodic ? length + 1 : length));
          built.resize(length);
          ASSERT_EQ(weights, bitsOf(built));
        }
        for (const unsigned threads : kThreadCounts) {
          const MeasurementWindow many = makeWindow(choice, length, {threads});
          ASSERT_EQ(bitsOf(many.weights()), weights) << threads << " threads";
          // Sums in floating point depend on the order of the additions, so totals formed per
          // thread and then added could differ here even where the weights agree.
          ASSERT_EQ(figures(many), figures(one)) << threads << " threads";
        }
      }
    }
  }
}

TEST(PlanThreads, ConverterWindowAtAMillionPoints) {
  const WindowChoice choice{WindowShape::blackmanHarris4, WindowSymmetry::periodic};
  constexpr std::size_t kLength = 1000000;
  const MeasurementWindow one = makeWindow(choice, kLength, {});
  std::vector<double> built = arrayWindow(choice.shape, kLength + 1);
  built.resize(kLength);
  ASSERT_EQ(bitsOf(one.weights()), bitsOf(built));
  // 0 and 1000 are taken as thread counts too and must not change a bit.
  for (const unsigned threads : {2U, 4U, 8U, 0U, 1000U}) {
    const MeasurementWindow many = makeWindow(choice, kLength, {threads});
    EXPECT_EQ(bitsOf(many.weights()), bitsOf(one.weights())) << threads << " threads";
    EXPECT_EQ(figures(many), figures(one)) << threads << " threads";
  }
}

// The reason text has to match as well, so a caller cannot tell from a refusal how many threads
// were asked for.
TEST(PlanThreads, WindowsRefuseTheSameThingsOnAnyCountOfThreads) {
  const struct {
    WindowChoice choice;
    std::size_t length;
  } cases[] = {
      {{WindowShape::hann}, 0},
      {{WindowShape::hann}, MeasurementWindow::kMostPoints + 1},
      {{WindowShape::kaiser, WindowSymmetry::periodic, -1.0}, 5000},
      {{static_cast<WindowShape>(99)}, 5000},
  };
  for (const auto& c : cases) {
    const auto one = MeasurementWindow::create(c.choice, c.length);
    const auto many = MeasurementWindow::create(c.choice, c.length, {8});
    ASSERT_FALSE(one.ok());
    ASSERT_FALSE(many.ok());
    EXPECT_EQ(many.reason(), one.reason());
  }
}

// A record with a tone between bins, a harmonic and a ramp, different at every sample.
std::vector<double> record(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double t = static_cast<double>(j);
    // The second frequency is twice the first. The ramp reaches 0.1 over a million samples: small
    // beside the tone, yet enough that no period repeats the one before.
    x[j] = std::cos(0.0123 * t + 0.4) + 1e-3 * std::sin(0.0246 * t) + 1e-7 * t;
  }
  return x;
}

// Smooth lengths, powers of two, primes (the chirp-z transform) and lengths with radix 7, 11,
// 13 stages, from 1 to a million.
constexpr std::size_t kFftLengths[] = {1,     2,     3,     5,      12,     97,     1000,   4096,
                                       10007, 15015, 65536, 100000, 100003, 262144, 1000000};

TEST(PlanThreads, FftPlansGiveTheOneThreadTransforms) {
  for (const std::size_t n : kFftLengths) {
    SCOPED_TRACE(::testing::Message() << "n = " << n);
    const std::vector<double> x = record(n);
    std::vector<std::complex<double>> z(n);
    for (std::size_t j = 0; j < n; ++j) {
      // The samples backwards make the imaginary part, so for n > 1 it differs from the real one
      // and both carry data.
      z[j] = {x[j], x[n - 1 - j]};
    }
    const auto real = scopedsp::RealFftPlan::create(n);
    const auto complex = scopedsp::ComplexFftPlan::create(n);
    ASSERT_TRUE(real.ok() && complex.ok());
    std::vector<std::complex<double>> bins(real->bins());
    std::vector<std::complex<double>> spectrum(n);
    ASSERT_TRUE(real->forward(x, bins));
    ASSERT_TRUE(complex->forward(z, spectrum));
    for (const unsigned threads : kThreadCounts) {
      const auto realMany = scopedsp::RealFftPlan::create(n, {threads});
      const auto complexMany = scopedsp::ComplexFftPlan::create(n, {threads});
      ASSERT_TRUE(realMany.ok() && complexMany.ok());
      std::vector<std::complex<double>> binsMany(realMany->bins());
      std::vector<std::complex<double>> spectrumMany(n);
      std::vector<double> back(n);
      std::vector<double> backMany(n);
      ASSERT_TRUE(realMany->forward(x, binsMany));
      ASSERT_TRUE(complexMany->forward(z, spectrumMany));
      EXPECT_EQ(bitsOf<double>(binsMany), bitsOf<double>(bins)) << threads << " threads";
      EXPECT_EQ(bitsOf<double>(spectrumMany), bitsOf<double>(spectrum)) << threads << " threads";
      // The inverse transforms read the same tables backwards.
      ASSERT_TRUE(real->inverse(bins, back));
      // Both plans get the one-thread bins, so a difference can only come from the inverse.
      ASSERT_TRUE(realMany->inverse(bins, backMany));
      EXPECT_EQ(bitsOf(backMany), bitsOf(back)) << threads << " threads";
      ASSERT_TRUE(complex->inverse(spectrum, z));
      // spectrumMany is reused for output, which is possible only because its forward result has
      // been compared above.
      ASSERT_TRUE(complexMany->inverse(spectrum, spectrumMany));
      EXPECT_EQ(bitsOf<double>(spectrumMany), bitsOf<double>(z)) << threads << " threads";
      // The inverse above wrote into z, so the input is restored. Without this the next thread
      // count would transform a round trip with its rounding errors and be compared with the
      // spectrum of the original.
      for (std::size_t j = 0; j < n; ++j) {
        z[j] = {x[j], x[n - 1 - j]};
      }
    }
  }
}

// The root tables: the ranges of blocks on threads give the one-thread table, and every entry is
// the product RootProducts gives for its index (the twiddles take them one by one from there),
// within a rounding or two of the root itself.
TEST(PlanThreads, UnitRootsAreTheSameProductsOnAnyCountOfThreads) {
  const struct {
    std::int64_t n;
    // Entries wanted, from index 0; it may be fewer than n, as in 500 of the 1000 roots.
    std::int64_t count;
  } cases[] = {{1, 1}, {2, 1}, {7, 7}, {1000, 500}, {65536, 65536}, {1000000, 500000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n = " << c.n << ", count " << c.count);
    const auto size = static_cast<std::size_t>(c.count);
    std::vector<double> re(size);
    std::vector<double> im(size);
    ASSERT_TRUE(scopedsp::radix_detail::unitRoots(c.n, c.count, re.data(), im.data()));
    scopedsp::radix_detail::RootProducts products;
    ASSERT_TRUE(products.init(c.n, c.count));
    const std::int64_t step = products.step();
    // step is the square root of count, rounded up. For count 500 it is 23: 23 * 23 = 529 is
    // enough and 22 * 22 = 484 is not.
    EXPECT_GE(step * step, c.count);
    EXPECT_LT((step - 1) * (step - 1), c.count);
    for (std::int64_t k = 0; k < c.count; ++k) {
      double r = 0.0;
      double i = 0.0;
      // An index splits into a coarse and a fine part: with step 23, k = 100 gives 4 and 8, as 4 *
      // 23 + 8 = 100.
      products.root(k / step, k % step, r, i);
      ASSERT_EQ(bits(r), bits(re[static_cast<std::size_t>(k)])) << k;
      ASSERT_EQ(bits(i), bits(im[static_cast<std::size_t>(k)])) << k;
      // Root k is exp(-2 pi i k / n), so the angle runs clockwise: k = 250 of 1000 gives -pi / 2
      // and the point (0, -1).
      const double angle =
          -2.0 * std::acos(-1.0) * static_cast<double>(k) / static_cast<double>(c.n);
      ASSERT_NEAR(r, std::cos(angle), 1e-15) << k;
      ASSERT_NEAR(i, std::sin(angle), 1e-15) << k;
    }
    for (const unsigned threads : kThreadCounts) {
      std::vector<double> reMany(size);
      std::vector<double> imMany(size);
      ASSERT_TRUE(
          scopedsp::radix_detail::unitRoots(c.n, c.count, reMany.data(), imMany.data(), {threads}));
      EXPECT_EQ(bitsOf(reMany), bitsOf(re)) << threads << " threads";
      EXPECT_EQ(bitsOf(imMany), bitsOf(im)) << threads << " threads";
    }
  }
}

TEST(PlanThreads, SpectrumAndWelchPlansGiveTheOneThreadSpectra) {
  const struct {
    std::size_t length;
    WindowChoice choice;
  } cases[] = {
      {4096, {WindowShape::hann}},
      {3001, {WindowShape::kbd, WindowSymmetry::symmetric}},
      {100000, {WindowShape::flatTop}},
      {1000000, {WindowShape::blackmanHarris4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.length);
    const std::vector<double> x = record(c.length);
    const auto one = scopedsp::SpectrumPlan::create(c.length, c.choice);
    ASSERT_TRUE(one.ok()) << one.reason();
    std::vector<double> amplitudes(one->binCount());
    ASSERT_TRUE(one->amplitude(x, scopedsp::AmplitudeScale::peak, amplitudes));
    // A segment is a quarter of the record, so the density is averaged over several: 4096 samples
    // are cut into segments of 1024.
    const auto welchOne = scopedsp::WelchPlan::create(c.length / 4, 0.5, c.choice);
    ASSERT_TRUE(welchOne.ok()) << welchOne.reason();
    std::vector<double> welch(welchOne->binCount());
    ASSERT_TRUE(welchOne->density(x, 1e-6, welch));
    for (const unsigned threads : {2U, 3U, 8U, 12U}) {
      const auto many = scopedsp::SpectrumPlan::create(c.length, c.choice, {threads});
      ASSERT_TRUE(many.ok()) << many.reason();
      // The window is compared before the spectra, so a failure tells whether the weights or the
      // transform went wrong.
      EXPECT_EQ(bitsOf(many->window().weights()), bitsOf(one->window().weights()));
      EXPECT_EQ(figures(many->window()), figures(one->window()));
      std::vector<double> out(many->binCount());
      ASSERT_TRUE(many->amplitude(x, scopedsp::AmplitudeScale::peak, out));
      EXPECT_EQ(bitsOf(out), bitsOf(amplitudes)) << threads << " threads";
      const auto welchMany = scopedsp::WelchPlan::create(c.length / 4, 0.5, c.choice, {threads});
      ASSERT_TRUE(welchMany.ok()) << welchMany.reason();
      std::vector<double> density(welchMany->binCount());
      ASSERT_TRUE(welchMany->density(x, 1e-6, density));
      EXPECT_EQ(bitsOf(density), bitsOf(welch)) << threads << " threads";
    }
  }
}

// The refusals come from different stages: a two-point symmetric Hann window is one that
// MeasurementWindow does build, so there the plan itself has to turn it down.
TEST(PlanThreads, SpectrumPlansRefuseTheSameThingsOnAnyCountOfThreads) {
  const struct {
    std::size_t length;
    WindowChoice choice;
  } cases[] = {
      {0, {WindowShape::hann}},
      {2, {WindowShape::hann, WindowSymmetry::symmetric}},  // weights sum to zero
      {5000, {WindowShape::kaiser, WindowSymmetry::periodic, 600.0}},
  };
  for (const auto& c : cases) {
    const auto one = scopedsp::SpectrumPlan::create(c.length, c.choice);
    ASSERT_FALSE(one.ok());
    for (const unsigned threads : kThreadCounts) {
      const auto many = scopedsp::SpectrumPlan::create(c.length, c.choice, {threads});
      ASSERT_FALSE(many.ok());
      EXPECT_EQ(many.reason(), one.reason()) << threads << " threads";
    }
  }
}

}  // namespace
