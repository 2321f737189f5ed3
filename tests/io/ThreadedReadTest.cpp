// A long text read on several threads against the same text read on one: for every row shape
// and every fault, at the places where the text is split between threads and elsewhere, the
// same capture bit for bit (samples, time base, warnings, metadata) or the same reason, from
// memory and from a file.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "io/Capture.h"

namespace {

using scopedsp::Capture;
using scopedsp::ReadOptions;

// Rows enough for about 5 MiB of text: several threads get a piece of at least 1 MiB.
constexpr int kRows = 120000;

void expectSameRead(const scopedsp::Result<Capture>& one, const scopedsp::Result<Capture>& many) {
  ASSERT_EQ(many.ok(), one.ok()) << (one ? many.reason() : one.reason());
  if (!one) {
    EXPECT_EQ(many.reason(), one.reason());
    return;
  }
  EXPECT_EQ(many->layout, one->layout);
  EXPECT_EQ(many->metadata, one->metadata);
  EXPECT_EQ(many->warnings, one->warnings);
  EXPECT_EQ(many->uniform, one->uniform);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(many->sampleInterval),
            std::bit_cast<std::uint64_t>(one->sampleInterval));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(many->startTime),
            std::bit_cast<std::uint64_t>(one->startTime));
  ASSERT_EQ(many->channels.size(), one->channels.size());
  for (std::size_t k = 0; k < one->channels.size(); ++k) {
    EXPECT_EQ(many->channels[k].name, one->channels[k].name);
    const std::vector<double>& a = one->channels[k].samples;
    const std::vector<double>& b = many->channels[k].samples;
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(b[i]), std::bit_cast<std::uint64_t>(a[i]))
          << "channel " << k << " row " << i;
    }
  }
}

// A row shape: the header, and row i as text (with its line end).
struct Shape {
  const char* label;
  std::string header;
  std::function<std::string(int)> row;
};

std::string number(const char* format, double value) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::vector<Shape> shapes() {
  const auto wave = [](int i) { return std::sin(0.001 * i) * 1.5; };
  return {
      {"time, two channels", ",CH1,CH2\nSecond,Volt,Volt\n",
       [=](int i) {
         return number("%.6e", -1e-2 + i * 1e-8) + "," + number("%.6e", wave(i)) + "," +
                number("%.6e", -0.5 * wave(i)) + "\n";
       }},
      {"index, start and increment", "X,CH1,Start,Increment,\nSequence,Volt,-1.0e-03,2.0e-06\n",
       [=](int i) { return std::to_string(i) + "," + number("%.4e", wave(i)) + ",\n"; }},
      {"channels only, CRLF", "",
       [=](int i) { return number("%.5f", wave(i)) + ";" + number("%.3f", wave(i) * 2) + "\r\n"; }},
      {"a time column with uneven steps and a gap cell", "Time (s),,A (V)\n",
       [=](int i) {
         return number("%.9g", i * 1e-6 + (i % 3) * 1e-9) + ", ," + number("%.7g", wave(i)) + "\n";
       }},
      {"decimal commas, tabs", "Time [s]\tU [V]\n",
       [=](int i) {
         std::string text = number("%.6f", i * 1e-5) + "\t" + number("%.4f", wave(i)) + "\n";
         for (char& c : text) {
           c = c == '.' ? ',' : c;
         }
         return text;
       }},
  };
}

// A change of the rows: the row number (0-based among the rows) it applies at, as a fraction of
// the rows, and the text that replaces that row (or comes after the last, for a fraction of 1).
struct Fault {
  const char* label;
  double at;
  std::function<std::string(const std::string&)> row;
};

std::vector<Fault> faults() {
  const auto keep = [](const std::string& row) { return row; };
  const auto badCell = [](const std::string& row) {
    std::string text = row;
    const std::size_t cut = text.find_last_of(",;\t");
    return text.substr(0, cut + 1) + "abc\n";
  };
  const auto shortRow = [](const std::string& row) {
    return row.substr(0, row.find_first_of(",;\t")) + "\n";
  };
  const auto nan = [](const std::string& row) {
    std::string text = row;
    const std::size_t cut = text.find_last_of(",;\t");
    return text.substr(0, cut + 1) + "nan\n";
  };
  return {
      {"no fault", 0.5, keep},
      {"a text cell a quarter in", 0.25, badCell},
      {"a text cell at the middle (a split point)", 0.5, badCell},
      {"a short row three quarters in", 0.75, shortRow},
      {"a text cell in the first row after the head", 0.0, badCell},
      {"nan cells here and there", 0.3, nan},
      {"nan at the middle", 0.5, nan},
      {"a blank line in the middle", 0.6, [](const std::string&) { return std::string("\n"); }},
      {"blank lines at the end", 1.0, [](const std::string&) { return std::string("\n\n"); }},
      {"a cut last row", 1.0, [](const std::string& row) { return row.substr(0, 3); }},
      {"a bad last row without a line end", 1.0,
       [](const std::string&) { return std::string("x"); }},
  };
}

TEST(ThreadedRead, EveryThreadCountReadsWhatOneThreadReads) {
  test_files::TemporaryDirectory directory;
  for (const Shape& shape : shapes()) {
    for (const Fault& fault : faults()) {
      SCOPED_TRACE(std::string(shape.label) + ", " + fault.label);
      std::string text = shape.header;
      const int at = static_cast<int>(fault.at * kRows);
      for (int i = 0; i < kRows; ++i) {
        std::string row = shape.row(i);
        // "here and there": every 1000th row from the fault's place on.
        const bool here =
            i == at || (std::string(fault.label).find("here and there") != std::string::npos &&
                        i > at && i % 1000 == 0);
        text += here ? fault.row(row) : row;
      }
      if (at == kRows) {
        text += fault.row(shape.row(kRows));
      }
      const auto path = directory / "long.csv";
      test_files::writeFile(path, text);
      ReadOptions one;
      const auto fromMemory = scopedsp::readTextCapture(text, path.string(), one);
      const auto fromFile = scopedsp::readCapture(path, one);
      expectSameRead(fromMemory, fromFile);
      for (const unsigned threads : {2u, 3u, 5u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ReadOptions many;
        many.threads = threads;
        expectSameRead(fromMemory, scopedsp::readTextCapture(text, path.string(), many));
        expectSameRead(fromMemory, scopedsp::readCapture(path, many));
      }
    }
  }
}

}  // namespace
