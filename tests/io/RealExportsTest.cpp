// Text as exports made on real machines leave it: decimal commas, a file cut off in its last
// row, one long row of numbers, more columns than a capture may have, a text that is no capture,
// and a capture that comes on a stream instead of from a file.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "io/Capture.h"

namespace {

using scopedsp::Capture;
using scopedsp::ReadOptions;
using scopedsp::readTextCapture;

// The two captures hold the same channels, samples bit for bit (nans alike) and time base.
void expectSameCapture(const Capture& expected, const Capture& actual) {
  EXPECT_EQ(actual.layout, expected.layout);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.sampleInterval),
            std::bit_cast<std::uint64_t>(expected.sampleInterval));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.startTime),
            std::bit_cast<std::uint64_t>(expected.startTime));
  EXPECT_EQ(actual.warnings, expected.warnings);
  ASSERT_EQ(actual.channels.size(), expected.channels.size());
  for (std::size_t k = 0; k < expected.channels.size(); ++k) {
    const auto& want = expected.channels[k];
    const auto& got = actual.channels[k];
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.unit, want.unit);
    ASSERT_EQ(got.samples.size(), want.samples.size()) << "channel " << k;
    for (std::size_t i = 0; i < want.samples.size(); ++i) {
      const bool same = (std::isnan(want.samples[i]) && std::isnan(got.samples[i])) ||
                        std::bit_cast<std::uint64_t>(want.samples[i]) ==
                            std::bit_cast<std::uint64_t>(got.samples[i]);
      ASSERT_TRUE(same) << "channel " << k << " sample " << i << ": " << got.samples[i]
                        << ", expected " << want.samples[i];
    }
  }
}

// The text with its commas and points swapped: a decimal-comma export of a decimal-point one
// whose delimiter is no comma.
std::string swapMarks(std::string text) {
  for (char& c : text) {
    c = c == '.' ? ',' : c == ',' ? '.' : c;
  }
  return text;
}

struct MarkCase {
  const char* label;
  std::string pointText;
  std::string layout;
};

TEST(RealExports, DecimalCommasReadAsTheSameNumbersWithAPoint) {
  std::string longRows = "Time (s);CH1 (V);CH2 (A)\n";
  std::mt19937_64 random(25);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  for (int i = 0; i < 3000; ++i) {
    char row[96];
    std::snprintf(row, sizeof row, "%.9e;%.17g;%.6f\n", i * 1e-6, value(random), value(random));
    longRows += row;
  }
  const std::vector<MarkCase> cases = {
      {"semicolon, a header", "Time;CH1\n0.000001;1.25\n0.000002;-1.5E-03\n0.000003;2\n",
       "generic-csv"},
      {"tab, units in brackets", "Time [s]\tU [V]\n0.5\t-0.25\n1.0\t0.125\n1.5\t3\n",
       "bracket-units-header"},
      {"semicolon, a units line", "Time;CH1;CH2\n(ms);(V);(V)\n0.0;1.5;-2.5\n0.5;1.75;-2.25\n",
       "semicolon-units-line"},
      {"semicolon, no header", "0.5;1.5\n0.75;1.25\n1.0;2\n", "headerless"},
      {"a stated interval in the preamble",
       "#Sample interval: 0.004 ms\nTime (s);Out (V)\n0.0;1.5\n0.000004;1.5\n0.000008;1.5\n",
       "hash-comment-preamble"},
      {"tab, a label beside each number", "a\t1.5\nb\t-2.25\nc\t3.125\nd\t0.5\n",
       "header-beside-data"},
      {"numbers of more digits than exports print",
       "t;v\n0;2." + std::string(70, '2') + "\n1;3\n2;4.5\n3;-1." + std::string(80, '7') + "\n",
       "generic-csv"},
      {"one row of them", "3;2." + std::string(70, '2') + ";-0.5", "single-row"},
      {"rows past the head, read line by line", longRows, "generic-csv"},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto point = readTextCapture(c.pointText, "point.csv");
    ASSERT_TRUE(point) << point.reason();
    EXPECT_EQ(point->layout, c.layout);
    const auto comma = readTextCapture(swapMarks(c.pointText), "comma.csv");
    ASSERT_TRUE(comma) << comma.reason();
    expectSameCapture(*point, *comma);
  }
}

TEST(RealExports, MixedOrAmbiguousDecimalMarksAreRefusedSayingSo) {
  struct Refusal {
    const char* label;
    std::string text;
    std::string reason;
  };
  const std::string commaDelimited =
      ": numbers with a decimal comma in a comma-delimited file (the delimiter cannot be told "
      "from the decimal mark): export with a semicolon or tab delimiter, or a decimal point";
  const std::vector<Refusal> cases = {
      {"comma delimiter, pairs of integer and fraction under the names",
       "Time,Volt\n0,000001,1,25\n0,000002,1,5\n0,000003,-1,75\n", "x.csv:2" + commaDelimited},
      {"comma delimiter, quoted numbers", "Time,Volt\n\"0,5\",\"1,25\"\n\"1,0\",\"1,5\"\n",
       "x.csv:2" + commaDelimited},
      {"a point among decimal commas", "t;v\n0;1,5\n1;2,5\n2;3.5\n3;4,5\n",
       "x.csv:4:3: expected a number, found \"3.5\""},
      {"a thousands separator among decimal commas", "t;v\n0;1,5\n1;1.000,5\n2;3,5\n3;4,5\n",
       "x.csv:3:3: expected a number, found \"1.000,5\""},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    const auto capture = readTextCapture(c.text, "x.csv");
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.reason(), c.reason);
  }
}

// Every cut inside the last row of a text leaves out that row with a warning naming its line,
// or (where the cut leaves a row that reads) reads the shorter row; the rows before it are
// those of the text without the cut. Short texts are read from the head, long ones past it;
// comma-delimited with decimal points, and semicolon- or tab-delimited with decimal commas (a
// cut row, "0,00" say, holds no delimiter and must not change how the other rows are read).
TEST(RealExports, AFileCutInItsLastRowGivesTheRowsBeforeIt) {
  const std::pair<char, char> forms[] = {{',', '.'}, {';', ','}, {'\t', ','}};
  for (const auto& [d, m] : forms)
    for (const int rows : {3, 4000}) {
      SCOPED_TRACE(std::string("delimiter ") + d + ", decimal mark " + m);
      std::string whole = std::string("Time (s)") + d + "CH1 (V)" + d + "CH2 (V)\n";
      for (int i = 0; i < rows; ++i) {
        whole += std::to_string(i) + m + "5e-6" + d + std::to_string(i % 7) + m + "25" + d + "-" +
                 std::to_string(i % 5) + m + "5e-3\n";
      }
      const std::size_t lastRow = whole.rfind('\n', whole.size() - 2) + 1;
      const auto complete = readTextCapture(whole.substr(0, lastRow), "cut.csv");
      ASSERT_TRUE(complete) << complete.reason();
      const std::string line = std::to_string(rows + 1);
      for (std::size_t cut = lastRow + 1; cut < whole.size() - 1; ++cut) {
        const std::string text = whole.substr(0, cut);
        SCOPED_TRACE(text.substr(lastRow));
        const auto capture = readTextCapture(text, "cut.csv");
        ASSERT_TRUE(capture) << capture.reason();
        const std::size_t before = complete->sampleCount();
        if (capture->sampleCount() == before) {
          EXPECT_EQ(capture->warnings, std::vector<std::string>{"the file ends inside the row on "
                                                                "line " +
                                                                line + ": that row is left out"});
        } else {
          ASSERT_EQ(capture->sampleCount(), before + 1);
          EXPECT_TRUE(capture->warnings.empty() ||
                      capture->warnings.front().rfind("the time column", 0) == 0);
        }
        for (std::size_t k = 0; k < 2; ++k) {
          const std::vector<double>& want = complete->channels[k].samples;
          const std::vector<double>& got = capture->channels[k].samples;
          ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
        }
      }
    }
}

// A two-column decimal-comma export cut in its last row: the cut row ("0,00", no delimiter)
// reads as two comma-delimited numbers and would outvote the rows above it for a comma
// delimiter, refusing the whole file; it is left out instead, and the rows read as before.
TEST(RealExports, ACutRowDoesNotChooseTheDelimiter) {
  struct Case {
    const char* text;
    std::vector<double> channel;
    std::string warning;
  };
  const Case cases[] = {
      {"0,001;1,25\n0,002;1,5\n0,003;1,75\n0,00",
       {1.25, 1.5, 1.75},
       "the file ends inside the row on line 4: that row is left out"},
      {"0,001\t1,25\n0,002\t1,5\n0,003\t1,75\n0,00",
       {1.25, 1.5, 1.75},
       "the file ends inside the row on line 4: that row is left out"},
      {"Time;CH1\n0,001;1,25\n0,002;1,5\n0,003;1,75\n0,00",
       {1.25, 1.5, 1.75},
       "the file ends inside the row on line 5: that row is left out"},
      {"Time;CH1\n0,001;1,25\n0,002;1,5\n0,003;1,7", {1.25, 1.5, 1.7}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto capture = readTextCapture(c.text, "cut.csv");
    ASSERT_TRUE(capture) << capture.reason();
    EXPECT_EQ(capture->channels.back().samples, c.channel);
    if (!c.warning.empty()) {
      ASSERT_FALSE(capture->warnings.empty());
      EXPECT_EQ(capture->warnings.front(), c.warning);
    }
  }
  // One row and no line end: that row is all there is to vote.
  const auto single = readTextCapture("Time;CH1\n0,001;1,25", "one.csv");
  ASSERT_TRUE(single) << single.reason();
  EXPECT_EQ(single->channels.back().samples, std::vector<double>{1.25});
}

TEST(RealExports, AMalformedRowElsewhereStaysAnError) {
  struct Fault {
    const char* label;
    std::string text;
    std::string reason;
  };
  const std::vector<Fault> cases = {
      {"short row before the last", "t,v\n0,1\n1\n2,3\n", "x.csv:3: expected 2 columns, found 1"},
      {"text in the last row, no line end", "t,v\n0,1\n1,2\n2,abc",
       "x.csv:4:3: expected a number, found \"abc\""},
      {"a cut row that ends with its line end", "t,v\n0,1\n1,2\n2,\n",
       "x.csv:4:3: expected a number, found an empty cell"},
      {"two numbers in one cell, no line end", "t,v\n0,1\n1,2\n2,3 4",
       "x.csv:4:3: expected a number, found \"3 4\""},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.label);
    const auto capture = readTextCapture(c.text, "x.csv");
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.reason(), c.reason);
  }
}

TEST(RealExports, ASingleRowOfNumbersIsOneChannel) {
  struct RowCase {
    const char* label;
    std::string text;
    std::vector<double> samples;
    std::vector<std::string> warnings;
  };
  const std::string noTime =
      "no time base in the file: 1 s per sample assumed; give --sample-interval";
  const std::vector<RowCase> cases = {
      {"commas", "1,2.5,-3e-3,4\n", {1, 2.5, -3e-3, 4}, {noTime}},
      {"semicolons, blanks and a trailing delimiter", " 1 ; 2 ;3;\r\n", {1, 2, 3}, {noTime}},
      {"tabs and decimal commas", "0,5\t-1,25\t2", {0.5, -1.25, 2}, {noTime}},
      {"a nan",
       "1,nan,3",
       {1, std::nan(""), 3},
       {noTime,
        "1 cells are inf or nan (kept as "
        "values; the first on line 1)"}},
      {"cut inside its last value",
       "1,2,3.5e",
       {1, 2},
       {noTime, "the file ends inside the value at line 1, column 5: that value is left out"}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto capture = readTextCapture(c.text, "row.csv");
    ASSERT_TRUE(capture) << capture.reason();
    EXPECT_EQ(capture->layout, "single-row");
    ASSERT_EQ(capture->channels.size(), 1u);
    EXPECT_EQ(capture->channels[0].name, "CH1");
    const std::vector<double>& got = capture->channels[0].samples;
    ASSERT_EQ(got.size(), c.samples.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(std::isnan(c.samples[i]) ? std::isnan(got[i]) : got[i] == c.samples[i]) << i;
    }
    EXPECT_EQ(capture->warnings, c.warnings);
    EXPECT_EQ(capture->sampleInterval, 1.0);
  }
  ReadOptions given;
  given.sampleInterval = 1e-3;
  const auto timed = readTextCapture("1,2,3\n", "row.csv", given);
  ASSERT_TRUE(timed) << timed.reason();
  EXPECT_EQ(timed->sampleInterval, 1e-3);
  EXPECT_TRUE(timed->warnings.empty());

  const auto bad = readTextCapture("1,2,x,4\n", "row.csv");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.reason(), "row.csv:1:5: expected a number, found \"x\"");
  // A names line alone is no row of numbers.
  const auto names = readTextCapture("Time,CH1\n", "row.csv");
  ASSERT_FALSE(names);
  EXPECT_EQ(names.reason(), "row.csv: not a capture: no rows of numbers in the first 64 KiB");
}

std::string table(std::size_t columns, std::size_t rows) {
  std::string text;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) {
        text += ',';
      }
      text += static_cast<char>('0' + (r + c) % 10);
    }
    text += '\n';
  }
  return text;
}

TEST(RealExports, MoreThan1024ChannelsAreRefusedNamingTheCount) {
  const auto most = readTextCapture(table(1024, 3), "wide.csv");
  ASSERT_TRUE(most) << most.reason();
  EXPECT_EQ(most->channels.size(), 1024u);
  const auto more = readTextCapture(table(1025, 3), "wide.csv");
  ASSERT_FALSE(more);
  EXPECT_EQ(more.reason(), "wide.csv: 1025 channels: more than the 1024 a capture may have");
  const auto many = readTextCapture(table(300000, 2), "wide.csv");
  ASSERT_FALSE(many);
  EXPECT_EQ(many.reason(),
            "wide.csv:1: 300000 cells in a row: more than the 1024 channels a capture may have");
}

TEST(RealExports, MemoryLimitCountsEveryChannel) {
  // 1,000 channels of 20 rows: 160,000 bytes of samples and 256,000 of channels.
  const std::string text = table(1000, 20);
  ReadOptions options;
  options.memoryLimit = 416000 - 1;
  const auto refused = readTextCapture(text, "wide.csv", options);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.reason(),
            "wide.csv: the samples need 416000 bytes, more than the limit of "
            "415999 bytes");
  options.memoryLimit = 416000;
  const auto read = readTextCapture(text, "wide.csv", options);
  ASSERT_TRUE(read) << read.reason();
  EXPECT_EQ(read->sampleCount(), 20u);
  // The single row needs its samples only.
  options.memoryLimit = 8 * 1000 - 1;
  const auto row = readTextCapture(table(1000, 1), "row.csv", options);
  ASSERT_FALSE(row);
  EXPECT_EQ(row.reason(),
            "row.csv: the samples need 8000 bytes, more than the limit of "
            "7999 bytes");
}

TEST(RealExports, ATextThatIsNoCaptureIsNamedSo) {
  const std::string readme =
      "# Captures\n\nFiles exported by oscilloscopes.\n\n| file | channels | rows "
      "|\n|---|---|---|\n"
      "| b.csv | 3 (named 1, 2, 4) | 1000 | 0.5 ms |\n| c.csv | 4 | 10000 |\n";
  const auto capture = readTextCapture(readme, "README.md");
  ASSERT_FALSE(capture);
  EXPECT_EQ(capture.reason(), "README.md: not a capture: no rows of numbers in the first 64 KiB");
  // Rows of numbers past the first 64 KiB do not make a capture of a long text.
  std::string prose;
  while (prose.size() < (64u << 10)) {
    prose += "A line of prose, with a comma.\n";
  }
  const auto late = readTextCapture(prose + "1,2\n3,4\n", "notes.txt");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.reason(), "notes.txt: not a capture: no rows of numbers in the first 64 KiB");
}

// A capture on a stream reads as the same text in memory, and its failures name the stream.
TEST(RealExports, AStreamReadsAsTheSameText) {
  std::string rows = "Time (s),CH1 (V)\n";
  for (int i = 0; i < 200000; ++i) {
    rows += std::to_string(i) + "e-7," + std::to_string(i % 13) + ".5\n";
  }
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"rows past the stream's first block", rows},
      {"a cut last row", rows + "200000e-7,1"},
      {"graph data", "#@graph.title CH1\n0\t1.000000\n1\t2.500000\n"},
      {"one row", "1;2;3"},
      {"a fault", "t,v\n0,1\n1,x\n"},
      {"no capture", "Some notes.\n"},
  };
  for (const auto& [label, text] : cases) {
    SCOPED_TRACE(label);
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), stream), text.size());
    std::rewind(stream);
    const auto streamed = scopedsp::readCaptureStream(stream, "-");
    std::fclose(stream);
    const auto inMemory = readTextCapture(text, "-");
    ASSERT_EQ(streamed.ok(), inMemory.ok());
    if (inMemory) {
      expectSameCapture(*inMemory, *streamed);
    } else {
      EXPECT_EQ(streamed.reason(), inMemory.reason());
    }
  }
  // Bytes that are no text go through a file; the reason still names the stream.
  std::FILE* binary = std::tmpfile();
  ASSERT_NE(binary, nullptr);
  const char junk[] = {'\x7f', '\0', '\x01', '\x02', 'x', '\n', '\0', '\0'};
  ASSERT_EQ(std::fwrite(junk, 1, sizeof junk, binary), sizeof junk);
  std::rewind(binary);
  const auto refused = scopedsp::readCaptureStream(binary, "-");
  std::fclose(binary);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.reason().rfind("-: ", 0), 0u) << refused.reason();
}

}  // namespace
