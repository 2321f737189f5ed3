// Every text layout the reader knows, each as a small fixture typed from its description: the
// detected layout, the channels' names, units and samples, and the time base.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "io/Capture.h"

namespace {

using scopedsp::Capture;
using scopedsp::readTextCapture;

// One fixture and what its capture must hold. The names, units and samples run in parallel, one
// entry per channel of the result and not per column of the text, so a column taken as time or
// sample index has no entry. expectCapture loops over names and indexes the other two with the
// same number, so all three need the same length.
struct LayoutCase {
  const char* label;
  std::string text;
  std::string layout;
  std::vector<std::string> names;
  // Units as the reader reports them: "Volt" in a units line becomes "V", a unit in brackets or
  // parentheses is split off the name, and a channel with no unit given gets an empty string.
  std::vector<std::string> units;
  // The samples of each channel, row by row, as the fixture prints them.
  std::vector<std::vector<double>> samples;
  // Seconds per sample. The rounded spreadsheet fixture has steps of 0 and 0.001 whose median is
  // 0, so its value is the whole span over the number of steps, 0.002 / 5 = 0.0004.
  double interval;
  // Time of the first sample in seconds. With an index column it is the start plus the first index
  // times the increment: -2.0e-03 + 22 * 5e-7 = -0.001989 in the first fixture. A time column in
  // milliseconds is scaled, so -45.02770677 is expected as -0.04502770677.
  double start;
  bool uniform;
};

// Puts a carriage return before each line feed. It does not look for one already there, so the
// input must have plain line feeds.
std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

// Fixtures shared by the tests below. PreambleIsReportedAsReadAndNeverApplied picks two by
// position, 4 and 9, so a case inserted before them shifts what it finds, and its layout checks
// then stop it. Add new cases at the end or change those numbers too.
const std::vector<LayoutCase>& layoutCases() {
  // Built once on the first call and kept until the program ends, so the references callers take
  // into it stay valid.
  static const std::vector<LayoutCase> cases = {
      {"A index, start and increment",
       crlf("X,CH1,CH2,Start,Increment,\n"
            "Sequence,Volt,Volt,-2.0e-03,5.0e-07\n"
            "22,1.25e+00,-3.50e-01,\n"
            "23,1.30e+00,-3.40e-01,\n"
            "24,1.35e+00,-3.30e-01,\n"),
       "index-start-increment",
       {"CH1", "CH2"},
       {"V", "V"},
       {{1.25, 1.30, 1.35}, {-0.35, -0.34, -0.33}},
       5e-7,
       -2.0e-3 + 22 * 5e-7,
       true},
      {"B time column and units line",
       crlf(",CH1,CH2\n"
            "Second,Volt,Volt\n"
            "-1.00000e-03,2.50e+00,7.00e+00, \n"
            "-9.99000e-04,2.60e+00,7.10e+00, \n"
            "-9.98000e-04,2.70e+00,7.20e+00, \n"
            "-9.97000e-04,2.80e+00,7.30e+00, \n"),
       "time-units-line",
       {"CH1", "CH2"},
       {"V", "V"},
       {{2.5, 2.6, 2.7, 2.8}, {7.0, 7.1, 7.2, 7.3}},
       1e-6,
       -1e-3,
       true},
      {"B variant with units in parentheses",
       "X,CH 1 (V),CH 2 (V)\n"
       "0.0,1.5,2.5\n"
       "0.5,1.6,2.6\n"
       "1.0,1.7,2.7\n",
       "generic-csv",
       {"CH 1", "CH 2"},
       {"V", "V"},
       {{1.5, 1.6, 1.7}, {2.5, 2.6, 2.7}},
       0.5,
       0.0,
       true},
      {"C numbered channels with a gap",
       "x-axis,1,2,4\n"
       "second,Volt,Volt,Volt\n"
       "-100.0000E-03,+216.1500E-03,+175.0000E-03,-317.5000E-03\n"
       "-99.5000E-03,+222.4000E-03,+181.2500E-03,-305.0000E-03\n"
       "-99.0000E-03,+209.9000E-03,+168.7500E-03,-298.7500E-03\n",
       "numbered-channels-units-line",
       {"1", "2", "4"},
       {"V", "V", "V"},
       {{0.21615, 0.2224, 0.2099}, {0.175, 0.18125, 0.16875}, {-0.3175, -0.305, -0.29875}},
       0.5e-3,
       -0.1,
       true},
      {"D packed key/value preamble",
       "Record Length,Analog:4\n"
       "Sample Interval,CH1:0.0000050000000\n"
       "Vertical Units,CH1:V,,,\n"
       "Vertical Scale,CH1:0.20,,,\n"
       "Probe Attenuation,CH1:10,,,\n"
       "Horizontal Units,us,,,\n"
       "Source,CH1\n"
       "Second,Volt\n"
       " 0.00000000000,1.10000\n"
       " 0.00000500000,1.12000\n"
       " 0.00001000000,1.14000\n"
       " 0.00001500000,1.16000\n",
       "packed-preamble",
       {"CH1"},
       {"V"},
       {{1.1, 1.12, 1.14, 1.16}},
       5e-6,
       0.0,
       true},
      {"E source and units line only",
       "Source,CH1\n"
       "Second,Volt\n"
       "-7.000000E-07,+1.892800E+01\n"
       "-0.00000035000,+1.901200E+01\n"
       "0.000000E+00,+1.910000E+01\n",
       "source-units-line",
       {"CH1"},
       {"V"},
       {{18.928, 19.012, 19.1}},
       3.5e-7,
       -7e-7,
       true},
      {"F long preamble and TIME column",
       crlf("Model,XYZ1000\n"
            "Firmware Version,1.00\n"
            "\n"
            "Point Format,Y,,,\n"
            "Horizontal Units,S,,,\n"
            "Sample Interval,2e-09,,,\n"
            "Record Length,3,,,\n"
            "Probe Attenuation,100,100,10,10\n"
            "Vertical Units,V,V,A,A\n"
            "Vertical Scale,50,20,1,2\n"
            "Label,,,,\n"
            "TIME,CH1,CH2,CH3,CH4\n"
            "-4.0000e-09,70,-196,-4.18,-8.44\n"
            "-2.0000e-09,130,-188,-4.06,-8.40\n"
            "0.0000e+00,170,-184,-3.94,-8.36\n"
            "\n"),
       "preamble-time-column",
       {"CH1", "CH2", "CH3", "CH4"},
       {"V", "V", "A", "A"},
       {{70, 130, 170}, {-196, -188, -184}, {-4.18, -4.06, -3.94}, {-8.44, -8.40, -8.36}},
       2e-9,
       -4e-9,
       true},
      {"G header cells beside the data",
       "Record Length,6.000000e+00,,  -0.001080000000,  -0.78000,\n"
       "Sample Interval,4.000000e-06,,  -0.001076000000,  -0.76000,\n"
       "Trigger Point,2.000000000000e+00,,  -0.001072000000,  -0.74000,\n"
       ",,,  -0.001068000000,  -0.72000,\n"
       "Source,CH2,,  -0.001064000000,  -0.70000,\n"
       "Vertical Units,V,,  -00.001060000000,  -0.68000,\n"
       ",,,  -0.001056000000,  -0.66000,\n"
       ",,,  -0.001052000000,  -0.64000,\n",
       "header-beside-data",
       {"CH2"},
       {"V"},
       {{-0.78, -0.76, -0.74, -0.72, -0.70, -0.68, -0.66, -0.64}},
       4e-6,
       -0.00108,
       true},
      {"H instrument preamble and Time,Ampl",
       crlf("INSTRUMENT-MODEL,12345,Waveform\n"
            "Segments,1,SegmentSize,4\n"
            "Segment,TrigTime,TimeSinceSegment1\n"
            "#1,01-Jan-2024 10:00:00,0                 \n"
            "Time,Ampl\n"
            "6.5000000e-05,3.85\n"
            "6.5000100e-05,3.8625\n"
            "6.5000200e-05,3.875\n"
            "6.5000300e-05,3.8875\n"),
       "instrument-preamble",
       {"Ampl"},
       {""},
       {{3.85, 3.8625, 3.875, 3.8875}},
       1e-10,
       6.5e-5,
       true},
      {"I preamble and data marker",
       crlf("Memory Length,4,\n"
            "Source,CH1,\n"
            "Vertical Units,V,\n"
            "Sampling Period,5.000E-09,\n"
            "Trigger Level,-1.20mV,\n"
            "Waveform Data,\n"
            "-6.260000e-05,-4.80e-03,\n"
            "-6.259500e-05,-4.00e-03,\n"
            "-6.259000e-05,-3.20e-03,\n"
            "-6.258500e-05,-2.40e-03,\n"),
       "preamble-data-marker",
       {"CH1"},
       {"V"},
       {{-4.8e-3, -4.0e-3, -3.2e-3, -2.4e-3}},
       5e-9,
       -6.26e-5,
       true},
      {"J semicolon metadata, index, time and unit suffixes",
       ";Version,abc123\n"
       ";Exported on,Monday 01/01/2024\n"
       ";Device,XY\n"
       ";Nr of samples,3\n"
       ";Sample rate,1e+06\n"
       ";Tool,Oscilloscope\n"
       ";Additional Information,\n"
       "Sample,Time(S),CH1(V),CH2(V),M1(V)\n"
       "0,-0.002,-1.52153,-1.44801,-0.07352\n"
       "1,-0.001999,-1.51842,-1.44957,-0.06885\n"
       "2,-0.001998,-1.51998,-1.44801,-0.07197\n",
       "semicolon-comment-preamble",
       {"CH1", "CH2", "M1"},
       {"V", "V", "V"},
       {{-1.52153, -1.51842, -1.51998},
        {-1.44801, -1.44957, -1.44801},
        {-0.07352, -0.06885, -0.07197}},
       1e-6,
       -0.002,
       true},
      {"K hash comments, blank line, named columns",
       "#Generator: sine 1 kHz\n"
       "#Sample rate: 363636Hz\n"
       "#Samples: 3\n"
       "#Temperature: 25 ?C\n"
       "\n"
       "Time (s),Channel 1 (V),Channel 2 (V)\n"
       "0.0000000000000000,0.01234,-0.00567\n"
       "0.0000027500027500,0.02345,-0.00678\n"
       "0.0000055000055000,0.03456,-0.00789\n",
       "hash-comment-preamble",
       {"Channel 1", "Channel 2"},
       {"V", "V"},
       {{0.01234, 0.02345, 0.03456}, {-0.00567, -0.00678, -0.00789}},
       1.0 / 363636.0,
       0.0,
       true},
      {"L semicolons, units line, time in milliseconds",
       "Time;Channel A;Channel B\n"
       "(ms);(V);(V)\n"
       ";;\n"
       "-45.02770677;-0.05432295;-0.00854518\n"
       "-45.02370677;-0.05310023;-0.00732246\n"
       "-45.01970677;-0.05187751;-0.00609974\n"
       "-45.01570677;-0.05065479;-0.00487702\n",
       "semicolon-units-line",
       {"Channel A", "Channel B"},
       {"V", "V"},
       {{-0.05432295, -0.05310023, -0.05187751, -0.05065479},
        {-0.00854518, -0.00732246, -0.00609974, -0.00487702}},
       4e-6,
       -45.02770677e-3,
       true},
      {"M one header line with a bracketed unit",
       "Time [s],ADC,LOAD CURRENT\n"
       "0.000067442,-0.012,-0.011\n"
       "0.020067442,-0.012,-0.011\n"
       "0.040067442,-0.017,-0.011\n"
       "0.060067442,-0.017,-0.017\n",
       "bracket-units-header",
       {"ADC", "LOAD CURRENT"},
       {"", ""},
       {{-0.012, -0.012, -0.017, -0.017}, {-0.011, -0.011, -0.011, -0.017}},
       0.02,
       0.000067442,
       true},
      {"N bare numbers",
       "0.125,1.5\n"
       "0.250,1.25\n"
       "0.375,1.0\n",
       "headerless",
       {"CH1", "CH2"},
       {"", ""},
       {{0.125, 0.25, 0.375}, {1.5, 1.25, 1.0}},
       1.0,
       0.0,
       true},
      {"N one bare column",
       "3\n"
       "-4\n"
       "5e-1\n",
       "headerless",
       {"CH1"},
       {""},
       {{3, -4, 0.5}},
       1.0,
       0.0,
       true},
      {"O rounded by a spreadsheet, time stamps repeat",
       crlf("sec,Volt1,Volt2\n"
            "-0.001,1.23,4.56\n"
            "-0.001,1.24,4.57\n"
            "0.000,1.25,4.58\n"
            "0.000,1.26,4.59\n"
            "0.001,1.27,4.60\n"
            "0.001,1.28,4.61\n"),
       "spreadsheet-rounded",
       {"Volt1", "Volt2"},
       {"", ""},
       {{1.23, 1.24, 1.25, 1.26, 1.27, 1.28}, {4.56, 4.57, 4.58, 4.59, 4.60, 4.61}},
       0.002 / 5,
       -0.001,
       false},
      {"generic names with units in brackets and parentheses",
       "time,voltage (mV),current [A]\n"
       "1,10,0.5\n"
       "2,20,0.25\n",
       "bracket-units-header",
       {"voltage", "current"},
       {"mV", "A"},
       {{10, 20}, {0.5, 0.25}},
       1.0,
       1.0,
       true},
  };
  return cases;
}

// Compares times within one part in 10^9, since steps taken as differences of printed decimals
// carry rounding error. For example, the hash-comment fixture prints a step of 2.75000275e-06,
// about one part in 10^12 off 1 / 363636. The tolerance scales with the expected value, and 1e-300
// leaves practically no room when zero is expected. A NaN makes the result false.
bool near(double expected, double actual) {
  return std::fabs(expected - actual) <= 1e-9 * std::fabs(expected) + 1e-300;
}

// Checks a loaded capture against its fixture. A failed ASSERT returns from this function only,
// which is why it must return void, and the caller's loop goes on to the next case.
void expectCapture(const LayoutCase& c, const Capture& capture) {
  EXPECT_EQ(capture.layout, c.layout);
  ASSERT_EQ(capture.channels.size(), c.names.size());
  for (std::size_t k = 0; k < c.names.size(); ++k) {
    EXPECT_EQ(capture.channels[k].name, c.names[k]) << "channel " << k;
    EXPECT_EQ(capture.channels[k].unit, c.units[k]) << "channel " << k;
    // Samples are compared exactly, unlike the time base: a cell must read to the same double as
    // the literal in the fixture, so "-3.50e-01" has to equal -0.35 to the last bit.
    EXPECT_EQ(capture.channels[k].samples, c.samples[k]) << "channel " << k;
  }
  EXPECT_TRUE(near(c.interval, capture.sampleInterval))
      << "interval " << capture.sampleInterval << ", expected " << c.interval;
  EXPECT_TRUE(near(c.start, capture.startTime))
      << "start " << capture.startTime << ", expected " << c.start;
  EXPECT_EQ(capture.uniform, c.uniform);
  if (c.layout == "headerless") {
    // Nothing in the file gives the interval of 1 s.
    EXPECT_EQ(capture.warnings,
              std::vector<std::string>{
                  "no time base in the file: 1 s per sample assumed; give --sample-interval"});
  } else {
    // With a time base in the file, a fixture with uniform steps must load without a warning and
    // an uneven one must give at least one; the wording is not compared here.
    EXPECT_EQ(capture.warnings.empty(), c.uniform);
  }
}

TEST(TextLayouts, EveryCatalogueLayoutLoads) {
  for (const LayoutCase& c : layoutCases()) {
    SCOPED_TRACE(c.label);
    const auto capture = readTextCapture(c.text, "fixture.csv");
    ASSERT_TRUE(capture) << capture.reason();
    expectCapture(c, *capture);
  }
}

// Line ends, a byte-order mark and a trailing empty line change nothing.
TEST(TextLayouts, LineEndsMarkAndTrailingLineChangeNothing) {
  // Removes every carriage return, so all variants start from plain line feeds. Without it the
  // CRLF variant would double the returns in fixtures already built with crlf.
  const auto lf = [](std::string_view text) {
    std::string out;
    for (const char c : text) {
      if (c != '\r') {
        out += c;
      }
    }
    return out;
  };
  // Each variant rewrites a whole fixture. The lambdas capture nothing, so they convert to plain
  // function pointers; one with a capture would not compile here. Cutting the last byte removes a
  // line end because each fixture text ends in a line feed. The long-preamble fixture ends in an
  // empty line, so there only that line goes and the last row keeps its line end.
  const std::vector<std::pair<const char*, std::string (*)(const std::string&)>> variants = {
      {"LF", [](const std::string& t) { return t; }},
      {"CRLF", [](const std::string& t) { return crlf(t); }},
      {"byte-order mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
      {"trailing empty line", [](const std::string& t) { return t + "\n"; }},
      {"no final line end", [](const std::string& t) { return t.substr(0, t.size() - 1); }},
  };
  for (const LayoutCase& c : layoutCases()) {
    for (const auto& [label, variant] : variants) {
      SCOPED_TRACE(std::string(c.label) + ", " + label);
      const auto capture = readTextCapture(variant(lf(c.text)), "fixture.csv");
      ASSERT_TRUE(capture) << capture.reason();
      expectCapture(c, *capture);
    }
  }
}

TEST(TextLayouts, PreambleIsReportedAsReadAndNeverApplied) {
  const LayoutCase& d = layoutCases()[4];
  ASSERT_EQ(d.layout, "packed-preamble");
  const auto capture = readTextCapture(d.text, "d.csv");
  ASSERT_TRUE(capture) << capture.reason();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Record Length", "Analog:4"},   {"Sample Interval", "CH1:0.0000050000000"},
      {"Vertical Units", "CH1:V"},     {"Vertical Scale", "CH1:0.20"},
      {"Probe Attenuation", "CH1:10"}, {"Horizontal Units", "us"},
  };
  // Entries come in file order with trailing empty cells dropped, so "CH1:V,,," gives "CH1:V". The
  // "Source" and "Second" rows directly above the numbers are not among them.
  EXPECT_EQ(capture->metadata, expected);
  // The probe factor of 10 and the microsecond horizontal unit are only reported.
  EXPECT_EQ(capture->channels[0].samples.front(), 1.1);
  // Applying the microsecond unit would give 5e-12 here, and applying the probe factor would turn
  // the sample 1.1 above into 11 or 0.11.
  EXPECT_EQ(capture->sampleInterval, 5e-6);

  const LayoutCase& i = layoutCases()[9];
  ASSERT_EQ(i.layout, "preamble-data-marker");
  const auto marked = readTextCapture(i.text, "i.csv");
  ASSERT_TRUE(marked) << marked.reason();
  const std::vector<std::pair<std::string, std::string>> markedExpected = {
      {"Memory Length", "4"},       {"Source", "CH1"},
      {"Vertical Units", "V"},      {"Sampling Period", "5.000E-09"},
      {"Trigger Level", "-1.20mV"}, {"Waveform Data", ""},
  };
  // Here "Source" is an entry, standing among the other preamble lines, and the marker line itself
  // is listed with an empty value. "-1.20mV" stays text, unit included.
  EXPECT_EQ(marked->metadata, markedExpected);
}

TEST(TextLayouts, NumberStylesOfTheExports) {
  struct NumberCase {
    const char* cell;
    double value;
  };
  // The expected values are literals converted by the compiler, so the reader must round as it
  // does. 1e-400 is below the smallest double and reads as zero instead of failing.
  // 2.2250738585072011e-308 lies just under the smallest normal double, so it must come out as a
  // subnormal.
  const NumberCase cases[] = {
      {"+216.1500E-03", 0.21615},
      {"-00.001008000000", -0.001008},
      {"  -0.78000", -0.78},
      {"-7.000000E-07", -7e-7},
      {"-0.00000035000", -3.5e-7},
      {"0.00", 0.0},
      {"1e+06", 1e6},
      {".5", 0.5},
      {"5.", 5.0},
      {"-0", -0.0},
      {"1e-400", 0.0},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.cell);
    // The header "v" over a single row makes the cell the only sample of one channel, with no time
    // column beside it.
    const auto capture = readTextCapture(std::string("v\n") + c.cell + "\n", "n.csv");
    ASSERT_TRUE(capture) << capture.reason();
    ASSERT_EQ(capture->sampleCount(), 1u);
    const double read = capture->channels[0].samples[0];
    EXPECT_EQ(read, c.value);
    // -0.0 == 0.0 is true, so the sign of a zero needs its own check.
    EXPECT_EQ(std::signbit(read), std::signbit(c.value));
  }
}

// Non-finite samples load, while a nan in the time column is an error, as the "non-finite time"
// case in TextErrorsTest.cpp expects.
TEST(TextLayouts, NonFiniteCellsAreKeptAndCounted) {
  const auto capture = readTextCapture("t,v\n0,1\n1,inf\n2,-INF\n3,nan\n4,2\n", "clipped.csv");
  ASSERT_TRUE(capture) << capture.reason();
  const std::vector<double>& v = capture->channels[0].samples;
  ASSERT_EQ(v.size(), 5u);
  // HUGE_VAL is positive infinity for IEEE doubles. A nan is unequal even to itself, so the fourth
  // sample needs isnan instead.
  EXPECT_EQ(v[1], HUGE_VAL);
  EXPECT_EQ(v[2], -HUGE_VAL);
  EXPECT_TRUE(std::isnan(v[3]));
  ASSERT_EQ(capture->warnings.size(), 1u);
  EXPECT_EQ(capture->warnings[0], "3 cells are inf or nan (kept as values; the first on line 3)");
}

TEST(TextLayouts, UnevenTimeColumnLoadsWithAWarning) {
  // Steps of 1, 1, 1.5, 1: the 1.5 is 50 % off the median.
  const auto capture = readTextCapture("time,v\n0,1\n1,2\n2,3\n3.5,4\n4.5,5\n", "gap.csv");
  ASSERT_TRUE(capture) << capture.reason();
  EXPECT_FALSE(capture->uniform);
  // This is the median step and not the mean: 4.5 s over 4 steps would give 1.125.
  EXPECT_EQ(capture->sampleInterval, 1.0);
  EXPECT_EQ(capture->sampleCount(), 5u);
  ASSERT_EQ(capture->warnings.size(), 1u);
  EXPECT_NE(capture->warnings[0].find("not uniform"), std::string::npos) << capture->warnings[0];

  // Jitter of a printed time column (0.1 %) is uniform.
  const auto jitter = readTextCapture("time,v\n0,1\n1.001,2\n1.999,3\n3.0,4\n", "jitter.csv");
  ASSERT_TRUE(jitter) << jitter.reason();
  EXPECT_TRUE(jitter->uniform);
  EXPECT_TRUE(jitter->warnings.empty());
}

TEST(TextLayouts, StatedIntervalDisagreeingWithTheTimeColumnIsReported) {
  const auto capture =
      readTextCapture("Sample Interval,1e-3\nTIME,CH1\n0,1\n2e-3,2\n4e-3,3\n", "stated.csv");
  ASSERT_TRUE(capture) << capture.reason();
  // The stated interval wins over the column, whose steps are 2e-3, and the difference becomes a
  // warning, not a failure.
  EXPECT_EQ(capture->sampleInterval, 1e-3);
  ASSERT_EQ(capture->warnings.size(), 1u);
  EXPECT_NE(capture->warnings[0].find("differs from the time column"), std::string::npos)
      << capture->warnings[0];
}

TEST(TextLayouts, OptionsChooseTheTimeBase) {
  const std::string bare = "0.5,10\n1.0,20\n1.5,30\n";
  // With no header both columns are channels, so nothing in the text gives an interval; the option
  // takes the place of the assumed 1 s.
  scopedsp::ReadOptions interval;
  interval.sampleInterval = 1e-3;
  const auto counted = readTextCapture(bare, "bare.csv", interval);
  ASSERT_TRUE(counted) << counted.reason();
  EXPECT_EQ(counted->channels.size(), 2u);
  EXPECT_EQ(counted->sampleInterval, 1e-3);

  // Makes the first column the time even with no header to say so: 0.5, 1.0, 1.5 gives start 0.5
  // and step 0.5, and one channel remains.
  scopedsp::ReadOptions first;
  first.timeColumn = scopedsp::TimeColumn::first;
  const auto timed = readTextCapture(bare, "bare.csv", first);
  ASSERT_TRUE(timed) << timed.reason();
  ASSERT_EQ(timed->channels.size(), 1u);
  EXPECT_EQ(timed->channels[0].samples, (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(timed->sampleInterval, 0.5);
  EXPECT_EQ(timed->startTime, 0.5);

  // The opposite case: a column headed "time" stays a channel under its own name, and the interval
  // falls back to 1 s.
  scopedsp::ReadOptions none;
  none.timeColumn = scopedsp::TimeColumn::none;
  const auto all = readTextCapture("time,v\n0,1\n1,2\n", "named.csv", none);
  ASSERT_TRUE(all) << all.reason();
  ASSERT_EQ(all->channels.size(), 2u);
  EXPECT_EQ(all->channels[0].name, "time");
  EXPECT_EQ(all->sampleInterval, 1.0);
}

}  // namespace

TEST(TextLayouts, LongTimeColumnsTakeTheMedianOfEveryStrideThStep) {
  // Steps alternate between two integers (exact in doubles). Up to 65536 steps all are kept and
  // the median is the mean of the two; past that only the steps at multiples of a power-of-two
  // stride are kept, all of them at even positions, so the median is the even steps' value.
  struct Case {
    std::size_t steps;
    // The step that follows row n for even n, counting from 0; oddStep follows the odd rows.
    int evenStep;
    int oddStep;
    double median;
  };
  // 60000 steps hold 30000 of each size, so the middle two average to 1001.5. 65536 is the last
  // count kept whole, and one step more already drops the odd positions. The two sizes are swapped
  // between cases to show that the result follows the even steps, not the smaller or the larger
  // value.
  const Case cases[] = {
      {60000, 1000, 1003, 1001.5},  {65536, 1003, 1000, 1001.5},  {65537, 1000, 1003, 1000.0},
      {100000, 1003, 1000, 1003.0}, {300001, 1000, 1003, 1000.0}, {300001, 1003, 1000, 1003.0},
  };
  for (const Case& c : cases) {
    std::string text = "time,v\n";
    long long time = 0;
    for (std::size_t n = 0; n <= c.steps; ++n) {
      text += std::to_string(time) + ",1\n";
      // Added after the row is written, so this is step n. Integer times print without rounding,
      // which lets the median be compared exactly below.
      time += n % 2 == 0 ? c.evenStep : c.oddStep;
    }
    const auto capture = readTextCapture(text, "long.csv");
    ASSERT_TRUE(capture) << capture.reason();
    EXPECT_EQ(capture->sampleCount(), c.steps + 1);
    EXPECT_EQ(capture->sampleInterval, c.median) << c.steps << " steps";
    // The two sizes differ by 3 in about 1000, so alternating steps 0.3 % apart still count as
    // uniform.
    EXPECT_TRUE(capture->uniform) << c.steps << " steps";
  }
}

TEST(TextLayouts, BlanksAroundNumbersAreSkippedAndBlanksInsideAreNot) {
  // Every row of each text holds the same numbers, with spaces and tabs before and after them
  // (a tab is a blank unless it delimits); the failure names the cell where blanks split one.
  struct Case {
    const char* text;
    const char* failure;
  };
  // In the last case the cell starts at column 5 with a tab, which is trimmed from the quoted text
  // but still counts in the position, and the tab left inside shows as a question mark. In the
  // tab-delimited text only the spaces are blanks.
  const Case cases[] = {
      {"t,a,b\n0,1,2\n1,3,4\n", ""},
      {"t,a,b\n 0 ,  1,2  \n\t1\t,\t3 \t, 4\t\n", ""},
      {"t;a;b\n0 ; 1 ;2\n 1;3; 4 \n", ""},
      {"t\ta\tb\n0 \t 1\t2 \n 1\t3 \t4\n", ""},
      {"t,a,b\n0,1,2\n1,3 5,4\n", "blanks.csv:3:3: expected a number, found \"3 5\""},
      {"t,a,b\n0,1,2\n1,3,\t-\t4\n", "blanks.csv:3:5: expected a number, found \"-?4\""},
  };
  for (const Case& c : cases) {
    const auto capture = readTextCapture(c.text, "blanks.csv");
    if (*c.failure != '\0') {
      ASSERT_FALSE(capture) << c.text;
      EXPECT_EQ(capture.reason(), c.failure);
      continue;
    }
    ASSERT_TRUE(capture) << c.text << ": " << capture.reason();
    ASSERT_EQ(capture->channels.size(), 2u) << c.text;
    EXPECT_EQ(capture->channels[0].samples, (std::vector<double>{1, 3})) << c.text;
    EXPECT_EQ(capture->channels[1].samples, (std::vector<double>{2, 4})) << c.text;
    EXPECT_EQ(capture->sampleInterval, 1.0) << c.text;
  }
}
