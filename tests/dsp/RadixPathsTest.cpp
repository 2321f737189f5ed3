// Every implementation of the any-length FFT's passes against the one-at-a-time reference, bit
// for bit: the stages on lengths that exercise each radix, the remainders of the vector loops and
// the chirp-z transform, and the passes around them on counts around the lane widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "detail/RadixPaths.h"
#include "detail/SplitFft.h"
#include "support/Records.h"

namespace {

using scopedsp::radix_detail::PathKernels;
using scopedsp::radix_detail::Split;
using scopedsp::radix_detail::SplitFft;
using scopedsp::radix_detail::StagesRunner;

bool always() {
  return true;
}

struct Path {
  const char* name;
  const PathKernels* kernels;
  bool (*supported)();
};

void PrintTo(const Path& path, std::ostream* out) {
  *out << path.name;
}

const Path kPaths[] = {
    {"fastest", &scopedsp::radix_detail::fastestKernels(), always},
    {"baseline", &scopedsp::radix_detail::kBaselineKernels, always},
#if SCOPEDSP_RADIX_X86_PATHS
    {"avx2", &scopedsp::radix_detail::kAvx2Kernels, scopedsp::radix_detail::radixAvx2Supported},
    {"avx512", &scopedsp::radix_detail::kAvx512Kernels,
     scopedsp::radix_detail::radixAvx512Supported},
#endif
};

// How the input reaches the transform: split arrays, or interleaved values read by the first
// stage, real part first or (swapped) imaginary part first.
enum class Input { kSplit, kInterleaved, kInterleavedSwapped };

// One spectrum: the forward transform of a seeded random signal (real parts, then imaginary
// parts), whichever way it comes in.
std::vector<double> spectrum(std::int64_t n, StagesRunner runner, Input input) {
  SplitFft fft;
  EXPECT_TRUE(fft.init(n, runner));
  const auto size = static_cast<std::size_t>(n);
  // The transform works in the data arrays, which hold the points with the gaps between stages.
  const auto room = static_cast<std::size_t>(scopedsp::radix_detail::spreadLength(n));
  std::vector<double> re = support::randomSamples(size, 11);
  std::vector<double> im = support::randomSamples(size, 12);
  re.resize(room, -1.0);
  im.resize(room, -1.0);
  std::vector<double> scratch(static_cast<std::size_t>(fft.scratchDoubles()));
  std::vector<double> interleaved(2 * size);
  std::vector<double> work(2 * room, -1.0);
  Split x{};
  if (input == Input::kSplit) {
    x = fft.forward({re.data(), im.data()}, scratch.data());
  } else {
    const bool swapped = input == Input::kInterleavedSwapped;
    for (std::size_t j = 0; j < size; ++j) {
      interleaved[2 * j] = swapped ? im[j] : re[j];
      interleaved[2 * j + 1] = swapped ? re[j] : im[j];
    }
    x = fft.forward(interleaved.data(), swapped, {work.data(), work.data() + room}, scratch.data());
  }
  std::vector<double> out(x.re, x.re + n);
  out.insert(out.end(), x.im, x.im + n);
  return out;
}

class RadixPath : public testing::TestWithParam<Path> {
protected:
  void SetUp() override {
    if (!GetParam().supported()) {
      GTEST_SKIP() << "this processor does not run the " << GetParam().name << " path";
    }
  }
};

TEST_P(RadixPath, EqualsThePlainStagesBitForBit) {
  // Each radix alone and mixed, strides below, at and above the lane counts, odd spans, and
  // lengths that go through the chirp-z transform.
  const std::int64_t lengths[] = {1,    2,    3,     4,    5,    7,     8,     11,
                                  13,   16,   24,    27,   35,   64,    77,    121,
                                  169,  243,  500,   1000, 1001, 1536,  3125,  4096,
                                  6006, 8192, 15015, 17,   2039, 10007, 32768, 65536};
  for (const std::int64_t n : lengths) {
    const std::vector<double> want =
        spectrum(n, scopedsp::radix_detail::kPlainKernels.stages, Input::kSplit);
    for (const Input input : {Input::kSplit, Input::kInterleaved, Input::kInterleavedSwapped}) {
      const std::vector<double> got = spectrum(n, GetParam().kernels->stages, input);
      ASSERT_EQ(want.size(), got.size());
      EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(double)), 0)
          << "n = " << n << ", input " << static_cast<int>(input);
    }
  }
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST_P(RadixPath, PassesAroundTheStagesEqualThePlainOnesBitForBit) {
  const PathKernels& plain = scopedsp::radix_detail::kPlainKernels;
  const PathKernels& path = *GetParam().kernels;
  for (std::int64_t h = 1; h <= 19; ++h) {
    const auto size = static_cast<std::size_t>(h);
    // Interleaved values (h + 1 complex), split ones (h each), twiddle-like values (h each).
    const std::vector<double> interleaved = support::randomSamples(2 * size + 2, 20 + size);
    const std::vector<double> re = support::randomSamples(size, 40 + size);
    const std::vector<double> im = support::randomSamples(size, 60 + size);
    const std::vector<double> wr = support::randomSamples(size, 80 + size);
    const std::vector<double> wi = support::randomSamples(size, 90 + size);
    std::vector<double> want(2 * size + 2, -9.0);
    std::vector<double> got(2 * size + 2, -9.0);
    std::vector<double> wantIm(size, -9.0);
    std::vector<double> gotIm(size, -9.0);

    plain.split(interleaved.data(), h, {want.data(), wantIm.data()});
    path.split(interleaved.data(), h, {got.data(), gotIm.data()});
    EXPECT_TRUE(sameBits(want, got) && sameBits(wantIm, gotIm)) << "split, h = " << h;

    const Split in = {const_cast<double*>(re.data()), const_cast<double*>(im.data())};
    for (const double divisor : {1.0, 3.0}) {
      plain.join(in, h, divisor, want.data());
      path.join(in, h, divisor, got.data());
      EXPECT_TRUE(sameBits(want, got)) << "join, h = " << h << ", divisor " << divisor;
    }

    plain.realForward(in, wr.data(), wi.data(), h, want.data());
    path.realForward(in, wr.data(), wi.data(), h, got.data());
    EXPECT_TRUE(sameBits(want, got)) << "real forward, h = " << h;

    plain.realInverse(interleaved.data(), wr.data(), wi.data(), h, {want.data(), wantIm.data()});
    path.realInverse(interleaved.data(), wr.data(), wi.data(), h, {got.data(), gotIm.data()});
    EXPECT_TRUE(sameBits(want, got) && sameBits(wantIm, gotIm)) << "real inverse, h = " << h;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RadixPath, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<Path>& info) { return info.param.name; });

}  // namespace
