/*
 * Draws synthetic spectra through writeSpectrumPicture and judges the resulting SVG by its texts,
 * class names and marker positions. Spectrum builds the points, a test puts them into a
 * SpectrumTrace, and picture turns the traces into one string that the SVG helpers then search.
 * One test sets a low fundamental against a high one over the same frequency range; the other
 * draws a trace that has no points.
 */
#include "plot/SpectrumPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "SvgTextBoxes.h"
#include "ViewerTestSupport.h"

namespace {

using scopedsp::plot::SaveStatus;
using scopedsp::plot::SpectrumTrace;
using scopedsp::plot::ToneMark;

// A status other than ok is recorded without ending the test, so the text still comes back and the
// later checks run on it.
std::string picture(const std::vector<SpectrumTrace>& traces) {
  return viewer_test::writtenToStream([&](std::FILE* out) {
    EXPECT_EQ(scopedsp::plot::writeSpectrumPicture(out, {"tone.csv", "spectra", {}}, traces),
              SaveStatus::ok);
  });
}

// A flat floor at -100 dB from binWidth to count * binWidth, with peaks at the tones.
struct Spectrum {
  // Parallel arrays: index i holds bin i + 1, since a bin at 0 Hz would have no place on a
  // logarithmic axis.
  std::vector<double> frequencies;
  std::vector<double> levels;
  Spectrum(double binWidth, std::size_t count, const std::vector<ToneMark>& tones) {
    for (std::size_t k = 1; k <= count; ++k) {
      frequencies.push_back(binWidth * static_cast<double>(k));
      levels.push_back(-100.0);
      for (const ToneMark& tone : tones) {
        // Half a bin of tolerance absorbs rounding and still picks one bin: at width 100 a 1000 Hz
        // tone matches k = 10 but neither 900 nor 1100 Hz. A tone exactly halfway between two bins
        // would match neither.
        if (std::fabs(frequencies.back() - tone.frequency) < binWidth / 2) {
          levels.back() = tone.level;
        }
      }
    }
  }
};

TEST(SpectrumPicture, TheAxisIsLogarithmicWhenTheHarmonicsWouldCrowdALinearOne) {
  // 1 kHz in a spectrum up to 500 kHz: logarithmic, decades labelled; 100 kHz: linear in kHz.
  const std::vector<ToneMark> low = {{1000.0, -3.0, 1}, {2000.0, -50.0, 2}, {3000.0, -60.0, 3}};
  const std::vector<ToneMark> high = {{100e3, -3.0, 1}, {200e3, -50.0, 2}, {300e3, -60.0, 3}};
  const Spectrum lowSpectrum(100.0, 5000, low);
  const Spectrum highSpectrum(100.0, 5000, high);
  const scopedsp::plot::FigureRow rows[] = {{"H1 1.000 kHz", "-3.00 dB"}};
  SpectrumTrace trace;
  trace.name = "CH1";
  trace.levelUnit = "dB re 1 V";
  trace.frequencies = lowSpectrum.frequencies;
  trace.levels = lowSpectrum.levels;
  trace.tones = low;
  trace.noiseFloor = -100.0;
  trace.figures = rows;
  std::string svg = picture({trace});
  EXPECT_EQ(viewer_test::xmlWellFormednessError(svg), "");
  EXPECT_EQ(plot_test::textBoxFaults(svg), std::vector<std::string>{});
  EXPECT_EQ(plot_test::textsOfClass(svg, "xtick"),
            (std::vector<std::string>{"100 Hz", "1 kHz", "10 kHz", "100 kHz"}));
  EXPECT_EQ(plot_test::textsOfClass(svg, "xtitle"), std::vector<std::string>{"frequency (Hz)"});
  EXPECT_EQ(plot_test::textsOfClass(svg, "tone-label"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(plot_test::textsOfClass(svg, "figure-value"), std::vector<std::string>{"-3.00 dB"});
  EXPECT_NE(svg.find("class=\"noise-floor\""), std::string::npos);

  // Name, noise floor and figures stay from the first picture; only the points and the tones
  // change.
  trace.frequencies = highSpectrum.frequencies;
  trace.levels = highSpectrum.levels;
  trace.tones = high;
  svg = picture({trace});
  EXPECT_EQ(plot_test::textBoxFaults(svg), std::vector<std::string>{});
  EXPECT_EQ(plot_test::textsOfClass(svg, "xtitle"), std::vector<std::string>{"frequency (kHz)"});
  EXPECT_EQ(plot_test::textsOfClass(svg, "xtick").front(), "0");
  // The tones are circled where their peaks are: the fundamental above the others.
  const std::regex circle("<circle class=\"tone\" cx=\"([0-9.]+)\" cy=\"([0-9.]+)\"");
  // SVG y grows downwards, so levels of -3, -50 and -60 dB must give rising cy values, provided
  // the circles are written in the order of the tones.
  std::vector<double> ys;
  for (std::sregex_iterator it(svg.begin(), svg.end(), circle), end; it != end; ++it) {
    ys.push_back(std::stod((*it)[2].str()));
  }
  ASSERT_EQ(ys.size(), 3u);
  EXPECT_LT(ys[0], ys[1]);
  EXPECT_LT(ys[1], ys[2]);
}

TEST(SpectrumPicture, WithoutPointsThePanelSaysSoAndWhy) {
  SpectrumTrace trace;
  trace.name = "CH2";
  trace.note = "too few samples for a spectrum";
  const std::string svg = picture({trace});
  EXPECT_EQ(viewer_test::xmlWellFormednessError(svg), "");
  EXPECT_EQ(plot_test::textBoxFaults(svg), std::vector<std::string>{});
  EXPECT_EQ(plot_test::textsOfClass(svg, "nodata"), std::vector<std::string>{"no spectrum"});
  EXPECT_EQ(plot_test::textsOfClass(svg, "warning"),
            std::vector<std::string>{"too few samples for a spectrum"});
}

}  // namespace
