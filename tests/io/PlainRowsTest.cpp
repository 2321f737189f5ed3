// Long texts, whose rows after the head are read straight from the source's buffer when they are
// plain and line by line when they are not: every layout shape gets the samples strtod gives its
// cells, and the same time base, warnings and failures as when every row is read line by line.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/Capture.h"

namespace {

using scopedsp::Capture;
using scopedsp::ReadOptions;
using scopedsp::readTextCapture;

// Rows past the 256 lines the layout is found from, and past the 1 MiB a file is read in.
constexpr int kRows = 30000;

std::uint64_t bitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Equal doubles bit for bit, any two nans alike.
bool sameSample(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || bitsOf(a) == bitsOf(b);
}

// A layout shape: the header lines, then rows of cells: before the first number, the numbers
// (a row's leading number first when it has one, then the channels) with the delimiter between
// them, after the last. Each row: prefix, leading cells, channel cells, suffix.
struct ShapeCase {
  const char* label;
  std::string header;
  char delimiter;
  // Cells before the numbers ("" for none) and after them (the line end included).
  std::string prefix;
  std::string suffix;
  // The leading numbers of a row that feed no channel: 0 (channels only), 1 (time or index) or
  // 2 (index and time).
  int leading;
  int channels;
  ReadOptions options;
  // The samples of the header lines that are rows too.
  std::vector<std::vector<double>> headerSamples = {};
};

std::vector<ShapeCase> shapeCases() {
  ReadOptions noTime;
  noTime.timeColumn = scopedsp::TimeColumn::none;
  return {
      {"time column", ",CH1,CH2\nSecond,Volt,Volt\n", ',', "", "\n", 1, 2, {}},
      {"index, start and increment",
       "X,CH1,CH2,Start,Increment,\nSequence,Volt,Volt,-1.0e-02,1.0e-08\n",
       ',',
       "",
       ",\n",
       1,
       2,
       {}},
      {"index only", "X,CH1,CH2,CH3\nSequence,Volt,Volt,Volt\n", ',', "", "\n", 1, 3, {}},
      {"channels only", "", ',', "", "\n", 0, 2, noTime},
      {"index, time and channels", "Sample,Time(S),CH1(V),CH2(V)\n", ',', "", "\n", 2, 2, {}},
      {"header cells beside the data",
       "Record Length,6.000000e+00,,  -0.010200000000,  -0.78000,\n"
       "Sample Interval,4.000000e-06,,  -0.010100000000,  -0.76000,\n",
       ',',
       ",,,",
       ",\n",
       1,
       1,
       {},
       {{-0.78, -0.76}}},
      {"semicolons", "t;a;b\n", ';', "", "\n", 1, 2, {}},
      {"tabs", "Time (s)\tA (V)\tB (V)\n", '\t', "", "\n", 1, 2, {}},
  };
}

// How a generated text is changed before reading.
enum class Variant {
  plain,     // as generated
  crlf,      // "\r\n" line ends
  tabbed,    // a tab before every number (not in tab-delimited text): no row is plain
  zeros,     // 21 zeros after the last digit of every number: no row is plain either
  fromFile,  // written to a file and read from it, streamed in pieces
};

// A number's text as the variant writes it.
std::string written(std::string text, Variant variant) {
  if (variant == Variant::tabbed) {
    return "\t" + text;
  }
  if (variant == Variant::zeros && text.find_first_of("0123456789") != std::string::npos) {
    const std::size_t exponent = std::min(text.find_first_of("eE"), text.size());
    const bool point = text.find('.') != std::string::npos;
    text.insert(exponent, (point ? "" : ".") + std::string(21, '0'));
  }
  return text;
}

// A generated text and what strtod makes of its channel cells.
struct Generated {
  std::string text;
  std::vector<std::vector<double>> samples;
  std::int64_t nonFinite = 0;
  std::int64_t firstNonFiniteLine = 0;
};

// The cell text of a sample, in the styles exports print, now and then one that is not plain.
std::string sampleText(std::mt19937_64& engine, int row, double value) {
  char text[64];
  if (row % 97 == 41) {
    static const char* const words[] = {"inf", "-inf", "nan", "-Infinity"};
    return words[static_cast<std::size_t>(row / 97) % 4];
  }
  if (row % 89 == 7) {
    // 22 digits: from_chars takes them.
    std::snprintf(text, sizeof text, "%.21e", value);
    return text;
  }
  switch (engine() % 6) {
    case 0:
      std::snprintf(text, sizeof text, "%.6e", value);
      break;
    case 1:
      std::snprintf(text, sizeof text, "%+.4E", value);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%.9f", value);
      break;
    case 3:
      std::snprintf(text, sizeof text, "%g", value);
      break;
    case 4:
      std::snprintf(text, sizeof text, "%.17g", value);
      break;
    default:
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::lround(value * 1000)));
      break;
  }
  return text;
}

Generated generate(const ShapeCase& shape, Variant variant) {
  std::mt19937_64 engine(181);
  std::uniform_real_distribution<double> signal(-2.0, 2.0);
  Generated out;
  out.text = shape.header;
  out.samples = shape.headerSamples;
  out.samples.resize(static_cast<std::size_t>(shape.channels));
  const auto headerLines =
      static_cast<int>(std::count(shape.header.begin(), shape.header.end(), '\n'));
  const std::string delimiter(1, shape.delimiter);
  const std::string lineEnd = variant == Variant::crlf ? "\r\n" : "\n";
  char text[64];
  for (int i = 0; i < kRows; ++i) {
    std::string row = shape.prefix;
    if (shape.leading == 2) {
      row += written(std::to_string(i), variant) + delimiter;
    }
    if (shape.leading >= 1) {
      if (shape.leading == 1 && shape.header.find("Sequence") != std::string::npos) {
        std::snprintf(text, sizeof text, "%d", i);
      } else {
        std::snprintf(text, sizeof text, "%.6e", -1e-2 + i * 1e-8);
      }
      row += written(text, variant);
    }
    for (int c = 0; c < shape.channels; ++c) {
      if (c > 0 || shape.leading > 0) {
        row += delimiter;
      }
      // Now and then spaces around a cell, as some exports pad them.
      const std::string pad = i % 101 == 5 ? "  " : "";
      const std::string cell = sampleText(engine, i, signal(engine));
      row += pad + written(cell, variant) + pad;
      const double value = std::strtod(cell.c_str(), nullptr);
      if (!std::isfinite(value)) {
        out.firstNonFiniteLine = out.nonFinite == 0 ? headerLines + i + 1 : out.firstNonFiniteLine;
        ++out.nonFinite;
      }
      out.samples[static_cast<std::size_t>(c)].push_back(value);
    }
    std::string suffix = shape.suffix;
    suffix.replace(suffix.size() - 1, 1, lineEnd);
    out.text += row + suffix;
  }
  return out;
}

scopedsp::Result<Capture> readVariant(const Generated& generated, const ShapeCase& shape,
                                      Variant variant) {
  if (variant != Variant::fromFile) {
    return readTextCapture(generated.text, "long.csv", shape.options);
  }
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("scopedsp-plain-rows-" + std::to_string(std::rand()) + ".csv");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return scopedsp::Result<Capture>::failure("cannot write " + path.string());
  }
  std::fwrite(generated.text.data(), 1, generated.text.size(), file);
  std::fclose(file);
  auto capture = scopedsp::readCapture(path, shape.options);
  std::filesystem::remove(path);
  return capture;
}

TEST(PlainRows, EveryShapeReadsTheSamplesStrtodGivesAndTheTimeBaseOfTheLineByLineRead) {
  for (const ShapeCase& shape : shapeCases()) {
    SCOPED_TRACE(shape.label);
    // Every row read line by line: the reference for the time base and the warnings.
    const Generated zeros = generate(shape, Variant::zeros);
    const auto reference = readVariant(zeros, shape, Variant::zeros);
    ASSERT_TRUE(reference) << reference.reason();
    for (const Variant variant :
         {Variant::plain, Variant::crlf, Variant::tabbed, Variant::zeros, Variant::fromFile}) {
      if (variant == Variant::tabbed && shape.delimiter == '\t') {
        continue;
      }
      SCOPED_TRACE(static_cast<int>(variant));
      const Generated generated = generate(shape, variant);
      const auto capture = readVariant(generated, shape, variant);
      ASSERT_TRUE(capture) << capture.reason();
      ASSERT_EQ(capture->channels.size(), generated.samples.size());
      for (std::size_t c = 0; c < generated.samples.size(); ++c) {
        const std::vector<double>& read = capture->channels[c].samples;
        const std::vector<double>& expected = generated.samples[c];
        ASSERT_EQ(read.size(), expected.size()) << "channel " << c;
        for (std::size_t i = 0; i < read.size(); ++i) {
          ASSERT_TRUE(sameSample(read[i], expected[i]))
              << "channel " << c << " row " << i << ": " << read[i] << " vs " << expected[i];
        }
      }
      EXPECT_EQ(capture->layout, reference->layout);
      EXPECT_EQ(bitsOf(capture->sampleInterval), bitsOf(reference->sampleInterval));
      EXPECT_EQ(bitsOf(capture->startTime), bitsOf(reference->startTime));
      EXPECT_EQ(capture->uniform, reference->uniform);
      EXPECT_EQ(capture->warnings, reference->warnings);
      EXPECT_EQ(capture->metadata, reference->metadata);
      ASSERT_GT(generated.nonFinite, 0);
      ASSERT_FALSE(capture->warnings.empty());
      EXPECT_EQ(capture->warnings.back(),
                std::to_string(generated.nonFinite) +
                    " cells are inf or nan (kept as values; the first on line " +
                    std::to_string(generated.firstNonFiniteLine) + ")");
    }
  }
}

// A fault after the head is named as read() names it in the head: each bad line comes after 300
// plain rows and before more of them (or last, without a line end).
TEST(PlainRows, FaultsPastTheHeadAreNamedWithTheirPlace) {
  struct FaultCase {
    const char* line;
    // The reason after "long.csv:<line>", the line number written as {next} where the reason
    // names the line after it.
    std::string reason;
    // As the text's last line without its line end, a row cut short: left out, not a fault.
    bool cut = false;
  };
  const std::vector<FaultCase> cases = {
      {"7,abc", ":3: expected a number, found \"abc\""},
      {"7,2mV", ":3: expected a number, found \"2mV\""},
      {"7,2 3", ":3: expected a number, found \"2 3\""},
      {"7,0x10", ":3: expected a number, found \"0x10\""},
      {"7,1e5e", ":3: expected a number, found \"1e5e\""},
      {"7,1.5e", ":3: expected a number, found \"1.5e\"", true},
      {"7,-", ":3: expected a number, found \"-\"", true},
      {"7,in", ":3: expected a number, found \"in\"", true},
      {"7,+-2", ":3: expected a number, found \"+-2\""},
      {"7,2\r,3", ":3: expected a number, found \"2?\""},
      {"7,", ":3: expected a number, found an empty cell", true},
      {",2", ":1: expected a number, found an empty cell"},
      {"7", ": expected 2 columns, found 1", true},
      {"7,2,3", ":5: expected 2 columns, found more: \"3\""},
      {"7,2, x", ":6: expected 2 columns, found more: \"x\""},
      {"7;2", ":1: expected a number, found \"7;2\""},
      {"nan,2", ":1: expected a finite time, found \"nan\""},
      {"1e999,2", ":1: expected a finite time, found \"1e999\""},
      {"", ": empty line inside the data (expected a row of numbers, as on line {next})"},
      {",, \t", ": empty line inside the data (expected a row of numbers, as on line {next})"},
  };
  std::string good = "t,v\n";
  for (int i = 0; i < 300; ++i) {
    good += std::to_string(i) + ",-1.5e-03\n";
  }
  const std::string line = "302";
  for (const FaultCase& c : cases) {
    for (const bool last : {false, true}) {
      SCOPED_TRACE(std::string(c.line) + (last ? ", last" : ""));
      std::string text = good + c.line + (last ? "" : "\n6,7\n8,9\n");
      std::string reason = "long.csv:" + line + c.reason;
      const std::size_t next = reason.find("{next}");
      if (next != std::string::npos) {
        if (last) {
          // A blank last line ends the data: it is no fault.
          const auto capture = readTextCapture(text, "long.csv");
          ASSERT_TRUE(capture) << capture.reason();
          EXPECT_EQ(capture->sampleCount(), 300u);
          continue;
        }
        reason.replace(next, 6, "303");
      }
      const auto capture = readTextCapture(text, "long.csv");
      if (last && c.cut) {
        // The text ends inside the row: the rows before it are read.
        ASSERT_TRUE(capture) << capture.reason();
        EXPECT_EQ(capture->sampleCount(), 300u);
        EXPECT_EQ(capture->warnings,
                  std::vector<std::string>{
                      "the file ends inside the row on line 302: that row is left out"});
        continue;
      }
      EXPECT_FALSE(capture);
      if (!capture) {
        EXPECT_EQ(capture.reason(), reason);
      }
    }
  }
}

// The text with line number from replaced by to wherever a reason names it.
std::string renumbered(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    const bool whole = (at == 0 || !std::isdigit(static_cast<unsigned char>(text[at - 1]))) &&
                       (at + from.size() == text.size() ||
                        !std::isdigit(static_cast<unsigned char>(text[at + from.size()])));
    if (whole) {
      text.replace(at, from.size(), to);
      at += to.size();
    } else {
      at += from.size();
    }
  }
  return text;
}

// Random lines of number-like tokens and separators, each once inside the head (read line by
// line) and once past it (where plain rows are read from the buffer), amid the same plain rows:
// the same samples, or the same failure at the same column, every time.
TEST(PlainRows, RandomLinesReadAsInTheHead) {
  // Numbers plain and not, parts of numbers, blanks, stray line-end bytes, words.
  const std::vector<std::string> tokens = {"1",
                                           "-2.5",
                                           "3e4",
                                           "+0.5",
                                           ".5",
                                           "5.",
                                           "1e",
                                           "e5",
                                           "inf",
                                           "nan",
                                           "-",
                                           "+-1",
                                           "007",
                                           "0x1",
                                           "1.2.3",
                                           "",
                                           " ",
                                           "\t",
                                           "\r",
                                           "\r\r",
                                           "1\r",
                                           "x",
                                           "2mV",
                                           "9007199254740993",
                                           "12345678901234567890"};
  const std::vector<std::string> separators = {",", ",", ",", ",", ";", " ", "\t", ""};
  struct Layout {
    const char* label;
    std::string header;
    std::string row;
    ReadOptions options;
  };
  ReadOptions noTime;
  noTime.timeColumn = scopedsp::TimeColumn::none;
  ReadOptions firstIsTime;
  firstIsTime.timeColumn = scopedsp::TimeColumn::first;
  const std::vector<Layout> layouts = {
      {"channels only", "", "1.5,-2.25,3", noTime},
      {"time first", "", "1.5,-2.25,3", firstIsTime},
      {"index and time", "Sample,Time(S),CH1(V),CH2(V)\n", "4,1e-3,-2.25,3", {}},
      {"a gap", "t,,a\ns,,V\n", "1,,2", {}},
  };
  std::mt19937_64 engine(1057);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.label);
    const auto headerLines =
        static_cast<int>(std::count(layout.header.begin(), layout.header.end(), '\n'));
    std::string rows;
    for (int i = 0; i < 200; ++i) {
      rows += layout.row + "\n";
    }
    const std::string inHead = layout.header + rows;
    const std::string pastHead = inHead + rows.substr(0, rows.size() / 2);
    const std::string headLine = std::to_string(headerLines + 201);
    const std::string pastLine = std::to_string(headerLines + 301);
    const std::string after = rows.substr(0, 60 * (layout.row.size() + 1));
    for (int n = 0; n < 6000; ++n) {
      std::string line;
      const auto count = static_cast<int>(engine() % 7);
      for (int t = 0; t < count; ++t) {
        line += tokens[engine() % tokens.size()];
        line += t + 1 < count ? separators[engine() % separators.size()] : "";
      }
      SCOPED_TRACE("\"" + line + "\"");
      const auto head = readTextCapture(inHead + line + "\n" + after, "r.csv", layout.options);
      const auto past = readTextCapture(pastHead + line + "\n" + after, "r.csv", layout.options);
      ASSERT_EQ(past.ok(), head.ok()) << (head ? past.reason() : head.reason());
      if (!head) {
        ASSERT_EQ(past.reason(),
                  renumbered(renumbered(head.reason(), headLine, pastLine),
                             std::to_string(headerLines + 202), std::to_string(headerLines + 302)));
        continue;
      }
      ASSERT_EQ(past->channels.size(), head->channels.size());
      ASSERT_EQ(past->sampleCount(), head->sampleCount() + 100);
      for (std::size_t c = 0; c < head->channels.size(); ++c) {
        const std::vector<double>& a = head->channels[c].samples;
        const std::vector<double>& b = past->channels[c].samples;
        // The line's samples (when it is a row) and those after it, 100 rows later.
        for (std::size_t i = 200; i < a.size(); ++i) {
          ASSERT_TRUE(sameSample(a[i], b[i + 100])) << "channel " << c << " sample " << i;
        }
      }
      std::vector<std::string> renumberedWarnings;
      for (const std::string& warning : head->warnings) {
        renumberedWarnings.push_back(renumbered(warning, headLine, pastLine));
      }
      if (layout.options.timeColumn == scopedsp::TimeColumn::none) {
        EXPECT_EQ(past->warnings, renumberedWarnings);
      }
    }
  }
}

}  // namespace
