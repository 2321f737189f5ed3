#include "plot/ChannelPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "SvgTextBoxes.h"
#include "ViewerTestSupport.h"

namespace {

using scopedsp::plot::FigureRow;
using scopedsp::plot::LevelKind;
using scopedsp::plot::LevelLine;
using scopedsp::plot::Marker;
using scopedsp::plot::SaveStatus;
using scopedsp::plot::Trace;

std::string picture(std::string_view title, const std::vector<Trace>& traces) {
  return viewer_test::writtenToStream([&](std::FILE* out) {
    EXPECT_EQ(scopedsp::plot::writeChannelPicture(out, {title, {}, {}}, traces), SaveStatus::ok);
  });
}

// The numeric attribute name="..." of every element that matches prefix.
std::vector<double> attributes(const std::string& svg, const std::string& prefix,
                               const std::string& name) {
  // [^>]* keeps the match inside one tag, and \b keeps "x" from matching the end of "cx". A value
  // written with an exponent or as nan does not fit the pattern and is missing from the result, so
  // callers check the number of values.
  const std::regex element(prefix + "[^>]*\\b" + name + "=\"([-0-9.]+)\"");
  std::vector<double> values;
  for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
    values.push_back(std::strtod((*it)[1].str().c_str(), nullptr));
  }
  return values;
}

// The y pixel of every vertex of the n-th data line.
std::vector<double> lineYs(const std::string& svg, int n) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    // Each search starts one past the previous hit, so n = 1 stops at the second data line. The
    // picture must hold at least n + 1 of them.
    at = svg.find("<path class=\"data\"", at + 1);
  }
  // The leading space keeps the end of a longer attribute name such as id from matching; 4 is the
  // length of the searched text.
  const std::size_t start = svg.find(" d=\"", at) + 4;
  const std::string d = svg.substr(start, svg.find('"', start) - start);
  std::vector<double> ys;
  const std::regex vertex("[ML]([-0-9.]+) ([-0-9.]+)");
  for (std::sregex_iterator it(d.begin(), d.end(), vertex), end; it != end; ++it) {
    ys.push_back(std::strtod((*it)[2].str().c_str(), nullptr));
  }
  return ys;
}

// Each period is half samples at 0 followed by half at 2, so with half = 50 the rises fall at
// samples 50, 150, 250 and so on.
struct SquareWave {
  std::vector<double> samples;
  SquareWave(int periods, int half) {
    for (int p = 0; p < periods; ++p) {
      samples.insert(samples.end(), static_cast<std::size_t>(half), 0.0);
      samples.insert(samples.end(), static_cast<std::size_t>(half), 2.0);
    }
  }
};

TEST(ChannelPicture, OnePanelPerChannelWithItsLevelsAndCrossings) {
  const SquareWave square(5, 50);
  std::vector<double> sine(1000);
  for (std::size_t i = 0; i < sine.size(); ++i) {
    sine[i] = 0.3 * std::sin(2.0 * M_PI * static_cast<double>(i) / 200.0);
  }
  const LevelLine squareLevels[] = {{0.0, "low"}, {1.0, "50 %"}, {2.0, "high"}};
  // Rising crossings of the middle level at 50, 150, 250 samples of 1 µs.
  const Marker crossings[] = {{50e-6, 1.0}, {150e-6, 1.0}, {250e-6, 1.0}};
  std::vector<Trace> traces(2);
  traces[0].name = "CH1";
  traces[0].unit = "V";
  traces[0].values = square.samples;
  traces[0].startTime = 0.0;
  traces[0].sampleInterval = 1e-6;
  traces[0].levels = squareLevels;
  traces[0].markers = crossings;
  traces[1].name = "CH2 <out>";
  traces[1].unit = "A";
  traces[1].values = sine;
  traces[1].startTime = 0.0;
  traces[1].sampleInterval = 1e-6;

  const std::string svg = picture("capture & co.csv", traces);
  EXPECT_EQ(viewer_test::xmlWellFormednessError(svg), "");
  EXPECT_NE(svg.find("<title>capture &amp; co.csv</title>"), std::string::npos);
  EXPECT_NE(svg.find(">CH2 &lt;out&gt; (A)</text>"), std::string::npos);

  // Two lines; the level lines of the first panel sit where its data is at those values.
  const std::vector<double> squareYs = lineYs(svg, 0);
  ASSERT_FALSE(squareYs.empty());
  double top = squareYs[0];
  double bottom = squareYs[0];
  for (const double y : squareYs) {
    top = std::fmin(top, y);
    bottom = std::fmax(bottom, y);
  }
  const std::vector<double> levelYs = attributes(svg, "<line class=\"level\"", "y1");
  ASSERT_EQ(levelYs.size(), 3u);
  // Drawn from the top down.
  EXPECT_NEAR(levelYs[0], top, 0.11);
  EXPECT_NEAR(levelYs[1], (top + bottom) / 2.0, 0.11);
  EXPECT_NEAR(levelYs[2], bottom, 0.11);
  EXPECT_FALSE(lineYs(svg, 1).empty());

  // The crossings are on the middle level, evenly spaced like their times, and inside the
  // first panel (which ends above the second).
  const std::vector<double> cx = attributes(svg, "<circle class=\"crossing\"", "cx");
  const std::vector<double> cy = attributes(svg, "<circle class=\"crossing\"", "cy");
  ASSERT_EQ(cx.size(), 3u);
  ASSERT_EQ(cy.size(), 3u);
  EXPECT_NEAR(cx[2] - cx[1], cx[1] - cx[0], 0.11);
  for (const double y : cy) {
    EXPECT_NEAR(y, levelYs[1], 0.11);
  }
  const std::vector<double> sineYs = lineYs(svg, 1);
  for (const double y : sineYs) {
    EXPECT_GT(y, bottom);
  }
}

TEST(ChannelPicture, EdgesStayWellFormed) {
  const std::vector<double> nothingFinite = {NAN, INFINITY, -INFINITY};
  const std::vector<double> one = {4.0};
  // The loop ends with a search for "nan" anywhere in the text, so the NaN level must lose its
  // label too. "huge" must still appear, although 1e308 is far from the only sample, 4.
  const LevelLine odd[] = {{NAN, "nan level"}, {1e308, "huge"}};
  // One marker has a time of -1 and the other a NaN time; neither may draw a circle.
  const Marker outside[] = {{-1.0, 0.0}, {NAN, 1.0}};
  struct Case {
    std::vector<double> values;
    bool levels;
    std::string expectedText;
  };
  const Case cases[] = {
      {nothingFinite, false, "no data"}, {one, true, "huge"}, {{}, false, "no data"}};
  for (const Case& c : cases) {
    Trace trace;
    trace.name = "X";
    trace.values = c.values;
    trace.sampleInterval = 1e-3;
    if (c.levels) {
      trace.levels = odd;
      trace.markers = outside;
    }
    const std::string svg = picture("edge", {trace});
    EXPECT_EQ(viewer_test::xmlWellFormednessError(svg), "");
    EXPECT_NE(svg.find(c.expectedText), std::string::npos);
    EXPECT_EQ(svg.find("<circle"), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
  }
  // Without any trace the call must still report ok, which picture() checks, and write a complete
  // document.
  EXPECT_EQ(viewer_test::xmlWellFormednessError(picture("no channels", {})), "");
}

TEST(ChannelPicture, CloseLevelsShareALabelAndNoTextCoversAnother) {
  // A record barely above its noise: its five levels lie within a few pixels of each other,
  // as on a capture of a flat line with two codes.
  std::vector<double> flat(4000);
  for (std::size_t i = 0; i < flat.size(); ++i) {
    flat[i] = 9.2 + ((i * 7919) % 13 == 0 ? 0.4 : 0.0) + 10.0 * (i > 3000 ? 1.0 : 0.0);
  }
  const LevelLine levels[] = {{19.2, "high 19.20 V", LevelKind::state},
                              {19.0, "90 %", LevelKind::reference},
                              {14.2, "50 %", LevelKind::reference},
                              {9.4, "10 %", LevelKind::reference},
                              {9.2, "low 9.200 V", LevelKind::state}};
  const FigureRow figures[] = {{"frequency", "1.000 kHz"}, {"amplitude", "10.00 V"}};
  const std::string_view warnings[] = {
      "the record's time steps are not uniform: they differ from their median by up to 3.2 % "
      "(rows 17 to 4000); the figures assume the median step, and this sentence is long enough "
      "to be wrapped over two lines of the picture"};
  Trace trace;
  trace.name = "CH4";
  trace.unit = "V";
  trace.values = flat;
  trace.sampleInterval = 8e-6;
  trace.levels = levels;
  trace.figures = figures;
  trace.warnings = warnings;
  const std::string_view fileWarnings[] = {"no time base in the file"};
  const std::string svg = viewer_test::writtenToStream([&](std::FILE* out) {
    EXPECT_EQ(scopedsp::plot::writeChannelPicture(
                  out, {"scope.csv", "generic-csv, 1 channel", fileWarnings}, {&trace, 1}),
              SaveStatus::ok);
  });
  EXPECT_EQ(viewer_test::xmlWellFormednessError(svg), "");
  EXPECT_EQ(plot_test::textBoxFaults(svg), std::vector<std::string>{});
  // The high state and the 90 % line are closer than a label is high: one label; the 10 % line
  // and the low state likewise; the 50 % line keeps its own.
  EXPECT_EQ(plot_test::textsOfClass(svg, "level-label"),
            (std::vector<std::string>{"high 19.20 V, 90 %", "50 %", "10 %, low 9.200 V"}));
  EXPECT_EQ(plot_test::textsOfClass(svg, "figure-name"),
            (std::vector<std::string>{"frequency", "amplitude"}));
  EXPECT_EQ(plot_test::textsOfClass(svg, "figure-value"),
            (std::vector<std::string>{"1.000 kHz", "10.00 V"}));
  const std::vector<std::string> shown = plot_test::textsOfClass(svg, "warning");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "no time base in the file");
  EXPECT_EQ(shown[1] + " " + shown[2], warnings[0]);
  EXPECT_EQ(plot_test::textsOfClass(svg, "subtitle"),
            std::vector<std::string>{"generic-csv, 1 channel"});
  // Both kinds of level are drawn, so both are in the legend; no crossing is marked.
  EXPECT_EQ(plot_test::textsOfClass(svg, "legend"),
            (std::vector<std::string>{"state level", "reference level"}));
  // The time axis (32 ms) is in milliseconds and says so; the value axis in volts.
  EXPECT_EQ(plot_test::textsOfClass(svg, "xtitle"), std::vector<std::string>{"time (ms)"});
  EXPECT_EQ(plot_test::textsOfClass(svg, "ytitle"), std::vector<std::string>{"V"});
  EXPECT_EQ(plot_test::textsOfClass(svg, "xtick").back(), "30");
}

}  // namespace
