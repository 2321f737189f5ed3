// Data rows formatted without printf: every row must read exactly as "%d\t%f\n" prints it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "demo/RowFormat.h"
#include "io/GraphFormat.h"

namespace {

std::string printed(std::int32_t index, double value) {
  char text[kMaxRowLength + 1];
  std::snprintf(text, sizeof text, graphformat::kRowFormat, index, value);
  return text;
}

std::string formatted(std::int32_t index, double value) {
  char text[kMaxRowLength];
  return std::string(text, formatRow(text, index, value));
}

// Compares every value; reports the first few that differ.
void expectSameRows(const std::vector<double>& values, const char* what) {
  int mismatches = 0;
  for (std::size_t k = 0; k < values.size() && mismatches < 5; ++k) {
    const auto index = static_cast<std::int32_t>(k * 7919 % 2147483647);
    if (formatted(index, values[k]) != printed(index, values[k])) {
      ADD_FAILURE() << what << ": " << printed(index, values[k]) << " was formatted as "
                    << formatted(index, values[k]);
      ++mismatches;
    }
  }
}

TEST(DemoRowFormat, WholeNumbersSignedZerosAndNonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                32767.0,
                                -32768.0,
                                16384.0,
                                -16383.0,
                                9007199254740991.0,
                                -9007199254740991.0,
                                9007199254740992.0,
                                1e20,
                                -1e22,
                                std::ldexp(1.0, 63),
                                std::ldexp(1.0, 64),
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                inf,
                                -inf,
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  for (std::int32_t sample = -32768; sample <= 32767; ++sample) {
    values.push_back(sample);
  }
  expectSameRows(values, "whole numbers and limits");
  EXPECT_EQ(formatted(0, 32767.0), "0\t32767.000000\n");
  EXPECT_EQ(formatted(16383, -0.0), "16383\t-0.000000\n");
  EXPECT_EQ(formatted(std::numeric_limits<std::int32_t>::max(), 0.5), "2147483647\t0.500000\n");
}

// Six decimals round the exact binary value: exact ties (k / 2^7 and finer) go to the even
// digit, and values a rounding step either side of a half-millionth go their own ways.
TEST(DemoRowFormat, RoundingAtTheSixthDecimal) {
  std::vector<double> values;
  for (int shift = 7; shift <= 24; ++shift) {
    for (int k = -4000; k <= 4000; ++k) {
      values.push_back(std::ldexp(static_cast<double>(k), -shift));
    }
  }
  for (int k = -20000; k <= 20000; ++k) {
    const double boundary = k * 1e-6 + 5e-7;
    values.push_back(boundary);
    values.push_back(std::nextafter(boundary, -1.0));
    values.push_back(std::nextafter(boundary, 1.0));
    values.push_back(1234567.0 + boundary);
  }
  values.push_back(std::numeric_limits<double>::denorm_min());
  values.push_back(-std::numeric_limits<double>::min());
  values.push_back(-4e-7);  // rounds to a negative zero
  values.push_back(9.9999995e-7);
  expectSameRows(values, "sixth decimal");
}

// Random bit patterns cover every exponent; random values of the sizes the demo writes (dB
// levels, angles in degrees, averages) cover its own files.
TEST(DemoRowFormat, RandomValuesOfEveryMagnitude) {
  std::vector<double> values;
  std::uint64_t state = 0x243f6a8885a308d3u;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state;
  };
  for (int k = 0; k < 200000; ++k) {
    values.push_back(std::bit_cast<double>(next()));
    const double unit = static_cast<double>(next() >> 11) / 9007199254740992.0;
    values.push_back((unit - 0.5) * 720.0);
    values.push_back(unit * 32768.0 - 16384.0);
    values.push_back(std::ldexp(unit, static_cast<int>(next() % 120) - 60));
  }
  expectSameRows(values, "random values");
}

}  // namespace
