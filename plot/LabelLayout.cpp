/*
 * Estimates text widths and places labels along one axis without overlap. Placement first groups
 * close neighbours if asked to, then pushes labels upwards, then back down from the upper limit.
 * The wanted positions must be in ascending order.
 */
#include "plot/LabelLayout.h"

#include <cmath>

namespace scopedsp::plot {

double estimatedTextWidth(std::string_view text, double fontSize) {
  std::size_t characters = 0;
  for (const char c : text) {
    // Continuation bytes of a UTF-8 sequence do not start a character.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++characters;
    }
  }
  // Assumes 0.6 of the font size per character: "µs" at size 10 is three bytes but two characters,
  // so 12.
  return 0.6 * fontSize * static_cast<double>(characters);
}

std::size_t placeLabels(std::span<const double> wanted, double size, double low, double high,
                        bool merge, std::span<PlacedLabel> out) {
  if (!(size > 0.0) || !std::isfinite(size) || out.size() < wanted.size()) {
    return 0;
  }
  for (const double at : wanted) {
    if (!std::isfinite(at)) {
      return 0;
    }
  }
  std::size_t placed = 0;
  for (std::size_t i = 0; i < wanted.size();) {
    std::size_t end = i + 1;
    double sum = wanted[i];
    // Compares direct neighbours, so groups can chain: with size 10, positions 0, 8 and 16 share
    // one label at 8.
    while (merge && end < wanted.size() && wanted[end] - wanted[end - 1] < size) {
      sum += wanted[end];
      ++end;
    }
    out[placed++] = {sum / static_cast<double>(end - i), static_cast<std::int32_t>(i),
                     static_cast<std::int32_t>(end - i)};
    i = end;
  }
  for (std::size_t i = 1; i < placed; ++i) {
    out[i].at = std::fmax(out[i].at, out[i - 1].at + size);
  }
  // With size 10 and high 30, positions 24 and 28 first become 24 and 34, then 20 and 30.
  if (placed > 0 && out[placed - 1].at > high) {
    out[placed - 1].at = high;
    for (std::size_t i = placed - 1; i-- > 0;) {
      out[i].at = std::fmin(out[i].at, out[i + 1].at - size);
    }
    // Not enough room: keep the first at low and let the rest run past high.
    if (out[0].at < low) {
      out[0].at = low;
      for (std::size_t i = 1; i < placed; ++i) {
        out[i].at = std::fmax(out[i].at, out[i - 1].at + size);
      }
    }
  }
  return placed;
}

}  // namespace scopedsp::plot
