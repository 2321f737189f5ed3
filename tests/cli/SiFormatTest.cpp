#include "SiFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using scopedsp::cli::formatSi;

TEST(SiFormat, FourSignificantDigitsWithThePrefixThatFits) {
  struct Case {
    double value;
    const char* unit;
    const char* expected;
  };
  const Case cases[] = {
      {1000.0, "Hz", "1.000 kHz"},
      {499.9e-6, "s", "499.9 µs"},
      {-0.0125, "V", "-12.50 mV"},
      {999.96, "Hz", "1.000 kHz"},  // rounds up into the next prefix
      {99.996, "Hz", "100.0 Hz"},   // rounds up into the next decade, four digits kept
      {0.0, "s", "0.000 s"},
      {-0.0, "s", "0.000 s"},
      {1.5e-13, "s", "0.150 ps"},  // below the smallest prefix
      {2.5e15, "Hz", "2500 THz"},  // above the largest
      {12.3456, "%", "12.35 %"},   // no prefix on percent, dB, bits, degrees
      {-40.0, "dB", "-40.00 dB"},
      {0.001, "deg", "0.001000 deg"},  // four digits below 1 too
      {0.0123, "%", "0.01230 %"},
      {0.099996, "", "0.1000"},  // rounds up into the next decade
      {2e-6, "", "2.000e-06"},   // scientific below 0.001 and from 1e6: no digit lost
      {-2.5e-9, "dB", "-2.500e-09 dB"},
      {123456.0, "", "123456"},
      {1234567.0, "", "1.235e+06"},
      {11.97, "bits", "11.97 bits"},
      {2e5, "V/s", "200.0 kV/s"},
      {3.0, "", "3.000"},
      {INFINITY, "Hz", "inf Hz"},
      {-INFINITY, "V", "-inf V"},
      {NAN, "V", "nan V"},
      {-8.695e-18, "V", "-8.695e-18 V"},  // far below the smallest prefix: never "-0.000 pV"
      {4e-16, "s", "4.000e-16 s"},
      {0.7072, "mV", "707.2 µV"},  // a prefixed unit goes back to its base, never "mmV"
      {5548.0, "mV/s", "5.548 V/s"},
      {2.5, "kHz", "2.500 kHz"},
      {-3.0, "uA", "-3.000 µA"},
      {0.0, "mV", "0.000 mV"},
      {1500.0, "min", "1.500 kmin"},  // not a prefix on a base unit: left as it is
      {2.0, "m", "2.000 m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatSi(c.value, c.unit), c.expected) << c.value << " " << c.unit;
  }
}

// Over many magnitudes the text reads back within half a unit of its fourth digit.
TEST(SiFormat, TextReadsBackToTheValue) {
  for (double value = 1.234567e-11; value < 1e13; value *= 3.7) {
    for (const double signedValue : {value, -value}) {
      const std::string text = formatSi(signedValue, "V");
      const std::size_t space = text.find(' ');
      ASSERT_NE(space, std::string::npos) << text;
      const std::string unit = text.substr(space + 1);
      double scale = 1.0;
      const char* const symbols[] = {"p", "n", "µ", "m", "", "k", "M", "G", "T"};
      for (int i = 0; i < 9; ++i) {
        if (unit == std::string(symbols[i]) + "V") {
          scale = std::pow(10.0, 3 * (i - 4));
        }
      }
      const double back = std::strtod(text.c_str(), nullptr) * scale;
      EXPECT_NEAR(back, signedValue, std::fabs(signedValue) * 5e-4) << text;
      // Four significant digits: the mantissa is in [1, 1000) and has 4 digits.
      const std::string number = text.substr(signedValue < 0 ? 1 : 0, space - (signedValue < 0));
      int digits = 0;
      for (const char c : number) {
        digits += c >= '0' && c <= '9' ? 1 : 0;
      }
      EXPECT_EQ(digits, 4) << text;
      const double mantissa = std::fabs(std::strtod(text.c_str(), nullptr));
      EXPECT_GE(mantissa, 1.0) << text;
      EXPECT_LT(mantissa, 1000.0) << text;
    }
  }
}

// Without a prefix (the empty unit, %, dB), every magnitude keeps its value to four significant
// digits: small values are never written as zero.
TEST(SiFormat, NoPrefixKeepsFourSignificantDigits) {
  for (const char* unit : {"", "%", "dB"}) {
    for (double value = 1.234567e-11; value < 1e13; value *= 3.7) {
      for (const double signedValue : {value, -value}) {
        const std::string text = formatSi(signedValue, unit);
        const double back = std::strtod(text.c_str(), nullptr);
        EXPECT_NEAR(back, signedValue, std::fabs(signedValue) * 5e-4) << text;
        if (*unit != '\0') {
          EXPECT_EQ(text.substr(text.size() - std::string(unit).size()), unit) << text;
        }
      }
    }
  }
}

}  // namespace
