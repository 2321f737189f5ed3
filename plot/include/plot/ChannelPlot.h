// The picture of a capture's channels: a title and subtitle, a legend of what is marked, and
// one panel per channel, stacked over a shared time axis in SI-prefixed seconds, each with its
// own value axis in the channel's unit, the levels measured on it (labelled at the right, moved
// or merged so that no label covers another), its crossings, a small table of its main figures
// and its warnings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "plot/AtomicSave.h"

namespace scopedsp::plot {

// State levels (the low and high states) are drawn dashed, reference levels (the 10/50/90 %
// lines) dotted; the legend names each kind drawn.
enum class LevelKind { state, reference };

// A horizontal line across a panel at value (in the channel's unit), labelled at its right end.
struct LevelLine {
  double value = 0.0;
  std::string_view label;
  LevelKind kind = LevelKind::state;
};

// A marked point of a channel: a crossing of the middle reference level at time (seconds) and
// value (the channel's unit).
struct Marker {
  double time = 0.0;
  double value = 0.0;
};

// One row of a channel's figure table: a name and its value as text ("frequency", "1.000 kHz").
struct FigureRow {
  std::string_view label;
  std::string_view value;
};

// At most this many levels of a trace are drawn (the first ones given).
inline constexpr std::size_t kMaxLevelLines = 16;

// One channel: its samples, the time of the first one and the spacing (seconds, > 0), and what
// to mark on it. Non-finite samples are left out of the line; non-finite overlays are skipped.
// unit may be empty (the value axis then has no unit). A trace whose x axis is not time names
// its unit in xUnit ("Hz": the axis is then "frequency", any other "x"; startTime and
// sampleInterval are then in that unit).
struct Trace {
  std::string_view name;
  std::string_view unit;
  std::span<const double> values;
  double startTime = 0.0;
  double sampleInterval = 1.0;
  std::string_view xUnit = "s";
  std::span<const LevelLine> levels;
  std::span<const Marker> markers;
  std::span<const FigureRow> figures;
  std::span<const std::string_view> warnings;
};

// The texts of a picture as a whole: the title (the file's name), a subtitle line (layout,
// channels, samples, interval) and the warnings about the whole file; each may be empty.
struct PictureText {
  std::string_view title;
  std::string_view subtitle;
  std::span<const std::string_view> warnings;
};

// Writes the picture of traces (every text escaped). A trace without a finite sample shows
// "no data" in its panel; no trace gives a picture with the texts only. Width and height follow
// from the contents: every text lies inside the picture and no two text boxes (estimated at 0.6
// em per character, one em high) intersect. Returns ok, outOfMemory (scratch memory for the
// decimated line could not be had; the document is then incomplete) or writeFailed.
SaveStatus writeChannelPicture(std::FILE* out, const PictureText& text,
                               std::span<const Trace> traces);

}  // namespace scopedsp::plot
