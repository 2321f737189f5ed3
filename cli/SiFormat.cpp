#include "SiFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace scopedsp::cli {

namespace {

struct Prefix {
  int exponent;
  const char* symbol;
};

// The exponents must stay in ascending order: the search in formatSi stops at the first one that
// is too large.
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
  // With neither prefix nor unit the number stands alone, without a trailing space.
  if (!prefix.empty() || !unit.empty()) {
    number += ' ';
    number += prefix;
    number += unit;
  }
  return number;
}

// A unit that already carries a prefix on a base unit ("mV", "µA/s", "kHz"): the base unit and
// the power of ten of the prefix; otherwise the unit as it is and 0. The base units are the
// electrical and time ones a capture gives, so "min", "mol" or "m" are left alone.
std::pair<std::string_view, int> splitPrefix(std::string_view unit) {
  constexpr std::pair<std::string_view, int> kGiven[] = {
      {"p", -12}, {"n", -9}, {"µ", -6}, {"u", -6}, {"m", -3}, {"k", 3}, {"M", 6}, {"G", 9}};
  constexpr std::string_view kBases[] = {"V", "A", "W", "s", "Hz", "Ω", "F"};
  for (const auto& [symbol, exponent] : kGiven) {
    if (unit.size() <= symbol.size() || unit.substr(0, symbol.size()) != symbol) {
      continue;
    }
    const std::string_view rest = unit.substr(symbol.size());
    for (const std::string_view base : kBases) {
      if (rest.substr(0, base.size()) == base &&
          (rest.size() == base.size() || rest[base.size()] == '/')) {
        return {rest, exponent};
      }
    }
  }
  return {unit, 0};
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
  // 0.7072 in mV is written "707.2 µV", never "707.2 mmV".
  if (const auto [base, exponent] = splitPrefix(unit); exponent != 0) {
    return formatSi(value * std::pow(10.0, exponent), base);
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
  // So far below the smallest prefix that three decimals of it show nothing ("-0.000 p"): the
  // value in scientific notation, in the base unit, keeps its digits and its sign honest.
  if (std::fabs(value) < 0.5e-3 * std::pow(10.0, kPrefixes[0].exponent)) {
    return withUnit(withoutPrefix(value), "", unit);
  }
  return withUnit(fourDigits(value / std::pow(10.0, prefix.exponent)), prefix.symbol, unit);
}

}  // namespace scopedsp::cli
