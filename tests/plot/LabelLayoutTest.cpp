/*
 * Checks how placeLabels turns wanted positions along one axis into labels at least a given size
 * apart within a range. The tests reach it mostly through one helper that supplies the output
 * buffer, first with hand-computed layouts, then with random ones checked for spacing, range and
 * coverage, and last with input that yields no labels.
 */
#include "plot/LabelLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using scopedsp::plot::PlacedLabel;
using scopedsp::plot::placeLabels;

std::vector<PlacedLabel> placed(const std::vector<double>& wanted, double size, double low,
                                double high, bool merge) {
  // One slot per wanted position is enough because merging only lowers the number of labels; the
  // returned count then trims the unused slots.
  std::vector<PlacedLabel> out(wanted.size());
  out.resize(placeLabels(wanted, size, low, high, merge, out));
  return out;
}

TEST(LabelLayout, CloseLevelsMergeAndTheRestMoveApart) {
  // Two levels 5 px apart merge into one label between them; the one 20 px on keeps its place.
  std::vector<PlacedLabel> labels = placed({50.0, 55.0, 75.0}, 13.0, 0.0, 170.0, true);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_DOUBLE_EQ(labels[0].at, 52.5);
  EXPECT_EQ(labels[0].first, 0);
  EXPECT_EQ(labels[0].count, 2);
  EXPECT_DOUBLE_EQ(labels[1].at, 75.0);
  EXPECT_EQ(labels[1].first, 2);
  EXPECT_EQ(labels[1].count, 1);

  // Without merging they are moved just enough, and the bottom one is pushed back up from the
  // end of the room.
  labels = placed({150.0, 160.0, 165.0}, 13.0, 0.0, 170.0, false);
  ASSERT_EQ(labels.size(), 3u);
  // Working back from the end: 170, then 170 - 13 = 157, then 157 - 13 = 144.
  EXPECT_DOUBLE_EQ(labels[2].at, 170.0);
  EXPECT_DOUBLE_EQ(labels[1].at, 157.0);
  EXPECT_DOUBLE_EQ(labels[0].at, 144.0);
}

TEST(LabelLayout, NoTwoLabelsAreCloserThanTheirSizeWhateverTheyWant) {
  std::mt19937 random(27);
  std::uniform_real_distribution<double> position(0.0, 170.0);
  for (int trial = 0; trial < 200; ++trial) {
    // One to twelve positions; twelve labels need 12 * 13 = 156, which fits in 170.
    std::vector<double> wanted(1 + trial % 12);
    for (double& w : wanted) {
      w = position(random);
    }
    std::sort(wanted.begin(), wanted.end());
    for (const bool merge : {false, true}) {
      const std::vector<PlacedLabel> labels = placed(wanted, 13.0, 0.0, 170.0, merge);
      std::int32_t covered = 0;
      for (std::size_t i = 0; i < labels.size(); ++i) {
        // Each label starts where the previous one's run ended, so no position is skipped or
        // counted twice.
        EXPECT_EQ(labels[i].first, covered);
        covered += labels[i].count;
        if (i > 0) {
          EXPECT_GE(labels[i].at - labels[i - 1].at, 13.0 - 1e-9);
        }
        // Within the room whenever all fit in it.
        if (labels.size() * 13.0 <= 170.0) {
          EXPECT_GE(labels[i].at, -1e-9);
          EXPECT_LE(labels[i].at, 170.0 + 1e-9);
        }
      }
      EXPECT_EQ(covered, static_cast<std::int32_t>(wanted.size()));
    }
  }
}

TEST(LabelLayout, EdgesPlaceNothing) {
  EXPECT_TRUE(placed({}, 13.0, 0.0, 100.0, true).empty());
  // One NaN rejects the whole input, including the valid 1.0.
  EXPECT_TRUE(placed({1.0, NAN}, 13.0, 0.0, 100.0, true).empty());
  EXPECT_TRUE(placed({1.0}, 0.0, 0.0, 100.0, true).empty());
  std::vector<PlacedLabel> small(1);
  // Two positions need two slots, even though 1.0 and 2.0 are close enough to merge into one
  // label.
  EXPECT_EQ(placeLabels(std::vector<double>{1.0, 2.0}, 13.0, 0.0, 100.0, true, small), 0u);
  // The micro sign is two UTF-8 bytes but counts once: 11 characters at 0.6 of the size 10 give
  // 66.
  EXPECT_DOUBLE_EQ(scopedsp::plot::estimatedTextWidth("high 3.3 \xC2\xB5V", 10.0), 6.0 * 11);
}

}  // namespace
