// Quantities in the text of reasons and warnings.
#include "detail/ReasonText.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace scopedsp::pulse {

std::string quantityText(double value, std::string_view unit, int digits) {
  static constexpr std::array<const char*, 10> kPrefixes = {"f", "p", "n", "µ", "m",
                                                            "",  "k", "M", "G", "T"};
  constexpr int kLowestExponent = -15;
  char text[64];
  const double magnitude = std::abs(value);
  // Without a unit a prefix would stand alone: the plain form.
  if (unit.empty() || value == 0.0 || !std::isfinite(value) || magnitude < 1e-15 ||
      magnitude >= 1e15) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    std::string plain(text);
    if (!unit.empty()) {
      plain.push_back(' ');
      plain.append(unit);
    }
    return plain;
  }
  // Round to the digits first: 999.96 with four digits is 1.000 k, not 1000 of the lower prefix.
  std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
  const double rounded = std::abs(std::strtod(text, nullptr));
  const int exponent = static_cast<int>(std::floor(std::log10(rounded)));
  const int group = (exponent >= 0 ? exponent : exponent - 2) / 3;
  const double scaled = value / std::pow(10.0, 3 * group);
  const int decimals = digits - 1 - (exponent - 3 * group);
  std::snprintf(text, sizeof text, "%.*f", decimals > 0 ? decimals : 0, scaled);
  const std::size_t prefix = static_cast<std::size_t>(group - kLowestExponent / 3);
  std::string result(text);
  result.push_back(' ');
  result.append(prefix < kPrefixes.size() ? kPrefixes[prefix] : "");
  result.append(unit);
  return result;
}

}  // namespace scopedsp::pulse
