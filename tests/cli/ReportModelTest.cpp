// The report's data model on its own: this test is built with the tool's folder as its only
// include path and without the picture library, so the model compiles from plain types alone.
// It checks what the declarations say a fresh model holds.
#include <gtest/gtest.h>

#include <type_traits>

#include "Report.h"

namespace {

using namespace scopedsp::cli;

static_assert(std::is_aggregate_v<CrossingMark> && std::is_aggregate_v<OverlayLevel>,
              "the marks are plain data, filled with braces");

TEST(ReportModel, AFreshModelSaysNothingIsMeasuredYet) {
  const Measurement m;
  EXPECT_FALSE(m.value.has_value());
  EXPECT_EQ(m.count, 0);
  EXPECT_FALSE(m.mean || m.min || m.max || m.stddev || m.cycles);
  const FileReport file;
  EXPECT_EQ(file.xUnit, "s");
  EXPECT_EQ(file.segmentCount, 1);
  EXPECT_EQ(file.segment, 0);
  EXPECT_FALSE(file.error.has_value());
  const ChannelOverlay overlay;
  EXPECT_TRUE(overlay.levels.empty() && overlay.crossings.empty());
  EXPECT_EQ(overlay.timing, nullptr);
}

TEST(ReportModel, CrossingsKeepTheirTimeAndLevel) {
  ChannelReport channel;
  channel.overlay.crossings.push_back({2.5e-6, 1.65});
  channel.overlay.crossings.push_back({7.5e-6, -0.5});
  const ChannelReport copy = channel;
  ASSERT_EQ(copy.overlay.crossings.size(), 2u);
  EXPECT_EQ(copy.overlay.crossings[0].time, 2.5e-6);
  EXPECT_EQ(copy.overlay.crossings[0].value, 1.65);
  EXPECT_EQ(copy.overlay.crossings[1].time, 7.5e-6);
  EXPECT_EQ(copy.overlay.crossings[1].value, -0.5);
}

}  // namespace
