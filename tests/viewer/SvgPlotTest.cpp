/*
 * Renders small graph texts to SVG in memory and checks the picture by reading it back. render()
 * parses the text, writes the picture to a temporary stream and returns its bytes; textsOfClass(),
 * titleElement() and dataLine() then pull out titles, labels and line vertices for the tests to
 * compare. The cases cover size, titles and escaping, axis labels over extreme ranges, non-finite
 * data and a stream that refuses output. The last test turns to the XML checker itself, because
 * the others rely on its empty result meaning a well-formed document.
 */
#include "viewer/SvgPlot.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "ViewerTestSupport.h"

namespace {

using viewer_test::unescapeXml;
using viewer_test::xmlWellFormednessError;

// Each row is index, tab and value with six decimals. The buffer suits values of moderate size:
// snprintf cuts a row that does not fit, newline included, so tests with extreme values format
// their own rows.
std::string rowsOf(const std::vector<double>& values) {
  std::string text;
  char row[64];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(row, sizeof row, "%d\t%f\n", static_cast<int>(i), values[i]);
    text += row;
  }
  return text;
}

std::string headers(const std::string& title, const std::string& xAxis, const std::string& yAxis) {
  return "#@graph.title " + title + "\n#@graph.xaxis.title " + xAxis + "\n#@graph.yaxis.title " +
         yAxis + "\n";
}

// The picture of a graph data file's text, as the viewer writes it.
std::string render(const std::string& fileText, std::string_view fileName = "test.dat") {
  grafor::GraphData data;
  grafor::ParseError error;
  EXPECT_EQ(grafor::parseGraphText(fileText, data, error), grafor::ParseStatus::ok)
      << error.message;
  std::FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(grafor::writeSvg(out, data, fileName), grafor::SaveStatus::ok);
  std::string svg;
  // A stream opened for update needs a repositioning call between writing and reading; this one
  // also goes back to the first byte.
  std::rewind(out);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
    svg.append(buffer, got);
  }
  std::fclose(out);
  return svg;
}

// The visible texts of the <text> elements of a class, entities resolved.
std::vector<std::string> textsOfClass(const std::string& svg, const std::string& cssClass) {
  // The class must be the first attribute and the text must hold no child element, as [^<]* stops
  // at the next tag. cssClass goes into the expression as it is, so it must be free of characters
  // special to regular expressions.
  const std::regex pattern("<text class=\"" + cssClass + "\"[^>]*>([^<]*)</text>");
  std::vector<std::string> texts;
  for (std::sregex_iterator it(svg.begin(), svg.end(), pattern), end; it != end; ++it) {
    texts.push_back(unescapeXml((*it)[1].str()));
  }
  return texts;
}

std::string titleElement(const std::string& svg) {
  std::smatch match;
  // Without a match the expectation fails and match[1] is an empty string, so the caller goes on
  // with an empty title.
  EXPECT_TRUE(std::regex_search(svg, match, std::regex("<title>([^<]*)</title>")));
  return unescapeXml(match[1].str());
}

struct PathPoint {
  double x;
  double y;
};

// The vertices of the data line. The attribute is found by plain searches: a regular expression
// over it would recurse once per character, and a demo-sized line holds tens of thousands.
std::vector<PathPoint> dataLine(const std::string& svg) {
  std::vector<PathPoint> points;
  const std::size_t path = svg.find("<path class=\"data\"");
  const std::size_t tagEnd = svg.find('>', path);
  const std::size_t start = svg.find(" d=\"", path);
  // A d attribute found after the end of the path tag belongs to a later element and does not
  // count. A missing path gives an empty line, which callers test for.
  if (path == std::string::npos || start == std::string::npos || start > tagEnd) {
    return points;
  }
  const std::size_t close = svg.find('"', start + 4);
  // The 4 is the length of the opening mark: a space, d, the equals sign and the quote.
  const std::string d = svg.substr(start + 4, close - (start + 4));
  // Reads absolute M and L commands alike, so vertices of all segments come back in one list and
  // breaks between segments are not visible to the tests.
  const std::regex vertex("[ML](-?[0-9.]+) (-?[0-9.]+)");
  for (std::sregex_iterator it(d.begin(), d.end(), vertex), end; it != end; ++it) {
    points.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  }
  return points;
}

TEST(ViewerSvg, DemoSizedRecordGivesASmallWellFormedTitledPicture) {
  std::vector<double> values(16384);
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < values.size(); ++i) {
    state = state * 214013u + 2531011u;
    // The noise runs from 0 to 16383, as large as the tone's amplitude, so neighbouring rows
    // differ widely and a pixel column nearly always has a separate minimum and maximum.
    values[i] = 16384.0 * std::sin(2.0 * M_PI * 32.0 * static_cast<double>(i) / 16384.0) +
                static_cast<double>((state >> 16) & 0x3FFF);
  }
  const std::string svg =
      render(headers("Generated data", "Time", "Amplitude") + rowsOf(values), "Noisy.dat");

  EXPECT_EQ(xmlWellFormednessError(svg), "");
  // 200 KiB is 12.5 bytes for each of the 16384 rows, a tight limit that keeps the picture's size
  // tied to its width instead of to the record's length.
  EXPECT_LT(svg.size(), 200u * 1024u);
  EXPECT_EQ(titleElement(svg), "Generated data");
  EXPECT_EQ(textsOfClass(svg, "title"), std::vector<std::string>{"Generated data"});
  EXPECT_EQ(textsOfClass(svg, "xaxis-title"), std::vector<std::string>{"Time"});
  EXPECT_EQ(textsOfClass(svg, "yaxis-title"), std::vector<std::string>{"Amplitude"});
  const std::vector<PathPoint> line = dataLine(svg);
  // More than one vertex per pixel column on average, and at most the two that a column's minimum
  // and maximum need.
  EXPECT_GT(line.size(), static_cast<std::size_t>(grafor::kPlotWidth));
  EXPECT_LE(line.size(), 2u * grafor::kPlotWidth);
}

TEST(ViewerSvg, SingleSampleSpikeReachesItsHeight) {
  std::vector<double> values(16384, 0.0);
  values[7777] = 1000.0;
  const std::vector<PathPoint> line = dataLine(render(rowsOf(values)));
  ASSERT_FALSE(line.empty());
  const PathPoint* top = &line[0];
  double lowest = line[0].y;
  for (const PathPoint& point : line) {
    // SVG's y grows downwards, so the smallest y is the highest point and the largest y is the
    // zero line.
    top = point.y < top->y ? &point : top;
    lowest = std::fmax(lowest, point.y);
  }
  // The spike is the data's maximum, so it is drawn near the top of the plot area, far above
  // the zero line, at its own row's position.
  EXPECT_LT(top->y, grafor::kPlotTop + 0.1 * grafor::kPlotHeight);
  EXPECT_GT(lowest - top->y, 0.8 * grafor::kPlotHeight);
  // Rows spread over the width by index / (count - 1), so the last row, 16383, sits on the right
  // edge. That is why the divisor is 16383 and not 16384.
  EXPECT_NEAR(top->x, grafor::kPlotLeft + 7777.0 / 16383.0 * grafor::kPlotWidth, 0.1);
}

TEST(ViewerSvg, MissingTitlesFallBackToTheFileName) {
  const std::string bare = render("0\t1\n1\t2\n", "CLEAN-00-GAUSS.RAW");
  EXPECT_EQ(titleElement(bare), "CLEAN-00-GAUSS.RAW");
  EXPECT_EQ(textsOfClass(bare, "title"), std::vector<std::string>{"CLEAN-00-GAUSS.RAW"});
  EXPECT_EQ(textsOfClass(bare, "xaxis-title"), std::vector<std::string>{"CLEAN-00-GAUSS.RAW"});
  EXPECT_EQ(textsOfClass(bare, "yaxis-title"), std::vector<std::string>{"CLEAN-00-GAUSS.RAW"});

  // The two blanks before the title check that leading blanks are dropped. Each title falls back
  // separately: this file names its graph but not its axes, so the axes alone take the file name.
  const std::string titled = render("#@graph.title  Spectrum\n0\t1\n", "X.DAT");
  EXPECT_EQ(textsOfClass(titled, "title"), std::vector<std::string>{"Spectrum"});
  EXPECT_EQ(textsOfClass(titled, "xaxis-title"), std::vector<std::string>{"X.DAT"});
}

TEST(ViewerSvg, TitlesAreEscapedSoThePictureStaysWellFormed) {
  struct Case {
    std::string title;
    std::string shown;
  };
  // Each byte that is not part of valid UTF-8, and each control character XML forbids, becomes
  // U+FFFD (EF BF BD). A tab is allowed and stays. The bytes ED A0 80 would encode a surrogate,
  // which UTF-8 excludes, so they give three replacements, one per byte. The entity text in the
  // third case must be escaped again and shown literally.
  const Case cases[] = {
      {"a<b>c", "a<b>c"},
      {"R&D \"quoted\" 'single'", "R&D \"quoted\" 'single'"},
      {"</text></svg>&amp;", "</text></svg>&amp;"},
      {"bell\x07 and tab\t", "bell\xEF\xBF\xBD and tab\t"},
      {"bad \xFF byte, cut \xC3", "bad \xEF\xBF\xBD byte, cut \xEF\xBF\xBD"},
      {"caf\xC3\xA9 \xE2\x84\xA6 \xF0\x9F\x93\x88", "caf\xC3\xA9 \xE2\x84\xA6 \xF0\x9F\x93\x88"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // Axis titles come from the file name here, which gets the same treatment.
    const std::string svg = render("#@graph.title " + c.title + "\n0\t1\n", c.title + ".dat");
    EXPECT_EQ(xmlWellFormednessError(svg), "") << c.title;
    EXPECT_EQ(titleElement(svg), c.shown);
    EXPECT_EQ(textsOfClass(svg, "title"), std::vector<std::string>{c.shown});
    EXPECT_EQ(textsOfClass(svg, "xaxis-title"), std::vector<std::string>{c.shown + ".dat"});
  }
}

// Labels lie within [low, high] and are consecutive multiples of one step of 1, 2 or 5 times a
// power of ten. Differences are taken on halves so that labels near the largest doubles work.
void expectRoundLabels(const std::vector<std::string>& labels, double low, double high,
                       const std::string& what) {
  // Two labels are needed to derive a step. A failed ASSERT leaves just this function; the calling
  // test carries on with its next check.
  ASSERT_GE(labels.size(), 2u) << what;
  std::vector<double> values;
  for (const std::string& label : labels) {
    values.push_back(std::stod(label));
  }
  const double observed = 2.0 * (values[1] * 0.5 - values[0] * 0.5);
  ASSERT_GT(observed, 0.0) << what;
  // Labels 0.15 and 0.2 are 0.05 apart: the logarithm is about -1.3, the decade 0.01 and the
  // multiple 5. The multiple 10 is listed because rounding can put a difference just under a power
  // of ten, for instance 0.0999999999, which yields the decade below.
  const double decade = std::pow(10.0, std::floor(std::log10(observed)));
  double step = 0.0;
  for (const double multiple : {1.0, 2.0, 5.0, 10.0}) {
    if (std::fabs(observed - multiple * decade) <= 1e-6 * observed) {
      step = multiple * decade;
    }
  }
  ASSERT_GT(step, 0.0) << what << ": labels " << labels[0] << ", " << labels[1]
                       << " are not a round step apart";
  // The first label must be a whole number of steps, as 0.15 / 0.05 = 3. The loop then requires
  // each label to lie one step after the one before.
  const double first = values[0] / step;
  EXPECT_NEAR(first, std::round(first), 1e-3) << what << ": " << labels[0];
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_NEAR(values[i] / step - first, static_cast<double>(i), 1e-3)
        << what << ": " << labels[i];
    EXPECT_GE(values[i], low) << what;
    EXPECT_LE(values[i], high) << what;
  }
}

TEST(ViewerSvg, AxesCarryRoundLabelsAndTheLineStaysInThePlotForAnyRange) {
  struct Case {
    const char* name;
    std::vector<double> values;
  };
  std::vector<double> tone(16384);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = 8192.0 + 16000.0 * std::sin(0.0123 * static_cast<double>(i));
  }
  // The cases aim at range arithmetic: equal values have a span of zero, the whole double range
  // has a span that overflows, and denormals have one close to the smallest numbers. No case may
  // be empty, since values[0] is read below.
  const Case cases[] = {
      {"tone", tone},
      {"tenths", {0.1, 0.2, 0.3}},
      {"constant", {5.0, 5.0, 5.0}},
      {"zero", {0.0, 0.0}},
      {"single row", {42.0}},
      {"whole double range", {-DBL_MAX, 1e308, DBL_MAX}},
      {"denormal", {1e-310, 2e-310}},
      {"fine steps on a large offset", {1e6, 1e6 + 0.001, 1e6 + 0.0005}},
      {"large", {1e12, 3e12, 2e12}},
  };
  for (const Case& c : cases) {
    // Fixed six decimals cannot carry every value above; exponent notation can.
    std::string text;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      char row[400];
      // Seventeen significant digits give back the exact double, so 1e6 + 0.0005 and 1e6 + 0.001
      // stay distinct after parsing.
      std::snprintf(row, sizeof row, "%d\t%.17g\n", static_cast<int>(i), c.values[i]);
      text += row;
    }
    const std::string svg = render(text);
    EXPECT_EQ(xmlWellFormednessError(svg), "") << c.name;
    // A coordinate or label computed from a zero or overflowing span would be printed as nan or
    // inf. The default file name contains neither word, so the whole picture can be searched.
    EXPECT_EQ(svg.find("nan"), std::string::npos) << c.name;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << c.name;

    double lowest = c.values[0];
    double highest = c.values[0];
    for (const double v : c.values) {
      lowest = std::fmin(lowest, v);
      highest = std::fmax(highest, v);
    }
    // The value axis covers the data with a margin; its labels stay near the data.
    const double reach = std::fmax(std::fabs(highest - lowest), 0.25 * std::fabs(highest) + 1.0);
    expectRoundLabels(textsOfClass(svg, "ytick"), lowest - reach, highest + reach,
                      std::string(c.name) + " y");
    const std::vector<std::string> xLabels = textsOfClass(svg, "xtick");
    // A single row would give the range 0 to 0, with no room for two labels, so the axis is
    // expected to reach at least 1.
    expectRoundLabels(xLabels, 0.0, std::fmax(1.0, static_cast<double>(c.values.size() - 1)),
                      std::string(c.name) + " x");
    for (const std::string& label : xLabels) {
      // Row numbers must be plain digits, without sign, decimal point or exponent.
      EXPECT_EQ(label.find_first_not_of("0123456789"), std::string::npos) << label;
    }

    const std::vector<PathPoint> line = dataLine(svg);
    EXPECT_FALSE(line.empty()) << c.name;
    for (const PathPoint& point : line) {
      // The limits have no tolerance, so the coordinates must stay inside the plot area even after
      // they are rounded for printing.
      EXPECT_GE(point.x, grafor::kPlotLeft) << c.name;
      EXPECT_LE(point.x, grafor::kPlotLeft + grafor::kPlotWidth) << c.name;
      EXPECT_GE(point.y, grafor::kPlotTop) << c.name;
      EXPECT_LE(point.y, grafor::kPlotTop + grafor::kPlotHeight) << c.name;
    }
  }
}

TEST(ViewerSvg, NonFiniteValuesAreLeftOutAndNoted) {
  const std::string svg = render("0\t1.0\n1\tnan\n2\t3.0\n3\t4.0\n");
  EXPECT_EQ(xmlWellFormednessError(svg), "");
  EXPECT_EQ(textsOfClass(svg, "note"), std::vector<std::string>{"1 non-finite value left out"});
  // Row 0 is cut off from rows 2 and 3 by the NaN, yet it still has to appear as a vertex of its
  // own.
  EXPECT_EQ(dataLine(svg).size(), 3u);
  EXPECT_TRUE(textsOfClass(svg, "nodata").empty());
}

TEST(ViewerSvg, WithoutAFiniteValueThePictureSaysNoData) {
  // The first text has no rows at all; the second has rows, none of them finite. Both must end in
  // the same picture, with a title but no line and no value labels.
  for (const std::string text :
       {"#@graph.title Empty\n", "#@graph.title Empty\n0\tnan\n1\tinf\n"}) {
    const std::string svg = render(text);
    EXPECT_EQ(xmlWellFormednessError(svg), "");
    EXPECT_EQ(textsOfClass(svg, "nodata"), std::vector<std::string>{grafor::kNoDataText});
    EXPECT_EQ(textsOfClass(svg, "title"), std::vector<std::string>{"Empty"});
    EXPECT_EQ(svg.find("<path"), std::string::npos);
    EXPECT_TRUE(textsOfClass(svg, "ytick").empty());
  }
  EXPECT_EQ(textsOfClass(render("0\tnan\n1\tinf\n"), "note"),
            std::vector<std::string>{"2 non-finite values left out"});
}

TEST(ViewerSvg, ReportsAStreamThatCannotBeWritten) {
  // On Linux this device opens normally and refuses each write with a disk-full error. stdio may
  // hold output in its buffer, so the error can show as late as the flush; writeSvg has to notice
  // it before it returns, as the result of fclose is not looked at here.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  grafor::GraphData data;
  grafor::ParseError error;
  std::vector<double> values(16384, 1.0);
  ASSERT_EQ(grafor::parseGraphText(rowsOf(values), data, error), grafor::ParseStatus::ok);
  EXPECT_EQ(grafor::writeSvg(full, data, "full.dat"), grafor::SaveStatus::writeFailed);
  std::fclose(full);
}

TEST(ViewerXmlCheck, RejectsWhatIsNotWellFormed) {
  EXPECT_EQ(xmlWellFormednessError("<?xml version=\"1.0\"?>\n<a x=\"1\"><b/>t&amp;&#38;</a>\n"),
            "");
  // Each text breaks one rule, among them a wrong end tag, a bare ampersand, an entity XML does
  // not predefine, an unquoted or repeated attribute, a forbidden byte, a second root and a double
  // hyphen inside a comment.
  for (const char* bad : {"<a><b></a>", "<a>&</a>", "<a>&nbsp;</a>", "<a x=\"<\"/>", "<a x=1/>",
                          "<a x=\"1\" x=\"2\"/>", "<a>\x01</a>", "<a>\xFF</a>", "<a/><b/>", "<a>",
                          "text", "<a><!-- a -- b --></a>"}) {
    EXPECT_NE(xmlWellFormednessError(bad), "") << bad;
  }
}

}  // namespace
