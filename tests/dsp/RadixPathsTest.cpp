// Every implementation of the mixed-radix stages against the one-pair-at-a-time reference, bit
// for bit, on lengths that exercise each radix, the remainders of the vector loops and the
// chirp-z transform.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "RandomSamples.h"
#include "detail/RadixPaths.h"
#include "detail/SplitFft.h"

namespace {

using scopedsp::radix_detail::Split;
using scopedsp::radix_detail::SplitFft;
using scopedsp::radix_detail::StagesRunner;

bool always() {
  return true;
}

struct Path {
  const char* name;
  StagesRunner runner;
  bool (*supported)();
};

void PrintTo(const Path& path, std::ostream* out) {
  *out << path.name;
}

const Path kPaths[] = {
    {"fastest", scopedsp::radix_detail::fastestStagesRunner(), always},
    {"baseline", scopedsp::radix_detail::runStagesBaseline, always},
#if SCOPEDSP_RADIX_X86_PATHS
    {"avx2", scopedsp::radix_detail::runStagesAvx2, scopedsp::radix_detail::radixAvx2Supported},
#endif
};

// One spectrum: the forward transform of a seeded random signal.
std::vector<double> spectrum(std::int64_t n, StagesRunner runner) {
  SplitFft fft;
  EXPECT_TRUE(fft.init(n, runner));
  std::vector<double> re = test_signals::randomSamples(static_cast<std::size_t>(n), 11);
  std::vector<double> im = test_signals::randomSamples(static_cast<std::size_t>(n), 12);
  std::vector<double> scratch(static_cast<std::size_t>(fft.scratchDoubles()));
  const Split x = fft.forward({re.data(), im.data()}, scratch.data());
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
  const std::int64_t lengths[] = {1,    2,    3,    4,    5,    7,    8,     11,  13,   16,
                                  24,   27,   35,   64,   77,   121,  169,   243, 500,  1000,
                                  1001, 1536, 3125, 4096, 6006, 8192, 15015, 17,  2039, 10007};
  for (const std::int64_t n : lengths) {
    const std::vector<double> want = spectrum(n, scopedsp::radix_detail::runStagesPlain);
    const std::vector<double> got = spectrum(n, GetParam().runner);
    ASSERT_EQ(want.size(), got.size());
    EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(double)), 0) << "n = " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RadixPath, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<Path>& info) { return info.param.name; });

}  // namespace
