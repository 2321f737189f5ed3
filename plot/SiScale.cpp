/*
 * Picks an SI prefix for an axis and writes its tick labels and title. Labels and title must be
 * given the same scale, or the numbers would not match the prefix shown. Text goes into fixed
 * buffers and is cut to fit.
 */
#include "plot/SiScale.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace scopedsp::plot {

namespace {

// siScaleFor takes the entry without prefix by its index, 4, so it has to stay in that place.
constexpr SiScale kScales[] = {{-12, "p"}, {-9, "n"}, {-6, "\xC2\xB5"}, {-3, "m"}, {0, ""},
                               {3, "k"},   {6, "M"},  {9, "G"},         {12, "T"}};

// Returns the new end, which is passed as at to the next call. No terminating zero is written, so
// callers need the length.
std::size_t append(char* text, std::size_t at, std::size_t capacity, std::string_view part) {
  const std::size_t room = at < capacity ? capacity - at : 0;
  const std::size_t n = part.size() < room ? part.size() : room;
  if (n > 0) {  // an empty view may have no data at all
    std::memcpy(text + at, part.data(), n);
  }
  return at + n;
}

}  // namespace

bool unitTakesPrefix(std::string_view unit) {
  return !(unit.empty() || unit == "%" || unit == "dB" || unit == "dBc" || unit == "bits" ||
           unit == "deg");
}

SiScale siScaleFor(const Axis& axis, std::string_view unit, std::int32_t lowest,
                   std::int32_t highest) {
  const SiScale none = kScales[4];
  if (!unitTakesPrefix(unit)) {
    return none;
  }
  const double largest = std::fmax(std::fabs(axis.low), std::fabs(axis.high));
  if (!(largest > 0.0) || !std::isfinite(largest)) {
    return none;
  }
  // Rounding down also below zero keeps the number at 1 or more: 0.02 has exponent -2, which gives
  // -3 and "m", so it reads 20. For 45000 the result is 3 and "k".
  std::int32_t wanted =
      static_cast<std::int32_t>(std::floor(std::floor(std::log10(largest)) / 3.0)) * 3;
  wanted = wanted < lowest ? lowest : (wanted > highest ? highest : wanted);
  for (const SiScale& scale : kScales) {
    if (scale.exponent == wanted) {
      return scale;
    }
  }
  return none;
}

SiTickLabel::SiTickLabel(const Axis& axis, const SiScale& scale, double value) {
  // Scaling moves the decimal point, so digits are added to make up for it: axis exponent -4 under
  // scale -3 needs one decimal.
  const std::int32_t decimals = scale.exponent > axis.exponent ? scale.exponent - axis.exponent : 0;
  const double largest = std::fmax(std::fabs(axis.low), std::fabs(axis.high)) /
                         std::pow(10.0, static_cast<double>(scale.exponent));
  // Past these limits the fixed notation would get too long, so the unscaled label is used.
  if (decimals > 12 || !(largest < 1e15)) {
    const TickLabel plain(axis, value);
    size_ = append(text_, 0, sizeof text_, plain.text());
    return;
  }
  const double scaled = value / std::pow(10.0, static_cast<double>(scale.exponent));
  const int written = std::snprintf(text_, sizeof text_, "%.*f", decimals, scaled);
  size_ = written > 0 ? static_cast<std::size_t>(written) : 0;
  // "-0", "-0.0": a tick at zero reached from below.
  if (size_ > 1 && text_[0] == '-' && std::strspn(text_ + 1, "0.") == size_ - 1) {
    std::memmove(text_, text_ + 1, size_ - 1);
    --size_;
  }
}

std::size_t axisTitle(std::string_view quantity, const SiScale& scale, std::string_view unit,
                      char* text, std::size_t capacity) {
  std::size_t at = append(text, 0, capacity, quantity);
  // Prefix "m" and unit "s" make "time (ms)"; with both empty the brackets are left out.
  if (!scale.prefix.empty() || !unit.empty()) {
    at = append(text, at, capacity, " (");
    at = append(text, at, capacity, scale.prefix);
    at = append(text, at, capacity, unit);
    at = append(text, at, capacity, ")");
  }
  return at;
}

}  // namespace scopedsp::plot
