// The one spelling of numbers the writers share: the shortest text that reads back to the same
// double, checked against strtod and against every shorter precision of printf.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "io/NumberText.h"

namespace {

// The double text reads to, by the C library.
double readBack(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// Whether a text of fewer bytes than text, in printf's scientific or fixed notation at any
// precision, reads back to value (each at its nearest rounding, the only one of its length
// that can).
bool shorterTextReadsBack(const std::string& text, double value) {
  char candidate[512];
  for (int precision = 0; precision <= 17; ++precision) {
    for (const char* format : {"%.*e", "%.*f"}) {
      const int length = std::snprintf(candidate, sizeof candidate, format, precision, value);
      if (length > 0 && static_cast<std::size_t>(length) < text.size() &&
          static_cast<std::size_t>(length) < sizeof candidate && readBack(candidate) == value) {
        return true;
      }
    }
  }
  return false;
}

TEST(ShortestText, SpellsEverydayValuesAsExpected) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "0.5"},
      {1000.0, "1000"},
      {1e-6, "1e-06"},
      {1e-4, "1e-04"},  // shorter than 0.0001
      {0.001, "0.001"},
      {123456789012.0, "123456789012"},
      {1e22, "1e+22"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5e-9, "-2.5e-09"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scopedsp::shortestText(c.value), c.text);
  }
  EXPECT_EQ(scopedsp::shortestText(std::nan("")), "nan");
}

TEST(ShortestText, ReadsBackBitForBitWithNoShorterTextDoingSo) {
  std::mt19937_64 random(20261231);
  std::uniform_int_distribution<int> exponent(-300, 300);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::string appended = "x";
  for (int i = 0; i < 20000; ++i) {
    // Half of them arbitrary bit patterns, half decimals of a few digits as exports hold.
    double value = 0.0;
    if (i % 2 == 0) {
      value = std::bit_cast<double>(random());
    } else {
      value = std::round(mantissa(random) * 1000.0) / 1000.0 * std::pow(10.0, exponent(random));
    }
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string text = scopedsp::shortestText(value);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(readBack(text)), std::bit_cast<std::uint64_t>(value))
        << text;
    // No shorter text reads back to it.
    EXPECT_FALSE(shorterTextReadsBack(text, value)) << text;
    // Appending gives the same text after what the string held.
    appended.resize(1);
    scopedsp::appendShortestText(appended, value);
    ASSERT_EQ(appended, "x" + text);
  }
}

}  // namespace
