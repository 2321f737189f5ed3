// Where everything of the channel picture goes: the axes of each panel, its level labels placed
// so that none covers another, the widths of the label and figure columns, and the picture's
// size. Computed before anything is written, from the traces alone (no memory is taken).
#pragma once

#include <cstddef>
#include <span>

#include "detail/SvgParts.h"
#include "plot/ChannelPlot.h"
#include "plot/LabelLayout.h"
#include "plot/PlotAxis.h"
#include "plot/SiScale.h"

namespace scopedsp::plot::detail {

inline constexpr double kChannelFont = kSubtitleFont;
inline constexpr double kTickFont = 11.0;
inline constexpr double kLabelFont = 11.0;
inline constexpr double kTableFont = kTableFontSize;
inline constexpr double kRow = kTableRow;     // between lines of 11 px text
inline constexpr double kTickRow = 15.0;      // plot bottom to the time tick labels' baseline
inline constexpr double kLabelHeight = 13.0;  // room of a level label along the value axis
inline constexpr double kLeader = 6.0;        // length of the line from a level to its label
inline constexpr double kYTitleX = 16.0;
inline constexpr double kPlotWidth = 720.0;
inline constexpr double kPlotHeight = 170.0;
inline constexpr std::int32_t kPlotColumns = 720;
inline constexpr std::size_t kMaxFigureRows = 11;
inline constexpr std::size_t kLabelCapacity = 512;

// Pixel frame of one panel's plot area.
struct PanelFrame {
  double left = 0.0;
  double top = 0.0;
  double width = kPlotWidth;
  double height = kPlotHeight;
  double x(const Axis& axis, double value) const { return left + axis.fraction(value) * width; }
  double y(const Axis& axis, double value) const {
    return top + (1.0 - axis.fraction(value)) * height;
  }
};

struct PanelLayout {
  bool hasData = false;
  Axis timeAxis;
  Axis valueAxis;
  SiScale timeScale;
  SiScale valueScale;
  double yTickWidth = 0.0;
  // The finite levels drawn, top to bottom: trace.levels[order[i]] at levelY[i] below the
  // plot's top.
  std::size_t levelCount = 0;
  std::size_t order[kMaxLevelLines] = {};
  double levelY[kMaxLevelLines] = {};
  // Their labels, each standing for levels [first, first + count) of that order.
  std::size_t labelCount = 0;
  PlacedLabel labels[kMaxLevelLines] = {};
  double labelWidth = 0.0;
  double tableWidth = 0.0;
};

PanelLayout layoutPanel(const Trace& trace);

// The text of label l: its levels' labels joined with ", " (cut at capacity); returns the length.
std::size_t mergedLabel(const Trace& trace, const PanelLayout& layout, std::size_t l, char* text,
                        std::size_t capacity);

// first followed by second (cut at capacity); returns the length.
std::size_t joined(std::string_view first, std::string_view second, char* text,
                   std::size_t capacity);

// "name (unit)", or the name alone.
std::size_t channelTitle(const Trace& trace, char* text, std::size_t capacity);

// True when the marker is finite and within the panel's time range.
bool markerShown(const Marker& marker, const PanelLayout& layout);

enum class LegendKind { state, reference, crossing };
struct LegendItem {
  LegendKind kind = LegendKind::state;
  std::string_view text;
};
double legendItemWidth(const LegendItem& item);

struct PictureLayout {
  double width = 0.0;
  double height = 0.0;
  double plotLeft = 0.0;
  double tableLeft = 0.0;
  double tableWidth = 0.0;
  std::size_t warningChars = 1;  // characters per line of a warning
  std::size_t traceCount = 0;
  double headerBottom = 0.0;
  std::size_t legendCount = 0;
  LegendItem legend[3];

  // The plot area of trace c.
  PanelFrame frame(std::span<const Trace> traces, std::size_t c) const;
  // The height of trace c's block: name, plot, ticks, time axis title under the last, warnings.
  double blockHeight(const Trace& trace, bool last) const;
};

PictureLayout layoutPicture(const PictureText& text, std::span<const Trace> traces);

}  // namespace scopedsp::plot::detail
