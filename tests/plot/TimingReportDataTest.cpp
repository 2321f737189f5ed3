// The data of the report's jitter and eye panes: the TIE histogram, the jitter spectrum reduced
// for a linear axis, and the "timing" entry of a channel (what the page's script draws).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DecodedBase64.h"
#include "ReportData.h"
#include "TimingReport.h"

namespace {

using scopedsp::cli::ValueHistogram;
using scopedsp::cli::valueHistogram;

using report_test::decodedBase64;

// Reads the decoded bytes as values of T in the machine's own byte order, so T must be trivially
// copyable and match the type that was encoded. The division drops an incomplete last value: 10
// bytes give two floats. Copying avoids reading a T from a byte buffer through a cast pointer.
template <class T>
std::vector<T> arrayOf(const std::string& text) {
  const std::vector<unsigned char> bytes = decodedBase64(text);
  std::vector<T> values(bytes.size() / sizeof(T));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

// The range is the smallest and largest finite value, compared exactly; with no finite value it is
// 0 to 0 and there are no bins.
TEST(TimingReportData, TheTieHistogramHoldsEveryFiniteValueInItsBin) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> values;
    double low, high;
    std::vector<std::uint32_t> counts;
  };
  // For 0 .. 9 the bins are 0.9 wide: 8 falls at 8.89, in bin 8, but 9 falls at 10.0, one past the
  // end, and so has to be counted in the last bin.
  const Case cases[] = {
      {{}, 0.0, 0.0, {}},
      {{nan, inf}, 0.0, 0.0, {}},
      // All equal: one bin.
      {{3e-12, 3e-12, nan, 3e-12}, 3e-12, 3e-12, {3}},
      // Ten values 0 .. 9 in ten bins (the fewest): one each, the largest in the last bin.
      {{9, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 0.0, 9.0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      // Non-finite values are left out; -inf would otherwise stretch the range.
      {{-inf, 0, 0, 0, 10, nan}, 0.0, 10.0, {3, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    const ValueHistogram h = valueHistogram(c.values);
    EXPECT_EQ(h.counts, c.counts);
    EXPECT_EQ(h.low, c.low);
    EXPECT_EQ(h.high, c.high);
  }
}

TEST(TimingReportData, TheTieHistogramsBinsFollowTheCountOfValues) {
  // The fixed seed repeats the same draws on each run of a build. All cases share the generator,
  // so reordering them changes their values.
  std::mt19937_64 random(7);
  std::normal_distribution<double> gauss(0.0, 2e-12);
  // (values, bins): ceil(2 * cbrt(n)) within 10 ... 200.
  const std::pair<std::size_t, std::size_t> cases[] = {
      {20, 10}, {1000, 20}, {3000, 29}, {20000, 55}, {2000000, 200}};
  // For 3000 values, 2 * 14.42 = 28.84 rounds up to 29 bins. 20 values would give 6 and are raised
  // to 10; 2000000 would give 252 and are held at 200.
  for (const auto& [n, bins] : cases) {
    std::vector<double> values(n);
    for (double& v : values) {
      v = gauss(random);
    }
    const ValueHistogram h = valueHistogram(values);
    // Fatal on a mismatch, because bins is used as an index into the counts below.
    ASSERT_EQ(h.counts.size(), bins) << n;
    std::uint64_t total = 0;
    for (const std::uint32_t count : h.counts) {
      total += count;
    }
    EXPECT_EQ(total, n);
    EXPECT_EQ(h.low, *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(h.high, *std::max_element(values.begin(), values.end()));
    // A Gaussian's middle bins hold the most, its outer ones few.
    if (n >= 1000) {
      // 20 values in ten bins average two per bin, too few for a factor of ten to hold reliably,
      // so the smallest case is left out.
      EXPECT_GT(h.counts[bins / 2], 10 * std::max(h.counts.front(), h.counts.back())) << n;
    }
  }
}

// 10000 bins into 2000 columns is five bins per column. Bins 1234 and 1235 are neighbours, so the
// smaller one must not displace the larger where they share a column.
TEST(TimingReportData, TheJitterSpectrumKeepsTheLargestBinOfEachColumn) {
  // DC and 10000 bins of 10 Hz; a line at bin 1234, DC larger still (it is left out).
  std::vector<double> amplitudes(10001, 1e-15);
  amplitudes[0] = 1e-9;
  amplitudes[1234] = 7e-12;
  amplitudes[1235] = 3e-12;
  const scopedsp::cli::ReducedSpectrum reduced =
      scopedsp::cli::largestPerColumn(amplitudes, 10.0, 2000);
  ASSERT_EQ(reduced.frequencies.size(), 2000u);
  ASSERT_EQ(reduced.amplitudes.size(), 2000u);
  // The bins near the start all hold 1e-15, so expecting 10.0, the frequency of bin 1, also means
  // that a tie keeps the first bin of the column.
  EXPECT_EQ(reduced.frequencies.front(), 10.0);
  double largest = 0.0;
  double at = 0.0;
  for (std::size_t i = 0; i < reduced.amplitudes.size(); ++i) {
    if (reduced.amplitudes[i] > largest) {
      largest = reduced.amplitudes[i];
      at = reduced.frequencies[i];
    }
    if (i > 0) {
      EXPECT_GT(reduced.frequencies[i], reduced.frequencies[i - 1]);
    }
  }
  EXPECT_EQ(largest, 7e-12);
  // A column reports the frequency of its largest bin, 1234 * 10 Hz, not that of its edge or
  // middle.
  EXPECT_EQ(at, 12340.0);
  // A spectrum of fewer bins than columns is kept whole (past DC); none without bins past DC.
  const std::vector<double> few = {5.0, 1.0, 2.0, 3.0};
  // The 5.0 at DC is dropped, and bins 1 to 3 at 0.5 Hz spacing give 0.5, 1.0 and 1.5.
  const scopedsp::cli::ReducedSpectrum whole = scopedsp::cli::largestPerColumn(few, 0.5, 10);
  EXPECT_EQ(whole.frequencies, (std::vector<double>{0.5, 1.0, 1.5}));
  EXPECT_EQ(whole.amplitudes, (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_TRUE(
      scopedsp::cli::largestPerColumn(std::vector<double>{1.0}, 1.0, 10).amplitudes.empty());
}

// Converts the same picture twice: first with fit, spectrum and bathtub unset, where each must be
// null beside its reason, then with all three filled in.
TEST(TimingReportData, TheTimingEntryCarriesWhatThePanesDraw) {
  scopedsp::cli::TimingPicture timing;
  timing.edgeTimes = {1e-6, 2e-6, 3e-6, 4e-6};
  timing.tie = {-2e-12, 1e-12, 0.5e-12, 0.5e-12};
  timing.fitReason = "too few edges for the tails: 4, at least 1000 needed";
  timing.spectrumReason = "the jitter spectrum is taken with --jitter";
  timing.hasEye = true;
  timing.histogram.timeBins = 4;
  timing.histogram.levelBins = 3;
  timing.histogram.levelLow = -1.0;
  timing.histogram.levelHigh = 1.0;
  // Twelve counts, one for each pair of the 4 time bins and 3 level bins.
  timing.histogram.counts = {0, 5, 0, 1, 0, 0, 0, 0, 2, 0, 7, 0};
  timing.mask = {{{0.25, 0.5}, {0.5, 0.75}, {0.75, 0.5}}};
  timing.zeroLevel = -0.9;
  timing.amplitude = 1.8;
  timing.hits = {{0.5, 0.1}, {0.25, -0.2}};
  timing.bathtubReason = "too few edges for the tails";
  const nlohmann::json entry = scopedsp::cli::timingJson(timing);

  // Edge times are read back as doubles and must be exact. The TIE values are read as floats, so
  // the expected ones are narrowed the same way before comparing.
  EXPECT_EQ(arrayOf<double>(entry["tie"]["times"]), timing.edgeTimes);
  const std::vector<float> tie = arrayOf<float>(entry["tie"]["values"]);
  ASSERT_EQ(tie.size(), timing.tie.size());
  for (std::size_t i = 0; i < tie.size(); ++i) {
    EXPECT_EQ(tie[i], static_cast<float>(timing.tie[i]));
  }
  const nlohmann::json& histogram = entry["tie"]["histogram"];
  const std::vector<std::uint32_t> counts = arrayOf<std::uint32_t>(histogram["counts"]);
  // The number of bins comes from the entry itself; what is checked is that the array agrees with
  // it and that the total covers all four TIE values.
  EXPECT_EQ(counts.size(), histogram["bins"].get<std::size_t>());
  EXPECT_EQ(histogram["total"].get<std::uint64_t>(), 4u);
  EXPECT_EQ(histogram["low"].get<double>(), -2e-12);
  EXPECT_EQ(histogram["high"].get<double>(), 1e-12);
  EXPECT_TRUE(entry["fit"].is_null());
  EXPECT_EQ(entry["fitReason"], timing.fitReason);
  EXPECT_TRUE(entry["spectrum"].is_null());
  EXPECT_EQ(entry["spectrumReason"], timing.spectrumReason);

  const nlohmann::json& eye = entry["eye"];
  EXPECT_EQ(arrayOf<std::uint32_t>(eye["counts"]), timing.histogram.counts);
  EXPECT_EQ(eye["nonzeroBins"].get<int>(), 4);  // 5, 1, 2 and 7
  EXPECT_EQ(eye["mask"], nlohmann::json::parse("[[[0.25,0.5],[0.5,0.75],[0.75,0.5]]]"));
  // The pairs are flattened into one array, first and second member in turn, so two hits become
  // four floats.
  EXPECT_EQ(arrayOf<float>(eye["hits"]), (std::vector<float>{0.5f, 0.1f, 0.25f, -0.2f}));
  EXPECT_TRUE(entry["bathtub"].is_null());
  EXPECT_EQ(entry["bathtubReason"], timing.bathtubReason);

  // With a fit, a spectrum and a bathtub curve.
  timing.fit = scopedsp::DualDirac{};
  timing.fit->sigmaLeft = 2e-12;
  timing.fit->rj = 2.5e-12;
  // The amplitude at index 0 is DC and is left out, so four amplitudes at 1e3 spacing give the
  // three frequencies 1e3, 2e3 and 3e3.
  timing.spectrum = scopedsp::JitterSpectrum{1e3, {0.0, 1e-12, 4e-12, 2e-12}, {{2e3, 4e-12}}};
  timing.bathtub = {{0.0, 0.5}, {0.5, 1e-30}, {1.0, 0.5}};
  const nlohmann::json full = scopedsp::cli::timingJson(timing);
  EXPECT_EQ(full["fit"]["sigmaLeft"].get<double>(), 2e-12);
  EXPECT_EQ(full["fit"]["rj"].get<double>(), 2.5e-12);
  EXPECT_EQ(arrayOf<double>(full["spectrum"]["frequencies"]), (std::vector<double>{1e3, 2e3, 3e3}));
  EXPECT_EQ(full["spectrum"]["lines"][0]["frequency"].get<double>(), 2e3);
  EXPECT_EQ(arrayOf<double>(full["bathtub"]["phases"]), (std::vector<double>{0.0, 0.5, 1.0}));
  // Read back as doubles, so even 1e-30 must return exactly.
  EXPECT_EQ(arrayOf<double>(full["bathtub"]["ber"]), (std::vector<double>{0.5, 1e-30, 0.5}));
}

}  // namespace
