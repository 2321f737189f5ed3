// SI prefixes for axes: the prefix that suits an axis's range ("µs" for a record of 150 µs),
// and tick labels written in it with the decimals its round step needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plot/PlotAxis.h"

namespace scopedsp::plot {

// A power of a thousand and its symbol: exponent -9 is "n", 0 is "" (no prefix).
struct SiScale {
  std::int32_t exponent = 0;
  std::string_view prefix;
};

// True when unit takes an SI prefix: anything but the empty unit, "%", "dB", "dBc", "bits" and
// "deg".
bool unitTakesPrefix(std::string_view unit);

// The prefix for the tick labels of axis in unit: the one that puts the larger of |low| and
// |high| in [1, 1000), kept within 10^lowest ... 10^highest (multiples of 3 from -12 "p" to
// 12 "T"). A unit that takes no prefix gets exponent 0.
SiScale siScaleFor(const Axis& axis, std::string_view unit, std::int32_t lowest = -12,
                   std::int32_t highest = 12);

// A tick label of axis in scale: value / 10^scale.exponent in fixed notation with as many
// decimals as the step needs (none for a step of 1, 2 or 5 times a power of ten at or above
// the prefix), "0" never "-0". Beyond 12 decimals or 10^15 the plain TickLabel text is used.
class SiTickLabel {
public:
  SiTickLabel(const Axis& axis, const SiScale& scale, double value);
  std::string_view text() const { return {text_, size_}; }

private:
  char text_[400];
  std::size_t size_ = 0;
};

// Writes "quantity (prefix unit)", "quantity" when the unit and prefix are both empty, into
// text (capacity bytes, cut short when it does not fit); returns the length.
std::size_t axisTitle(std::string_view quantity, const SiScale& scale, std::string_view unit,
                      char* text, std::size_t capacity);

}  // namespace scopedsp::plot
