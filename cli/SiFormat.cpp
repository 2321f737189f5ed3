#include "SiFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace scopedsp::cli {

namespace {

struct Prefix {
  int exponent;
  const char* symbol;
};

constexpr Prefix kPrefixes[] = {{-12, "p"}, {-9, "n"}, {-6, "µ"}, {-3, "m"}, {0, ""},
                                {3, "k"},   {6, "M"},  {9, "G"},  {12, "T"}};
constexpr int kPrefixCount = sizeof kPrefixes / sizeof kPrefixes[0];

// Four significant digits of a mantissa in [1, 1000).
std::string fourDigits(double mantissa) {
  const double magnitude = std::fabs(mantissa);
  int decimals = magnitude >= 1000.0 ? 0 : (magnitude >= 100.0 ? 1 : (magnitude >= 10.0 ? 2 : 3));
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, mantissa);
  // Rounding up to the next power of ten (9.9996 -> "10.000") adds a digit: take one decimal off.
  if (decimals > 0 && std::fabs(std::strtod(text, nullptr)) >= std::pow(10.0, 4 - decimals)) {
    --decimals;
    std::snprintf(text, sizeof text, "%.*f", decimals, mantissa);
  }
  return text;
}

// Four significant digits without a prefix: fixed point from 0.001 up to below 1e6 (more
// digits before the point above 1000), scientific outside, so no digit of a small value is lost
// ("0.01230", "2.000e-06").
std::string withoutPrefix(double value) {
  const double magnitude = std::fabs(value);
  char text[64];
  if (magnitude >= 1.0 && magnitude < 1e6) {
    return fourDigits(value);
  }
  if (magnitude >= 1e-3 && magnitude < 1.0) {
    // The decimals that give four significant digits, one fewer when rounding reaches the
    // next decade (0.099996 -> "0.1000").
    int decimals = 3 - static_cast<int>(std::floor(std::log10(magnitude)));
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::fabs(std::strtod(text, nullptr)) >= std::pow(10.0, 3 - decimals + 1) && decimals > 3) {
      --decimals;
      std::snprintf(text, sizeof text, "%.*f", decimals, value);
    }
    return text;
  }
  std::snprintf(text, sizeof text, "%.3e", value);
  return text;
}

std::string withUnit(std::string number, std::string_view prefix, std::string_view unit) {
  if (!prefix.empty() || !unit.empty()) {
    number += ' ';
    number += prefix;
    number += unit;
  }
  return number;
}

}  // namespace

bool takesPrefix(std::string_view unit) {
  return !(unit.empty() || unit == "%" || unit == "dB" || unit == "bits" || unit == "deg");
}

std::string formatSi(double value, std::string_view unit) {
  if (std::isnan(value)) {
    return withUnit("nan", "", unit);
  }
  if (std::isinf(value)) {
    return withUnit(value > 0 ? "inf" : "-inf", "", unit);
  }
  if (value == 0.0) {
    return withUnit(fourDigits(0.0), "", unit);
  }
  if (!takesPrefix(unit)) {
    return withUnit(withoutPrefix(value), "", unit);
  }
  // The prefix is chosen on the value as it rounds to four digits, so 999.96 gives "1.000 k".
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const double rounded =
      std::fabs(std::strtod(fourDigits(value / std::pow(10.0, exponent)).c_str(), nullptr));
  if (rounded >= 10.0) {
    ++exponent;
  }
  int index = 0;
  while (index + 1 < kPrefixCount && kPrefixes[index + 1].exponent <= exponent) {
    ++index;
  }
  const Prefix& prefix = kPrefixes[index];
  return withUnit(fourDigits(value / std::pow(10.0, prefix.exponent)), prefix.symbol, unit);
}

}  // namespace scopedsp::cli
