/*
 * Checks a parser for tab-separated graph text and the function that reads a whole file into
 * memory for it. One table lists texts that must parse, with their titles and values; another
 * lists texts that must be refused, with the line and message to report. The parser fills a
 * GraphData and a ParseError owned by the caller and returns a status, which the tests check
 * before they look at the data. Single tests cover non-finite values, failed allocations, a file
 * of at least 300000 bytes and the error numbers of failed reads.
 */
#include "io/GraphData.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "AllocationControl.h"
#include "TestFiles.h"

namespace {

using grafor::GraphData;
using grafor::ParseError;
using grafor::ParseStatus;

// A title that the text does not give is expected as an empty string.
struct GoodFile {
  const char* name;
  std::string text;
  std::string title;
  std::string xAxisTitle;
  std::string yAxisTitle;
  std::vector<double> values;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same one
// as the struct. Failures then show the short name instead of the struct's raw bytes.
void PrintTo(const GoodFile& file, std::ostream* out) {
  *out << file.name;
}

class ViewerParseGood : public testing::TestWithParam<GoodFile> {};

TEST_P(ViewerParseGood, ReadsTitlesAndEveryValue) {
  const GoodFile& file = GetParam();
  GraphData data;
  ParseError error;
  ASSERT_EQ(grafor::parseGraphText(file.text, data, error), ParseStatus::ok)
      << "line " << error.line << ": " << error.message;
  EXPECT_EQ(data.title, file.title);
  EXPECT_EQ(data.xAxisTitle, file.xAxisTitle);
  EXPECT_EQ(data.yAxisTitle, file.yAxisTitle);
  // Stops here when the counts differ, as the loop below would otherwise index past the parsed
  // values. With no rows the loop does not touch values() at all.
  ASSERT_EQ(data.count(), static_cast<std::int64_t>(file.values.size()));
  for (std::size_t i = 0; i < file.values.size(); ++i) {
    EXPECT_EQ(data.values()[i], file.values[i]) << "row " << i;
  }
  EXPECT_EQ(data.nonFiniteCount(), 0);
}

// The rows fix what the parser tolerates: blanks around a title are trimmed, unknown keys are
// skipped, the last line end may be absent, and a text without rows is valid with a count of 0.
// The names become part of the test names, so they must be unique and without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, ViewerParseGood,
    testing::Values(
        GoodFile{"NamedFile",
                 "#@graph.title Filtered data\n#@graph.xaxis.title Time\n"
                 "#@graph.yaxis.title Amplitude\n0\t8192.500000\n1\t-12.250000\n2\t0.100000\n",
                 "Filtered data",
                 "Time",
                 "Amplitude",
                 {8192.5, -12.25, 0.1}},
        GoodFile{"SpectrumTitleWithTwoSpaces",
                 "#@graph.title  Spectrum\n#@graph.xaxis.title Frequency\n"
                 "#@graph.yaxis.title Amplitude decibels\n0\t-120.000000\n",
                 "Spectrum",
                 "Frequency",
                 "Amplitude decibels",
                 {-120.0}},
        GoodFile{"TimeRecordWithoutHeaders",
                 "0\t32767.000000\n1\t-32768.000000\n",
                 "",
                 "",
                 "",
                 {32767.0, -32768.0}},
        GoodFile{"CrLfLineEnds",
                 "#@graph.title T\r\n0\t1.500000\r\n1\t2.000000\r\n",
                 "T",
                 "",
                 "",
                 {1.5, 2.0}},
        GoodFile{"LastRowWithoutLineEnd", "0\t1.000000\n1\t2.000000", "", "", "", {1.0, 2.0}},
        GoodFile{"ExponentNotationAndNegativeZero",
                 "0\t1e3\n1\t-0.000000\n2\t2.5E-2\n",
                 "",
                 "",
                 "",
                 {1000.0, -0.0, 0.025}},
        GoodFile{"UnknownKeyIgnoredAndEmptyTitle",
                 "#@graph.legend left\n#@graph.title\n#@graph.yaxis.title   Volts  \n0\t3\n",
                 "",
                 "",
                 "Volts",
                 {3.0}},
        GoodFile{"HeadersOnly", "#@graph.title Nothing yet\n", "Nothing yet", "", "", {}},
        GoodFile{"EmptyFile", "", "", "", "", {}}),
    [](const testing::TestParamInfo<GoodFile>& info) { return std::string(info.param.name); });

struct BadFile {
  const char* name;
  std::string text;
  std::int64_t line;
  std::string message;
};

void PrintTo(const BadFile& file, std::ostream* out) {
  *out << file.name;
}

class ViewerParseMalformed : public testing::TestWithParam<BadFile> {};

TEST_P(ViewerParseMalformed, NamesTheLineAndWhatWasExpected) {
  const BadFile& file = GetParam();
  GraphData data;
  ParseError error;
  ASSERT_EQ(grafor::parseGraphText(file.text, data, error), ParseStatus::malformed);
  EXPECT_EQ(error.line, file.line);
  EXPECT_EQ(std::string(error.message), file.message);
  EXPECT_EQ(data.count(), 0);
  // A failure must leave nothing half done. NoValue has a good row before the bad one and
  // HeaderAfterRows has already given the title A, yet no values and no title may remain.
  EXPECT_EQ(data.values(), nullptr);
  EXPECT_TRUE(data.title.empty());
}

// The message depends on where the reading stops. In "0x10" the 0 is a number and "x10" is left
// over, while "+1.0" does not begin a number at all. The huge index has 20 digits and exceeds 64
// bits, and 1e999 is refused instead of becoming infinity. One line end closes the last row; a
// second one makes an empty line.
INSTANTIATE_TEST_SUITE_P(
    Files, ViewerParseMalformed,
    testing::Values(
        BadFile{"SpaceInsteadOfTab", "0 1.000000\n", 1, "expected a tab after the index"},
        BadFile{"TwoTabs", "0\t\t1.000000\n", 1, "expected a number after the tab"},
        BadFile{"NoValue", "0\t1.0\n1\t\n", 2, "expected a number after the tab"},
        BadFile{"IndexOnly", "0\n", 1, "expected a tab after the index"},
        BadFile{"TrailingSpace", "0\t1.000000 \n", 1, "unexpected text after the number"},
        BadFile{"DecimalComma", "0\t1,500000\n", 1, "unexpected text after the number"},
        BadFile{"HexNumber", "0\t0x10\n", 1, "unexpected text after the number"},
        BadFile{"PlusSign", "0\t+1.0\n", 1, "expected a number after the tab"},
        BadFile{"Word", "0\tten\n", 1, "expected a number after the tab"},
        BadFile{"EmptyLineBetweenRows", "0\t1.0\n\n1\t2.0\n", 2, "empty line"},
        BadFile{"BlankLineAtEnd", "0\t1.0\n1\t2.0\n\n", 3, "empty line"},
        BadFile{"GapInIndices", "0\t1.0\n2\t2.0\n", 2, "expected index 1, found 2"},
        BadFile{"NotStartingAtZero", "1\t1.0\n", 1, "expected index 0, found 1"},
        BadFile{"NegativeIndex", "-1\t1.0\n", 1, "expected a row: an index, a tab and a number"},
        BadFile{"OtherComment", "# note\n0\t1.0\n", 1,
                "expected a row: an index, a tab and a number"},
        BadFile{"HeaderAfterRows", "#@graph.title A\n0\t1.0\n#@graph.title B\n", 3,
                "header line after the data rows"},
        BadFile{"HugeIndex", "99999999999999999999\t1.0\n", 1, "index out of range"},
        BadFile{"ValueBeyondDouble", "0\t1e999\n", 1, "number out of range"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(ViewerParse, CountsNonFiniteValuesAndTheirFirstLine) {
  const std::string text =
      "#@graph.title T\n#@graph.xaxis.title X\n#@graph.yaxis.title Y\n"
      "0\t1.000000\n1\tnan\n2\t-inf\n3\tinf\n4\t-nan\n5\t2.000000\n";
  GraphData data;
  ParseError error;
  ASSERT_EQ(grafor::parseGraphText(text, data, error), ParseStatus::ok);
  ASSERT_EQ(data.count(), 6);
  EXPECT_EQ(data.nonFiniteCount(), 4);
  EXPECT_EQ(data.firstNonFiniteLine(), 5);
  EXPECT_EQ(data.values()[0], 1.0);
  EXPECT_TRUE(std::isnan(data.values()[1]));
  EXPECT_EQ(data.values()[2], -INFINITY);
  EXPECT_EQ(data.values()[5], 2.0);
}

TEST(ViewerParse, ReportsExhaustionInsteadOfFailing) {
  test_files::TemporaryDirectory directory;
  const std::string path = (directory / "rows.dat").string();
  test_files::writeFile(path, "0\t1.0\n");
  grafor::TextBuffer text;
  int errorNumber = 0;
  {
    // The enclosing braces end the forced failure, so the same call can be repeated with the same
    // buffer and must then succeed.
    allocation_control::ScopedAllocationFailure failFirst(1);
    EXPECT_EQ(grafor::readWholeFile(path.c_str(), text, errorNumber),
              grafor::ReadStatus::outOfMemory);
  }
  ASSERT_EQ(grafor::readWholeFile(path.c_str(), text, errorNumber), grafor::ReadStatus::ok);
  GraphData data;
  ParseError error;
  // Declared only after the file has been read, so that the forced failure falls on the parser and
  // not on the reader.
  allocation_control::ScopedAllocationFailure failFirst(1);
  EXPECT_EQ(grafor::parseGraphText(text.text(), data, error), ParseStatus::outOfMemory);
  EXPECT_EQ(data.count(), 0);
}

TEST(ViewerRead, ReadsFilesLargerThanOneChunkCompletely) {
  test_files::TemporaryDirectory directory;
  std::string content;
  // The loop ends by size, not by row count. Rows differ in length and content, so a piece lost or
  // repeated where two chunks meet would change the text.
  for (int i = 0; content.size() < 300000; ++i) {
    content += std::to_string(i) + "\t" + std::to_string(i % 977) + ".250000\n";
  }
  const std::string path = (directory / "long.dat").string();
  test_files::writeFile(path, content);
  grafor::TextBuffer text;
  int errorNumber = 0;
  ASSERT_EQ(grafor::readWholeFile(path.c_str(), text, errorNumber), grafor::ReadStatus::ok);
  EXPECT_EQ(text.text(), content);
}

TEST(ViewerRead, ReportsMissingFilesAndDirectoriesWithTheirErrno) {
  test_files::TemporaryDirectory directory;
  grafor::TextBuffer text;
  int errorNumber = 0;
  EXPECT_EQ(grafor::readWholeFile((directory / "absent.dat").c_str(), text, errorNumber),
            grafor::ReadStatus::cannotOpen);
  EXPECT_EQ(errorNumber, ENOENT);
  // A missing file fails at the open, a directory only at the read. The same errorNumber is used
  // again, so ENOENT from the first call must be replaced by EISDIR.
  EXPECT_EQ(grafor::readWholeFile(directory.path().c_str(), text, errorNumber),
            grafor::ReadStatus::cannotRead);
  EXPECT_EQ(errorNumber, EISDIR);
  EXPECT_TRUE(text.text().empty());
}

}  // namespace
