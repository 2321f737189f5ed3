// The any-length FFT plans: accuracy against a long-double DFT, round trips, the real transform
// against the complex one, known spectra, shared use from several threads, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "AllocationControl.h"
#include "dsp/FftPlan.h"
#include "support/Records.h"

namespace {

using scopedsp::ComplexFftPlan;
using scopedsp::RealFftPlan;
using Complex = std::complex<double>;
using LongComplex = std::complex<long double>;

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;

std::vector<Complex> randomComplex(std::size_t n, std::uint64_t seed) {
  const std::vector<double> re = support::randomSamples(n, seed);
  const std::vector<double> im = support::randomSamples(n, seed + 1);
  std::vector<Complex> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    x[j] = {re[j], im[j]};
  }
  return x;
}

// The DFT evaluated directly in long double at chosen bins: every bin for short lengths, for the
// longer ones bins 0, 1, n/2, n-1 and 60 drawn at random (an O(n) sum each, exact twiddle
// indices j k mod n into a long-double table of e^{-2 pi i r/n}).
struct Reference {
  std::vector<std::size_t> bins;
  std::vector<LongComplex> values;
  long double outputRms;  // rms over all n bins, by Parseval from the input
};

Reference longDoubleDft(const std::vector<Complex>& x, std::size_t fullUpTo = 3000) {
  const std::size_t n = x.size();
  Reference ref;
  if (n <= fullUpTo) {
    for (std::size_t k = 0; k < n; ++k) {
      ref.bins.push_back(k);
    }
  } else {
    ref.bins = {0, 1, n / 2, n - 1};
    std::mt19937_64 engine(n);
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    for (int i = 0; i < 60; ++i) {
      ref.bins.push_back(pick(engine));
    }
  }
  std::vector<LongComplex> roots(n);
  for (std::size_t r = 0; r < n; ++r) {
    const long double angle = kTwoPi * static_cast<long double>(r) / static_cast<long double>(n);
    roots[r] = {std::cos(angle), -std::sin(angle)};
  }
  for (const std::size_t k : ref.bins) {
    LongComplex sum = 0.0L;
    std::size_t index = 0;
    for (std::size_t j = 0; j < n; ++j) {
      sum += LongComplex(x[j].real(), x[j].imag()) * roots[index];
      index += k;
      if (index >= n) {
        index -= n;
      }
    }
    ref.values.push_back(sum);
  }
  long double energy = 0.0L;
  for (const Complex& v : x) {
    energy += static_cast<long double>(std::norm(v));
  }
  ref.outputRms = std::sqrt(energy);
  return ref;
}

// rms over the reference's bins of |got - reference|, relative to the rms of the whole output.
double relativeRmsError(const std::vector<Complex>& got, const Reference& ref) {
  long double sum = 0.0L;
  for (std::size_t i = 0; i < ref.bins.size(); ++i) {
    const Complex& g = got[ref.bins[i]];
    sum += std::norm(LongComplex(g.real(), g.imag()) - ref.values[i]);
  }
  return static_cast<double>(std::sqrt(sum / static_cast<long double>(ref.bins.size())) /
                             ref.outputRms);
}

double accuracyBound(std::size_t n) {
  return 2.0 * std::log2(static_cast<double>(n)) * kEpsilon;
}

// Smooth lengths of every radix, lengths with the prime factors 7, 11 and 13, and lengths with a
// larger prime factor (the chirp-z transform), among them the primes 7919 and 10007.
const std::size_t kAccuracyLengths[] = {
    1,    2,    3,    4,    5,     6,     7,     8,     9,      11,     12,    13,
    16,   17,   25,   60,   64,    97,    143,   169,   210,    512,    1000,  1001,
    2310, 2500, 4096, 7919, 10000, 10007, 16384, 65536, 100000, 140000, 199999};

class FftPlanAccuracy : public testing::TestWithParam<std::size_t> {};

TEST_P(FftPlanAccuracy, ComplexForwardMeetsTheLongDoubleDft) {
  const std::size_t n = GetParam();
  const std::vector<Complex> x = randomComplex(n, 100 + n);
  const auto plan = ComplexFftPlan::create(n);
  ASSERT_TRUE(plan) << plan.reason();
  std::vector<Complex> got(n);
  ASSERT_TRUE(plan->forward(x, got));
  const double error = relativeRmsError(got, longDoubleDft(x));
  EXPECT_LE(error, accuracyBound(n)) << "n = " << n << ", error " << error / kEpsilon << " eps";
}

TEST_P(FftPlanAccuracy, RealForwardMeetsTheLongDoubleDft) {
  const std::size_t n = GetParam();
  const std::vector<double> samples = support::randomSamples(n, 200 + n);
  const std::vector<Complex> x(samples.begin(), samples.end());
  const auto plan = RealFftPlan::create(n);
  ASSERT_TRUE(plan) << plan.reason();
  ASSERT_EQ(plan->bins(), n / 2 + 1);
  std::vector<Complex> half(plan->bins());
  ASSERT_TRUE(plan->forward(samples, half));
  // The full spectrum from the half one, X[n-k] = conj(X[k]).
  std::vector<Complex> full(n);
  for (std::size_t k = 0; k < n; ++k) {
    full[k] = k <= n / 2 ? half[k] : std::conj(half[n - k]);
  }
  const double error = relativeRmsError(full, longDoubleDft(x));
  EXPECT_LE(error, accuracyBound(n)) << "n = " << n << ", error " << error / kEpsilon << " eps";
  // Bin 0 and, for even n, bin n/2 of a real signal are real.
  EXPECT_EQ(half[0].imag(), 0.0);
  if (n % 2 == 0) {
    EXPECT_EQ(half[n / 2].imag(), 0.0);
  }
}

TEST_P(FftPlanAccuracy, InverseMeetsTheLongDoubleDft) {
  // The inverse is (1/n) conj(DFT(conj(X))): its reference is the forward one conjugated.
  const std::size_t n = GetParam();
  const std::vector<Complex> spectrum = randomComplex(n, 300 + n);
  std::vector<Complex> conjugated(n);
  for (std::size_t k = 0; k < n; ++k) {
    conjugated[k] = std::conj(spectrum[k]);
  }
  const auto plan = ComplexFftPlan::create(n);
  ASSERT_TRUE(plan) << plan.reason();
  std::vector<Complex> got(n);
  ASSERT_TRUE(plan->inverse(spectrum, got));
  for (Complex& v : got) {
    v = std::conj(v) * static_cast<double>(n);
  }
  const double error = relativeRmsError(got, longDoubleDft(conjugated));
  // The factor n brought back adds at most one rounding per value.
  EXPECT_LE(error, accuracyBound(n) + kEpsilon) << "n = " << n;
}

INSTANTIATE_TEST_SUITE_P(Lengths, FftPlanAccuracy, testing::ValuesIn(kAccuracyLengths));

// rms of the difference over rms of the original.
double relativeRms(std::span<const Complex> got, std::span<const Complex> want) {
  double diff = 0.0;
  double norm = 0.0;
  for (std::size_t j = 0; j < want.size(); ++j) {
    diff += std::norm(got[j] - want[j]);
    norm += std::norm(want[j]);
  }
  return std::sqrt(diff / norm);
}

// Forward then inverse, every length 1 .. 4096, complex and real: the input comes back within
// twice the forward bound (two transforms). Each length takes its input from the front of one
// random record drawn once, and the transforms use one scratch array sized for the largest plan,
// so the loop spends its time in the plans, not in drawing numbers or allocating.
TEST(FftPlanRoundTrip, EveryLengthUpTo4096) {
  constexpr std::size_t kLongest = 4096;
  const std::vector<Complex> record = randomComplex(kLongest, 1);
  const std::vector<double> recordSamples = support::randomSamples(kLongest, 7);
  std::vector<Complex> spectrum(kLongest);
  std::vector<Complex> back(kLongest);
  std::vector<double> samplesBack(kLongest);
  std::vector<Complex> scratch;
  for (std::size_t n = 1; n <= kLongest; ++n) {
    const double bound = 2.0 * accuracyBound(n) + kEpsilon;
    const std::span<const Complex> x(record.data(), n);
    const std::span<Complex> spectrumN(spectrum.data(), n);
    const std::span<Complex> backN(back.data(), n);
    const auto complexPlan = ComplexFftPlan::create(n);
    ASSERT_TRUE(complexPlan) << complexPlan.reason();
    const auto realPlan = RealFftPlan::create(n);
    ASSERT_TRUE(realPlan) << realPlan.reason();
    scratch.resize(std::max({scratch.size(), complexPlan->scratchSize(), realPlan->scratchSize()}));

    ASSERT_TRUE(complexPlan->forward(x, spectrumN, scratch));
    ASSERT_TRUE(complexPlan->inverse(spectrumN, backN, scratch));
    ASSERT_LE(relativeRms(backN, x), bound) << "complex, n = " << n;

    const std::span<const double> samples(recordSamples.data(), n);
    const std::span<Complex> bins(spectrum.data(), realPlan->bins());
    const std::span<double> samplesBackN(samplesBack.data(), n);
    ASSERT_TRUE(realPlan->forward(samples, bins, scratch));
    ASSERT_TRUE(realPlan->inverse(bins, samplesBackN, scratch));
    const std::vector<Complex> want(samples.begin(), samples.end());
    const std::vector<Complex> got(samplesBackN.begin(), samplesBackN.end());
    ASSERT_LE(relativeRms(got, want), bound) << "real, n = " << n;
  }
}

// The real plan's bins are the complex plan's first n/2 + 1 bins of the same samples, and the
// complex plan's spectrum of real samples is Hermitian; the inverse real transform ignores the
// imaginary parts of bin 0 and bin n/2 (they are not part of a real signal's spectrum).
class RealAgainstComplex : public testing::TestWithParam<std::size_t> {};

TEST_P(RealAgainstComplex, BinsAgreeAndTheSpectrumIsHermitian) {
  const std::size_t n = GetParam();
  const std::vector<double> samples = support::randomSamples(n, 400 + n);
  const std::vector<Complex> x(samples.begin(), samples.end());
  const auto complexPlan = ComplexFftPlan::create(n);
  const auto realPlan = RealFftPlan::create(n);
  ASSERT_TRUE(complexPlan && realPlan);
  std::vector<Complex> full(n);
  std::vector<Complex> half(n / 2 + 1);
  ASSERT_TRUE(complexPlan->forward(x, full));
  ASSERT_TRUE(realPlan->forward(samples, half));
  double scale = 0.0;
  for (const Complex& v : full) {
    scale = std::max(scale, std::abs(v));
  }
  const double tolerance = 4.0 * accuracyBound(n) * scale + kEpsilon;
  for (std::size_t k = 0; k <= n / 2; ++k) {
    ASSERT_NEAR(half[k].real(), full[k].real(), tolerance) << "n = " << n << ", k = " << k;
    ASSERT_NEAR(half[k].imag(), full[k].imag(), tolerance) << "n = " << n << ", k = " << k;
  }
  for (std::size_t k = 1; k < n; ++k) {
    ASSERT_NEAR(full[n - k].real(), full[k].real(), tolerance) << "n = " << n << ", k = " << k;
    ASSERT_NEAR(full[n - k].imag(), -full[k].imag(), tolerance) << "n = " << n << ", k = " << k;
  }
  // Junk in the imaginary parts that a real signal cannot have changes nothing.
  std::vector<Complex> tampered = half;
  tampered[0].imag(5.0);
  if (n % 2 == 0) {
    tampered[n / 2].imag(-3.0);
  }
  std::vector<double> plain(n);
  std::vector<double> fromTampered(n);
  ASSERT_TRUE(realPlan->inverse(half, plain));
  ASSERT_TRUE(realPlan->inverse(tampered, fromTampered));
  EXPECT_EQ(plain, fromTampered);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RealAgainstComplex,
                         testing::Values(1, 2, 3, 8, 15, 34, 97, 1000, 2002, 7919, 10007));

// A cosine of amplitude A and phase phi at bin k gives (A n / 2) e^{i phi} there and nothing
// elsewhere; a constant c gives n c at bin 0; at bin n/2, A cos(pi j) gives A n.
struct Tone {
  std::size_t n;
  std::size_t bin;
  double amplitude;
  double phase;
};

class RealToneSpectrum : public testing::TestWithParam<Tone> {};

TEST_P(RealToneSpectrum, PutsTheToneInItsBinScaledByHalfTheLength) {
  const Tone tone = GetParam();
  const std::size_t n = tone.n;
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    const long double angle =
        kTwoPi * static_cast<long double>(tone.bin * j % n) / static_cast<long double>(n) +
        tone.phase;
    x[j] = static_cast<double>(tone.amplitude * std::cos(angle));
  }
  const auto plan = RealFftPlan::create(n);
  ASSERT_TRUE(plan);
  std::vector<Complex> bins(plan->bins());
  ASSERT_TRUE(plan->forward(x, bins));
  const bool edge = tone.bin == 0 || 2 * tone.bin == n;
  const double scale = edge ? static_cast<double>(n) : static_cast<double>(n) / 2.0;
  const Complex want = edge ? Complex(tone.amplitude * std::cos(tone.phase), 0.0)
                            : std::polar(tone.amplitude, tone.phase);
  const double tolerance = 64.0 * kEpsilon * static_cast<double>(n) * tone.amplitude;
  for (std::size_t k = 0; k < bins.size(); ++k) {
    const Complex expected = k == tone.bin ? want * scale : Complex(0.0, 0.0);
    EXPECT_NEAR(bins[k].real(), expected.real(), tolerance) << "k = " << k;
    EXPECT_NEAR(bins[k].imag(), expected.imag(), tolerance) << "k = " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Tones, RealToneSpectrum,
                         testing::Values(Tone{2500, 7, 1.5, 0.3}, Tone{7919, 1234, 0.25, -2.0},
                                         Tone{1000, 0, 2.0, 0.0}, Tone{1000, 500, 3.0, 0.0},
                                         Tone{12, 5, 1.0, 1.0}, Tone{4096, 2047, 1e-3, 0.5}));

TEST(ComplexFftPlan, ImpulseGivesAFlatSpectrumAndRunsInPlace) {
  // A unit impulse at j0 gives e^{-2 pi i j0 k/n} at every k; computed in place.
  for (const std::size_t n : {1, 6, 49, 1024, 1031}) {
    const std::size_t j0 = n / 3;
    std::vector<Complex> x(n, Complex(0.0, 0.0));
    x[j0] = 1.0;
    const auto plan = ComplexFftPlan::create(n);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(plan->forward(x, x));
    for (std::size_t k = 0; k < n; ++k) {
      const long double angle =
          kTwoPi * static_cast<long double>(j0 * k % n) / static_cast<long double>(n);
      ASSERT_NEAR(x[k].real(), static_cast<double>(std::cos(angle)), 1e-14) << n << " " << k;
      ASSERT_NEAR(x[k].imag(), static_cast<double>(-std::sin(angle)), 1e-14) << n << " " << k;
    }
  }
}

// Scratch of exactly scratchSize() elements, followed by a guard that must stay untouched.
class GuardedScratch {
public:
  explicit GuardedScratch(std::size_t size) : size_(size), memory_(size + kGuard, kMark) {}
  std::span<Complex> span() { return {memory_.data(), size_}; }
  bool guardIntact() const {
    for (std::size_t i = size_; i < memory_.size(); ++i) {
      if (memory_[i] != kMark) {
        return false;
      }
    }
    return true;
  }

private:
  static constexpr std::size_t kGuard = 64;
  static constexpr Complex kMark{7.0, -7.0};
  std::size_t size_;
  std::vector<Complex> memory_;
};

TEST(FftPlans, CallerScratchGivesTheSameBitsAsAllocatedScratchAndStaysWithinItsSize) {
  for (const std::size_t n : {1, 30, 1000, 4096, 7919}) {
    const std::vector<Complex> x = randomComplex(n, 500 + n);
    const std::vector<double> samples = support::randomSamples(n, 600 + n);
    const auto complexPlan = ComplexFftPlan::create(n);
    const auto realPlan = RealFftPlan::create(n);
    ASSERT_TRUE(complexPlan && realPlan);
    GuardedScratch complexScratch(complexPlan->scratchSize());
    GuardedScratch realScratch(realPlan->scratchSize());
    std::vector<Complex> a(n);
    std::vector<Complex> b(n);
    ASSERT_TRUE(complexPlan->forward(x, a));
    ASSERT_TRUE(complexPlan->forward(x, b, complexScratch.span()));
    EXPECT_EQ(a, b);
    ASSERT_TRUE(complexPlan->inverse(x, a));
    ASSERT_TRUE(complexPlan->inverse(x, b, complexScratch.span()));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(complexScratch.guardIntact()) << "n = " << n;
    std::vector<Complex> binsA(realPlan->bins());
    std::vector<Complex> binsB(realPlan->bins());
    ASSERT_TRUE(realPlan->forward(samples, binsA));
    ASSERT_TRUE(realPlan->forward(samples, binsB, realScratch.span()));
    EXPECT_EQ(binsA, binsB);
    std::vector<double> backA(n);
    std::vector<double> backB(n);
    ASSERT_TRUE(realPlan->inverse(binsA, backA));
    ASSERT_TRUE(realPlan->inverse(binsA, backB, realScratch.span()));
    EXPECT_EQ(backA, backB);
    EXPECT_TRUE(realScratch.guardIntact()) << "n = " << n;
  }
}

TEST(FftPlans, OnePlanSharedByThreadsGivesEachTheSameResult) {
  const std::size_t n = 10007;
  const auto plan = RealFftPlan::create(n);
  ASSERT_TRUE(plan);
  const RealFftPlan& shared = *plan;
  constexpr int kThreads = 4;
  std::vector<std::vector<double>> inputs;
  std::vector<std::vector<Complex>> alone(kThreads, std::vector<Complex>(shared.bins()));
  std::vector<std::vector<Complex>> together(kThreads, std::vector<Complex>(shared.bins()));
  for (int t = 0; t < kThreads; ++t) {
    inputs.push_back(support::randomSamples(n, 700 + t));
    ASSERT_TRUE(shared.forward(inputs[t], alone[t]));
  }
  std::vector<std::thread> threads;
  std::vector<int> ok(kThreads, 1);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        ok[t] &= shared.forward(inputs[t], together[t]) && together[t] == alone[t] ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(ok[t], 1) << "thread " << t;
  }
}

TEST(FftPlans, NoPlanForZeroOrUnindexableLengthsAndTheReasonSaysSo) {
  for (const std::size_t n : {std::size_t{0}, std::numeric_limits<std::size_t>::max()}) {
    const auto complexPlan = ComplexFftPlan::create(n);
    const auto realPlan = RealFftPlan::create(n);
    EXPECT_FALSE(complexPlan) << "n = " << n;
    EXPECT_FALSE(realPlan) << "n = " << n;
    EXPECT_FALSE(complexPlan.reason().empty());
    EXPECT_FALSE(realPlan.reason().empty());
  }
}

TEST(FftPlans, WrongSpanSizesWriteNothing) {
  const std::size_t n = 12;
  const auto complexPlan = ComplexFftPlan::create(n);
  const auto realPlan = RealFftPlan::create(n);
  ASSERT_TRUE(complexPlan && realPlan);
  const Complex mark(42.0, -42.0);
  std::vector<Complex> in(n + 1, Complex(1.0, 0.0));
  std::vector<Complex> out(n + 1, mark);
  std::vector<Complex> shortScratch(complexPlan->scratchSize() - 1);
  const std::span<const Complex> inN(in.data(), n);
  const std::span<Complex> outN(out.data(), n);
  EXPECT_FALSE(complexPlan->forward(in, outN));
  EXPECT_FALSE(complexPlan->forward(inN, out));
  EXPECT_FALSE(complexPlan->inverse(in, outN));
  EXPECT_FALSE(complexPlan->forward(inN, outN, shortScratch));
  EXPECT_FALSE(complexPlan->inverse(inN, outN, shortScratch));
  EXPECT_EQ(out, std::vector<Complex>(n + 1, mark));

  std::vector<double> samples(n + 1, 1.0);
  std::vector<double> samplesOut(n + 1, 42.0);
  std::vector<Complex> realScratch(realPlan->scratchSize() - 1);
  EXPECT_FALSE(realPlan->forward(samples, std::span<Complex>(out.data(), n / 2 + 1)));
  EXPECT_FALSE(realPlan->forward(std::span<const double>(samples.data(), n), out));
  EXPECT_FALSE(realPlan->forward(std::span<const double>(samples.data(), n),
                                 std::span<Complex>(out.data(), n / 2 + 1), realScratch));
  EXPECT_FALSE(realPlan->inverse(std::span<const Complex>(in.data(), n / 2), samplesOut));
  EXPECT_FALSE(realPlan->inverse(std::span<const Complex>(in.data(), n / 2 + 1),
                                 std::span<double>(samplesOut.data(), n), realScratch));
  EXPECT_EQ(out, std::vector<Complex>(n + 1, mark));
  EXPECT_EQ(samplesOut, std::vector<double>(n + 1, 42.0));
}

// Every array the plans allocate, made to fail in turn: creation fails with a reason, a call
// without scratch returns false and writes nothing, and nothing leaks.
TEST(FftPlans, AllocationFailuresAreReportedAndLeakNothing) {
  for (const std::size_t n : {1000, 7919}) {
    allocation_control::reset();
    { ASSERT_TRUE(RealFftPlan::create(n)); }
    const std::int64_t allocations = allocation_control::allocationCount();
    ASSERT_GT(allocations, 0);
    for (std::int64_t k = 1; k <= allocations; ++k) {
      allocation_control::ScopedAllocationFailure failure(k);
      {
        const auto plan = RealFftPlan::create(n);
        EXPECT_FALSE(plan) << "n = " << n << ", allocation " << k;
        EXPECT_FALSE(plan.reason().empty());
      }
      EXPECT_EQ(allocation_control::liveAllocations(), 0) << "n = " << n << ", allocation " << k;
    }

    const auto plan = RealFftPlan::create(n);
    ASSERT_TRUE(plan);
    const std::vector<double> samples(n, 1.0);
    std::vector<Complex> bins(plan->bins(), Complex(9.0, 9.0));
    {
      allocation_control::ScopedAllocationFailure failure(1);
      EXPECT_FALSE(plan->forward(samples, bins));
    }
    EXPECT_EQ(bins, std::vector<Complex>(plan->bins(), Complex(9.0, 9.0)));
    const auto complexPlan = ComplexFftPlan::create(n);
    ASSERT_TRUE(complexPlan);
    std::vector<Complex> values(n, Complex(9.0, 9.0));
    {
      allocation_control::ScopedAllocationFailure failure(1);
      EXPECT_FALSE(complexPlan->inverse(values, values));
    }
    EXPECT_EQ(values, std::vector<Complex>(n, Complex(9.0, 9.0)));
  }
}

}  // namespace
