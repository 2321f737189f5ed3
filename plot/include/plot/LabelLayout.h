// Placing labels along one axis so that none covers another: labels wanted closer together
// than their own extent are merged into one, and the rest are moved apart as little as needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace scopedsp::plot {

// Estimated width in pixels of text in a font of fontSize pixels: 0.6 em per character (UTF-8
// code point), the mean advance of a sans-serif font's digits and letters.
double estimatedTextWidth(std::string_view text, double fontSize);

// One placed label: its position and the wanted positions it stands for, requests
// [first, first + count) of the sorted input.
struct PlacedLabel {
  double at = 0.0;
  std::int32_t first = 0;
  std::int32_t count = 0;
};

// Places labels of extent `size` (pixels along the axis) wanted at the positions `wanted`
// (ascending). With merge, every run of wanted positions in which each is less than `size`
// from the next becomes one label at the run's mean position; without, each has its own.
// Then labels are moved apart so that consecutive ones are at least `size` apart: downwards
// (towards high) first, and back towards low where the last passes high; where the room
// between low and high is too small they run past high. Writes one PlacedLabel per label into
// out (room for wanted.size()) in ascending order and returns their number; non-finite
// positions or size <= 0 give 0.
std::size_t placeLabels(std::span<const double> wanted, double size, double low, double high,
                        bool merge, std::span<PlacedLabel> out);

}  // namespace scopedsp::plot
