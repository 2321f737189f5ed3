// The vectorised square-root kernels and findPeak's maximum scan against plain loops, bit for
// bit, on special values and on random ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "SpecialValues.h"
#include "detail/RootPaths.h"
#include "dsp/SignalDsp.h"
#include "support/SameBits.h"

namespace {

using scopedsp::detail::RootPath;
using support::sameBits;

// The paths this processor runs; the public kernels take the widest of them.
std::vector<RootPath> supportedPaths() {
  std::vector<RootPath> paths;
  for (const RootPath path : {RootPath::baseline, RootPath::avx2, RootPath::avx512}) {
    if (scopedsp::detail::rootPathSupported(path)) {
      paths.push_back(path);
    }
  }
  return paths;
}

// Every special value, and the same again offset by one element (so that vector loads start
// between lanes), then random bit patterns and random ordinary values.
std::vector<std::vector<double>> squareRootInputs() {
  const std::vector<double> special = test_values::specialValues();
  std::vector<double> offset(special.begin() + 1, special.end());
  offset.push_back(special.front());
  return {special, offset, test_values::randomBitPatterns(70001, 3),
          test_values::mixedRecord(4099, 4, 0.1, -1e3, 1e3)};
}

TEST(SquareRootKernels, SqrtVectorEqualsTheLibraryCallOnEveryPath) {
  for (const std::vector<double>& in : squareRootInputs()) {
    const auto n = static_cast<std::int32_t>(in.size());
    std::vector<double> out(in.size());
    signalDsp.sqrtVector(out.data(), in.data(), n);
    std::vector<std::vector<double>> onPaths;
    for (const RootPath path : supportedPaths()) {
      onPaths.emplace_back(in.size());
      scopedsp::detail::sqrtOnPath(path, onPaths.back().data(), in.data(), n);
    }
    for (std::size_t i = 0; i < in.size(); ++i) {
      const double plain = std::sqrt(in[i]);
      ASSERT_TRUE(sameBits(out[i], plain))
          << "element " << i << " of " << in.size() << ": sqrt(" << in[i] << ")";
      for (std::size_t p = 0; p < onPaths.size(); ++p) {
        ASSERT_TRUE(sameBits(onPaths[p][i], plain)) << "path " << p << " element " << i;
      }
    }
  }
}

TEST(SquareRootKernels, MagnitudeEqualsThePlainHypotenuseOnEveryPath) {
  // Every pair of special values (either may be the real part), then random pairs.
  const std::vector<double> special = test_values::specialValues();
  std::vector<double> re;
  std::vector<double> im;
  for (const double a : special) {
    for (const double b : special) {
      re.push_back(a);
      im.push_back(b);
    }
  }
  const std::vector<double> randomRe = test_values::randomBitPatterns(50000, 5);
  const std::vector<double> randomIm = test_values::randomBitPatterns(50000, 6);
  re.insert(re.end(), randomRe.begin(), randomRe.end());
  im.insert(im.end(), randomIm.begin(), randomIm.end());
  const std::vector<double> ordinaryRe = test_values::mixedRecord(3001, 7, 0.05, -1e4, 1e4);
  const std::vector<double> ordinaryIm = test_values::mixedRecord(3001, 8, 0.05, -1e4, 1e4);
  re.insert(re.end(), ordinaryRe.begin(), ordinaryRe.end());
  im.insert(im.end(), ordinaryIm.begin(), ordinaryIm.end());

  const auto n = static_cast<std::int32_t>(re.size());
  std::vector<double> out(re.size());
  signalDsp.computeMagnitude(out.data(), re.data(), im.data(), n);
  std::vector<std::vector<double>> onPaths;
  for (const RootPath path : supportedPaths()) {
    onPaths.emplace_back(re.size());
    scopedsp::detail::magnitudeOnPath(path, onPaths.back().data(), re.data(), im.data(), n);
  }
  for (std::size_t i = 0; i < re.size(); ++i) {
    const double plain = std::sqrt(re[i] * re[i] + im[i] * im[i]);
    // The sum of two NaNs is the NaN of whichever operand the processor takes first, and the
    // compiler may order the operands of the addition either way: then any NaN is the answer.
    const auto same = [plain, bothNaN = std::isnan(re[i]) && std::isnan(im[i])](double x) {
      return bothNaN ? std::isnan(x) : sameBits(x, plain);
    };
    ASSERT_TRUE(same(out[i])) << "element " << i << ": |" << re[i] << ", " << im[i] << "|";
    ASSERT_TRUE(same(hypotenuse(re[i], im[i]))) << "element " << i;
    for (std::size_t p = 0; p < onPaths.size(); ++p) {
      ASSERT_TRUE(same(onPaths[p][i])) << "path " << p << " element " << i;
    }
  }
}

// The index of the first strict maximum above -1.0, one element at a time.
std::int32_t plainPeakIndex(const std::vector<double>& values, std::int32_t count) {
  double best = -1.0;
  std::int32_t b = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (best < values[i]) {
      best = values[i];
      b = i;
    }
  }
  return b;
}

TEST(FindPeakScan, PicksThePlainScansMaximum) {
  // findPeak's answer depends on the maximum's index and its two neighbours only. So, with b the
  // plain scan's index, it must be 0.0 for b == 0 and otherwise what it gives for a record that
  // keeps values[b - 1 .. b + 1] and lowers everything else below -1.0, where b is the only
  // candidate left.
  struct Case {
    double specialShare;
    double low;
    double high;
  };
  const Case cases[] = {
      {0.0, -1.0, 1.0}, {0.1, -1.0, 1.0}, {0.5, -2.0, 0.0}, {1.0, -1.0, 1.0}, {0.3, -1.5, -0.5}};
  std::uint64_t seed = 40;
  for (const Case& c : cases) {
    for (const std::int32_t count : {1, 2, 17, 255, 256, 257, 600, 8192}) {
      // One element more than count: findPeak may read values[count] as a neighbour.
      const std::vector<double> values = test_values::mixedRecord(
          static_cast<std::size_t>(count) + 1, seed++, c.specialShare, c.low, c.high);
      const double peak = signalDsp.findPeak(values.data(), count);
      const std::int32_t b = plainPeakIndex(values, count);
      if (b == 0) {
        EXPECT_TRUE(sameBits(peak, 0.0)) << "count " << count << " seed " << seed - 1;
        continue;
      }
      std::vector<double> isolated(values.size(), -2.0);
      for (std::int32_t k = b - 1; k <= b + 1; ++k) {
        isolated[k] = values[k];
      }
      EXPECT_TRUE(sameBits(peak, signalDsp.findPeak(isolated.data(), count)))
          << "count " << count << " seed " << seed - 1 << " index " << b;
    }
  }
}

}  // namespace
