// Captures through files: the streamed reader against the same text in memory, the failures of
// files, and the writers read back.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "io/Capture.h"

namespace {

using scopedsp::Capture;
using scopedsp::Channel;

// Without a precision, to_chars writes the fewest digits that read back to the same double, at
// most 24 characters. It adds no terminating zero, so the returned pointer has to end the string.
std::string shortest(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Stricter than == on zeros, where -0.0 and 0.0 must differ, and looser on NaN, which == never
// matches. NaNs with different payload bits count as the same, since text need not carry the
// payload.
bool sameBits(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b);
  }
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameSamples(const std::vector<double>& expected, const std::vector<double>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(sameBits(expected[i], actual[i]))
        << "sample " << i << ": " << actual[i] << ", expected " << expected[i];
  }
}

// Doubles of every magnitude, with the values that are easy to get wrong.
std::vector<double> awkwardSamples(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::vector<double> values(count);
  for (double& v : values) {
    // A random 64-bit pattern makes all exponents about equally likely, so tiny and huge values
    // turn up as often as ordinary ones.
    std::uint64_t bits = engine();
    std::memcpy(&v, &bits, sizeof v);
    // About one pattern in 2048 is a NaN; replacing these leaves only the one placed on purpose
    // below.
    if (std::isnan(v)) {
      v = 0.5;
    }
  }
  const double specials[] = {0.0,
                             -0.0,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             0.1,
                             1e23};
  // Spreads the specials seven apart, at 0, 7 and on to 63 for 997 samples. With a count of 0 the
  // loop ends before the remainder is taken.
  for (std::size_t i = 0; i < std::size(specials) && i < count; ++i) {
    values[i * 7 % count] = specials[i];
  }
  return values;
}

TEST(CaptureFiles, StreamedFileGivesTheDoublesThatWereWritten) {
  // More than a few read buffers of rows of varying length, with CRLF line ends, so lines and
  // line ends straddle the buffer's refills.
  const std::size_t rows = 150000;
  std::mt19937_64 engine(13);
  std::uniform_real_distribution<double> uniform(-1e3, 1e3);
  std::vector<double> a(rows);
  std::vector<double> b(rows);
  std::string text = "Time (s),a (V),b (A)\r\n";
  for (std::size_t i = 0; i < rows; ++i) {
    a[i] = uniform(engine);
    // The factor cycles from 2^-20 to 2^19, so the largest values go from about 1e-3 to 5e8 and
    // the rows keep changing length. Scaling by a power of two adds no rounding here.
    b[i] = std::ldexp(uniform(engine), static_cast<int>(i % 40) - 20);
    text += shortest(static_cast<double>(i) * 1e-6) + "," + shortest(a[i]) + "," + shortest(b[i]) +
            "\r\n";
  }
  test_files::TemporaryDirectory directory;
  const auto path = directory / "long.csv";
  test_files::writeFile(path, text);

  const auto fromFile = scopedsp::readCapture(path);
  ASSERT_TRUE(fromFile) << fromFile.reason();
  // The same text without a file in between: a failure of the streamed result alone points to the
  // file reading rather than to the text.
  const auto fromText = scopedsp::readTextCapture(text, "long.csv");
  ASSERT_TRUE(fromText) << fromText.reason();
  // Each result is held against the written arrays, not against the other result, so an error
  // common to both still shows.
  for (const Capture* capture : {&*fromFile, &*fromText}) {
    ASSERT_EQ(capture->channels.size(), 2u);
    EXPECT_EQ(capture->channels[0].unit, "V");
    EXPECT_EQ(capture->channels[1].unit, "A");
    expectSameSamples(a, capture->channels[0].samples);
    expectSameSamples(b, capture->channels[1].samples);
    EXPECT_TRUE(capture->uniform);
    // The times i * 1e-6 are rounded one by one, so the interval is held to a billionth of itself.
    // The start is exact because row 0 is written as 0.
    EXPECT_NEAR(capture->sampleInterval, 1e-6, 1e-15);
    EXPECT_EQ(capture->startTime, 0.0);
  }
}

TEST(CaptureFiles, FilesThatCannotBeReadSaySo) {
  test_files::TemporaryDirectory directory;
  const auto missing = directory / "missing.csv";
  const auto empty = directory / "empty.csv";
  test_files::writeFile(empty, "");
  struct FileCase {
    std::filesystem::path path;
    std::string reason;
  };
  // On Linux a directory can be opened read-only and fails at the read itself, hence its different
  // wording. The empty file meets no system error, so its reason has no text in parentheses.
  const FileCase cases[] = {
      {missing, missing.string() + ": cannot open (No such file or directory)"},
      {directory.path(), directory.path() + ": cannot read (Is a directory)"},
      {empty, empty.string() + ": empty file"},
  };
  for (const FileCase& c : cases) {
    const auto capture = scopedsp::readCapture(c.path);
    ASSERT_FALSE(capture) << c.path;
    EXPECT_EQ(capture.reason(), c.reason);
  }
}

Capture awkwardCapture() {
  Capture capture;
  // Neither number is exact in binary and the start is negative, so both must be written with
  // enough digits to come back equal.
  capture.sampleInterval = 2.5e-9;
  capture.startTime = -1.25e-6;
  const char* names[] = {"CH1", "Channel B", "LOAD CURRENT"};
  const char* units[] = {"V", "", "A"};
  for (std::size_t k = 0; k < 3; ++k) {
    // A separate seed per channel makes swapped columns show. The empty unit of the second channel
    // asks for a heading without parentheses.
    capture.channels.push_back({names[k], units[k], awkwardSamples(997, 100 + k)});
  }
  return capture;
}

void expectRoundTrip(const Capture& written, const Capture& read) {
  ASSERT_EQ(read.channels.size(), written.channels.size());
  for (std::size_t k = 0; k < written.channels.size(); ++k) {
    EXPECT_EQ(read.channels[k].name, written.channels[k].name);
    EXPECT_EQ(read.channels[k].unit, written.channels[k].unit);
    expectSameSamples(written.channels[k].samples, read.channels[k].samples);
  }
  EXPECT_EQ(read.sampleInterval, written.sampleInterval);
  EXPECT_EQ(read.startTime, written.startTime);
}

TEST(CaptureFiles, CsvReadsBackBitForBit) {
  const Capture capture = awkwardCapture();
  const auto text = scopedsp::formatCsv(capture);
  ASSERT_TRUE(text) << text.reason();
  // The search for "Time" passes over the two comment lines, as "Start time" has a small t, and
  // stops at the column headings. The cut falls after that line's end, so just the first three
  // lines are compared.
  EXPECT_EQ(text->substr(0, text->find('\n', text->find("Time")) + 1),
            "#Sample interval: 2.5e-09\n#Start time: -1.25e-06\n"
            "Time (s),CH1 (V),Channel B,LOAD CURRENT (A)\n");
  const auto fromText = scopedsp::readTextCapture(*text, "written.csv");
  ASSERT_TRUE(fromText) << fromText.reason();
  expectRoundTrip(capture, *fromText);

  test_files::TemporaryDirectory directory;
  const auto path = directory / "written.csv";
  // The count is of data rows, so the comment and heading lines are not in the 997. The file must
  // also match formatCsv byte for byte, which ties the two writers together.
  const auto rows = scopedsp::writeCsv(capture, path);
  ASSERT_TRUE(rows) << rows.reason();
  EXPECT_EQ(*rows, 997u);
  EXPECT_EQ(test_files::readFile(path), *text);
  const auto fromFile = scopedsp::readCapture(path);
  ASSERT_TRUE(fromFile) << fromFile.reason();
  expectRoundTrip(capture, *fromFile);
}

TEST(CaptureFiles, GraphDataFileReadsBackToSixDecimals) {
  Capture capture;
  capture.channels.push_back({"Filtered data", "V", {}});
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<double> uniform(-100.0, 100.0);
  for (int i = 0; i < 500; ++i) {
    capture.channels[0].samples.push_back(uniform(engine));
  }
  test_files::TemporaryDirectory directory;
  const auto path = directory / "Filter.dat";
  const auto rows = scopedsp::writeGraphFile(capture, 0, path);
  ASSERT_TRUE(rows) << rows.reason();
  EXPECT_EQ(*rows, 500u);
  const std::string text = test_files::readFile(path);
  // The first 0 followed by a tab is the start of row 0, as no title holds one, so this compares
  // the header lines alone.
  EXPECT_EQ(text.substr(0, text.find("0\t")),
            "#@graph.title Filtered data\n#@graph.xaxis.title Sample\n#@graph.yaxis.title V\n");

  const auto read = scopedsp::readCapture(path);
  ASSERT_TRUE(read) << read.reason();
  EXPECT_EQ(read->layout, "graph-data");
  ASSERT_EQ(read->channels.size(), 1u);
  EXPECT_EQ(read->channels[0].name, "Filtered data");
  EXPECT_EQ(read->sampleInterval, 1.0);
  const std::vector<std::pair<std::string, std::string>> titles = {
      {"title", "Filtered data"}, {"xaxis.title", "Sample"}, {"yaxis.title", "V"}};
  EXPECT_EQ(read->metadata, titles);
  const std::vector<double>& values = read->channels[0].samples;
  ASSERT_EQ(values.size(), 500u);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Six decimals: within half a millionth (and the rounding of the sum).
    EXPECT_LE(std::fabs(values[i] - capture.channels[0].samples[i]), 0.5e-6 + 1e-12) << i;
  }

  // The channel index counts from 0, so 1 is one past the end. The same path was written above, so
  // the refusal is about the channel and not the file.
  const auto noChannel = scopedsp::writeGraphFile(capture, 1, path);
  ASSERT_FALSE(noChannel);
  EXPECT_EQ(noChannel.reason(), path.string() + ": no channel 1 in a capture of 1");
}

TEST(CaptureFiles, WritersNameTheFileTheyCannotCreate) {
  test_files::TemporaryDirectory directory;
  const auto path = directory / "no-such-folder" / "out.csv";
  const Capture capture = awkwardCapture();
  const auto csv = scopedsp::writeCsv(capture, path);
  ASSERT_FALSE(csv);
  EXPECT_EQ(csv.reason(), path.string() + ": cannot create (No such file or directory)");
  const auto graph = scopedsp::writeGraphFile(capture, 0, path);
  ASSERT_FALSE(graph);
  EXPECT_EQ(graph.reason(), path.string() + ": cannot create (No such file or directory)");

  // One sample fewer in the middle channel leaves 997, 996 and 997; the writer must refuse this
  // rather than pad or cut a column.
  Capture ragged = capture;
  ragged.channels[1].samples.pop_back();
  const auto unequal = scopedsp::formatCsv(ragged);
  ASSERT_FALSE(unequal);
  EXPECT_EQ(unequal.reason(), "the channels have different lengths");
}

}  // namespace

namespace {

// Decimals in the styles exports print, with their signs, paddings and exponents, against the
// C library's strtod (a separate implementation of correct rounding).
TEST(CaptureFiles, EveryNumberStyleRoundsAsStrtodDoes) {
  std::mt19937_64 engine(29);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<int> precision(0, 18);
  std::uniform_int_distribution<int> style(0, 5);
  std::string text = "v\n";
  std::vector<std::string> cells;
  for (int i = 0; i < 40000; ++i) {
    // The rounding of this product does not matter: the expected number is what strtod reads from
    // the printed cell, not value itself.
    const double value = mantissa(engine) * std::pow(10.0, exponent(engine));
    const int digits = precision(engine);
    char cell[128];
    switch (style(engine)) {
      case 0:
        std::snprintf(cell, sizeof cell, "%.*e", digits, value);
        break;
      case 1:
        std::snprintf(cell, sizeof cell, "%+.*E", digits, value);
        break;
      case 2:
        // Small values lose all their digits here: -3e-20 with three decimals prints -0.000, and
        // sameBits then checks that the minus sign survives.
        std::snprintf(cell, sizeof cell, "%.*f", digits, value);
        break;
      case 3:
        // Pads with zeros to a width of digits + 8: 3.14159 with two decimals becomes 0000003.14.
        std::snprintf(cell, sizeof cell, "%0*.*f", digits + 8, digits, value);
        break;
      case 4:
        // The reader must skip the two leading blanks, as strtod does.
        std::snprintf(cell, sizeof cell, "  %.*g", digits + 1, value);
        break;
      default:
        std::snprintf(cell, sizeof cell, "%.17g", value);
        break;
    }
    cells.emplace_back(cell);
    text += cells.back() + "\n";
  }
  const auto capture = scopedsp::readTextCapture(text, "numbers.csv");
  ASSERT_TRUE(capture) << capture.reason();
  const std::vector<double>& values = capture->channels[0].samples;
  ASSERT_EQ(values.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    ASSERT_TRUE(sameBits(values[i], std::strtod(cells[i].c_str(), nullptr))) << cells[i];
  }
}

// The channels are sized from the first rows; later, shorter rows make them grow.
TEST(CaptureFiles, RowsShorterThanTheFirstOnesAllLoad) {
  std::string text = "t,v\n";
  std::vector<double> expected;
  for (int i = 0; i < 50000; ++i) {
    // Row 299 holds a number of some 15 digits and row 301 just "1", so a row count estimated from
    // the first rows and the file's size falls well short of 50000.
    const double v = i < 300 ? 0.123456789012345 * i : static_cast<double>(i % 10);
    text += std::to_string(i) + "," + shortest(v) + "\n";
    expected.push_back(v);
  }
  test_files::TemporaryDirectory directory;
  const auto path = directory / "shrinking.csv";
  test_files::writeFile(path, text);
  const auto capture = scopedsp::readCapture(path);
  ASSERT_TRUE(capture) << capture.reason();
  expectSameSamples(expected, capture->channels[0].samples);
}

}  // namespace
