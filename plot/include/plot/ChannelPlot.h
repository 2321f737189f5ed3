// The picture of a capture's channels: one panel per channel, stacked over a shared time axis
// in seconds, each with its own value axis, and with overlays marking what was measured on it
// (horizontal level lines and crossing markers).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "plot/AtomicSave.h"

namespace scopedsp::plot {

// A horizontal line across a panel at value (in the channel's unit), labelled at its right end.
struct LevelLine {
  double value = 0.0;
  std::string_view label;
};

// A marked point of a channel: a crossing at time (seconds) and value (the channel's unit).
struct Marker {
  double time = 0.0;
  double value = 0.0;
};

// One channel: its samples, the time of the first one and the spacing (seconds, > 0), and what
// to mark on it. Non-finite samples are left out of the line; non-finite overlays are skipped.
struct Trace {
  std::string_view name;
  std::string_view unit;
  std::span<const double> values;
  double startTime = 0.0;
  double sampleInterval = 1.0;
  std::span<const LevelLine> levels;
  std::span<const Marker> markers;
};

// Panel geometry in pixels.
inline constexpr std::int32_t kChannelPictureWidth = 960;
inline constexpr std::int32_t kChannelPanelHeight = 200;
inline constexpr std::int32_t kChannelPanelGap = 50;
inline constexpr std::int32_t kChannelPictureTop = 50;
inline constexpr std::int32_t kChannelPictureBottom = 60;
inline constexpr std::int32_t kChannelPlotLeft = 90;
inline constexpr std::int32_t kChannelPlotWidth = 760;

// Height of the picture of count panels.
std::int32_t channelPictureHeight(std::int32_t count);

// Writes the picture of traces under title (escaped like every text). A trace without a finite
// sample shows "no data" in its panel; no trace gives a picture with the title only. Returns
// ok, outOfMemory (scratch memory for the decimated line could not be had; the document is
// then incomplete) or writeFailed.
SaveStatus writeChannelPicture(std::FILE* out, std::string_view title,
                               std::span<const Trace> traces);

}  // namespace scopedsp::plot
