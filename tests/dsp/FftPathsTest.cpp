// Every FFT path against the plain definition, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "FftReference.h"
#include "detail/FftPaths.h"
#include "dsp/SignalDsp.h"
#include "support/Records.h"
#include "support/SameBits.h"

namespace {

using Samples = std::vector<double>;
using support::randomSamples;
using Transform = void (*)(double*, double*, std::int32_t, std::int32_t);

const SignalDsp kDsp;

void dispatched(double* real, double* imag, std::int32_t m, std::int32_t inverse) {
  kDsp.fft(real, imag, m, inverse);
}

bool always() {
  return true;
}

struct Path {
  const char* name;
  Transform transform;
  bool (*supported)();
};

void PrintTo(const Path& path, std::ostream* out) {
  *out << path.name;
}

const Path kPaths[] = {
    {"fft", dispatched, always},
    {"baseline", scopedsp::fft_detail::baselineTransform, always},
#if SCOPEDSP_FFT_X86_PATHS
    {"avx2", scopedsp::fft_detail::avx2Transform, scopedsp::fft_detail::avx2Supported},
    {"avx512", scopedsp::fft_detail::avx512Transform, scopedsp::fft_detail::avx512Supported},
#endif
};

// Index of the first element whose bits differ, or -1. With nanIsNan, NaNs count as equal to
// each other: which NaN payload survives an operation on two NaNs depends on operand order that
// the compiler is free to choose for a commutative operation, in the plain loop as much as in
// any other.
std::int64_t firstDifference(const Samples& got, const Samples& want, bool nanIsNan) {
  return support::firstBitDifference(
      got, want, nanIsNan ? support::NanPayload::ignored : support::NanPayload::compared);
}

class FftPath : public testing::TestWithParam<Path> {
protected:
  void SetUp() override {
    if (!GetParam().supported()) {
      GTEST_SKIP() << "this processor does not run the " << GetParam().name << " path";
    }
  }

  // Runs the path and the reference on copies of (re, im) and compares the results.
  void expectSameAsReference(const Samples& re, const Samples& im, std::int32_t m,
                             std::int32_t inverse, bool nanIsNan) {
    Samples gotRe = re;
    Samples gotIm = im;
    Samples wantRe = re;
    Samples wantIm = im;
    GetParam().transform(gotRe.data(), gotIm.data(), m, inverse);
    fft_reference::transform(wantRe.data(), wantIm.data(), m, inverse);
    const std::int64_t re0 = firstDifference(gotRe, wantRe, nanIsNan);
    const std::int64_t im0 = firstDifference(gotIm, wantIm, nanIsNan);
    EXPECT_EQ(re0, -1) << "real[" << re0 << "] = " << gotRe[re0 < 0 ? 0 : re0] << ", want "
                       << wantRe[re0 < 0 ? 0 : re0];
    EXPECT_EQ(im0, -1) << "imag[" << im0 << "] = " << gotIm[im0 < 0 ? 0 : im0] << ", want "
                       << wantIm[im0 < 0 ? 0 : im0];
  }
};

TEST_P(FftPath, RandomDataEqualsTheDefinitionBitForBit) {
  for (std::int32_t m = 0; m <= 20; ++m) {
    const std::size_t n = std::size_t{1} << m;
    const Samples re = randomSamples(n, 500 + static_cast<std::uint64_t>(m));
    const Samples im = randomSamples(n, 600 + static_cast<std::uint64_t>(m));
    for (const std::int32_t inverse : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "m = " << m << (inverse ? ", inverse" : ", forward"));
      expectSameAsReference(re, im, m, inverse, false);
    }
  }
}

enum class EdgeValues {
  kSignedZeros,
  kZerosAndInfinities,
  kFiniteAndZeros,
  kFiniteAndNaN,
  kTiny,
};

// Inputs where a shortcut shows: x*1 - y*0 is not x when y is -0.0 (the sign of a zero sum) or
// infinite (NaN), so every multiplication by the twiddle (1, 0) must still happen; and tiny
// values, whose products and quotients round to subnormals.
Samples edgeValueSamples(EdgeValues kind, std::size_t n, std::uint64_t seed) {
  const double inf = std::numeric_limits<double>::infinity();
  std::mt19937_64 engine(seed);
  Samples values = randomSamples(n, seed);
  for (std::size_t k = 0; k < n; ++k) {
    const double zero = (engine() & 1) != 0 ? -0.0 : 0.0;
    switch (kind) {
      case EdgeValues::kSignedZeros:
        values[k] = zero;
        break;
      case EdgeValues::kZerosAndInfinities:
        values[k] = k % 5 == 3 ? ((engine() & 1) != 0 ? -inf : inf) : zero;
        break;
      case EdgeValues::kFiniteAndZeros:
        if ((engine() & 1) != 0) {
          values[k] = zero;
        }
        break;
      case EdgeValues::kFiniteAndNaN:
        if (k % 7 == 2) {
          values[k] = std::numeric_limits<double>::quiet_NaN();
        }
        break;
      case EdgeValues::kTiny:
        // Near the bottom of the normal range: the inverse's 1/n and the butterflies round to
        // subnormals.
        values[k] *= 4.0 * std::numeric_limits<double>::min();
        break;
    }
  }
  return values;
}

TEST_P(FftPath, SignedZerosInfinitiesAndNaNsTakeTheDefinedRoute) {
  for (const EdgeValues kind :
       {EdgeValues::kSignedZeros, EdgeValues::kZerosAndInfinities, EdgeValues::kFiniteAndZeros,
        EdgeValues::kFiniteAndNaN, EdgeValues::kTiny}) {
    // Up to m = 14, so that every kind of pass sees them (the block passes from m = 6, the wide
    // passes of two and three stages at m = 12 and 14).
    for (std::int32_t m = 0; m <= 14; ++m) {
      const std::size_t n = std::size_t{1} << m;
      const Samples re = edgeValueSamples(kind, n, 700 + static_cast<std::uint64_t>(m));
      const Samples im = edgeValueSamples(kind, n, 800 + static_cast<std::uint64_t>(m));
      for (const std::int32_t inverse : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", m = " << m
                                        << (inverse ? ", inverse" : ", forward"));
        expectSameAsReference(re, im, m, inverse, true);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPaths, FftPath, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<Path>& info) {
                           return std::string(info.param.name);
                         });

TEST(FftOverlap, OverlappingArraysGiveWhatTheDefinitionGivesOnThem) {
  // real and imag may be any pair of arrays, even the same one or overlapping ones.
  constexpr std::int32_t m = 10;
  constexpr std::size_t n = std::size_t{1} << m;
  for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, n / 2, n - 1}) {
    SCOPED_TRACE(testing::Message() << "imag = real + " << offset);
    const Samples input = randomSamples(n + offset, 900 + offset);
    for (const std::int32_t inverse : {0, 1}) {
      Samples got = input;
      Samples want = input;
      kDsp.fft(got.data(), got.data() + offset, m, inverse);
      fft_reference::transform(want.data(), want.data() + offset, m, inverse);
      EXPECT_EQ(support::firstBitDifference(got, want), -1);
    }
  }
}

}  // namespace
