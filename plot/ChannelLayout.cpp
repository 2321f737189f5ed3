/*
 * Works out where the parts of a picture of stacked traces go; it draws nothing. layoutPicture
 * runs layoutPanel on each trace for its axes, scales, level lines and text widths, then takes the
 * largest widths so that the plots share one left edge and one table column. Width is settled
 * first, the wrapping of warnings follows from it, and the heights follow from the wrapping.
 * PictureLayout::frame later finds a plot's position from those stored results. Text goes into
 * caller-owned buffers by length, and its widths are estimates.
 */
#include "detail/ChannelLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "detail/SvgParts.h"

namespace scopedsp::plot::detail {

namespace {

constexpr double kBlockNameRoom = 24.0;  // block top to the plot's top
constexpr double kBlockGap = 14.0;

// Copies what fits and returns the new length; no terminator is written. With capacity 8 and at 6,
// a part of 5 characters adds 2 and returns 8, after which further parts add nothing.
std::size_t append(char* text, std::size_t at, std::size_t capacity, std::string_view part) {
  const std::size_t room = at < capacity ? capacity - at : 0;
  const std::size_t n = std::min(part.size(), room);
  if (n > 0) {  // an empty view may have no data at all
    std::memcpy(text + at, part.data(), n);
  }
  return at + n;
}

// The finite extremes of the samples and of the levels drawn; false when no sample is finite.
bool valueRange(const Trace& trace, double& lowest, double& highest) {
  bool any = false;
  for (const double v : trace.values) {
    if (std::isfinite(v)) {
      // The first finite sample seeds both extremes. Starting from the caller's 0.0 would stretch
      // a record of 5 to 6 down to 0.
      lowest = any ? std::fmin(lowest, v) : v;
      highest = any ? std::fmax(highest, v) : v;
      any = true;
    }
  }
  if (!any) {
    return false;
  }
  // Levels widen the range so that their lines fall inside the value axis. placeLevels applies the
  // same cap and finite test, so both see the same levels.
  const std::size_t levels = std::min(trace.levels.size(), kMaxLevelLines);
  for (std::size_t i = 0; i < levels; ++i) {
    if (std::isfinite(trace.levels[i].value)) {
      lowest = std::fmin(lowest, trace.levels[i].value);
      highest = std::fmax(highest, trace.levels[i].value);
    }
  }
  return true;
}

// Needs layout.valueAxis to be set. layout.order holds indices into trace.levels, sorted from top
// to bottom, and levelY runs parallel to it.
void placeLevels(const Trace& trace, PanelLayout& layout) {
  const std::size_t levels = std::min(trace.levels.size(), kMaxLevelLines);
  for (std::size_t i = 0; i < levels; ++i) {
    if (std::isfinite(trace.levels[i].value)) {
      layout.order[layout.levelCount++] = i;
    }
  }
  // Positions count downward from the plot's top: a level at fraction 0.25 of the axis lies at
  // 0.75 * kPlotHeight.
  const auto y = [&](std::size_t i) {
    return (1.0 - layout.valueAxis.fraction(trace.levels[i].value)) * kPlotHeight;
  };
  // Stable, so levels at the same height keep their order in the trace, and so do their names in a
  // merged label.
  std::stable_sort(layout.order, layout.order + layout.levelCount,
                   [&](std::size_t a, std::size_t b) { return y(a) < y(b); });
  for (std::size_t i = 0; i < layout.levelCount; ++i) {
    layout.levelY[i] = y(layout.order[i]);
  }
  layout.labelCount = placeLabels({layout.levelY, layout.levelCount}, kLabelHeight, 2.0,
                                  kPlotHeight - 2.0, true, layout.labels);
  // Merging decides the width, so the joined text is measured, clipped at kLabelCapacity.
  char label[kLabelCapacity];
  for (std::size_t l = 0; l < layout.labelCount; ++l) {
    const std::size_t length = mergedLabel(trace, layout, l, label, sizeof label);
    layout.labelWidth =
        std::fmax(layout.labelWidth, estimatedTextWidth({label, length}, kLabelFont));
  }
}

}  // namespace

// The table width comes before the early return, so a trace without a finite sample still gets
// room for its figures. After that the order matters: axes, then scales, then the tick texts and
// levels that use them.
PanelLayout layoutPanel(const Trace& trace) {
  PanelLayout layout;
  double lowest = 0.0;
  double highest = 0.0;
  double nameWidth = 0.0;
  double valueWidth = 0.0;
  const std::size_t rows = std::min(trace.figures.size(), kMaxFigureRows);
  for (std::size_t i = 0; i < rows; ++i) {
    nameWidth = std::fmax(nameWidth, estimatedTextWidth(trace.figures[i].label, kTableFont));
    valueWidth = std::fmax(valueWidth, estimatedTextWidth(trace.figures[i].value, kTableFont));
  }
  layout.tableWidth = rows > 0 ? nameWidth + 12.0 + valueWidth : 0.0;
  if (!valueRange(trace, lowest, highest)) {
    return layout;
  }
  layout.hasData = true;
  const std::size_t count = trace.values.size();
  // Samples span count - 1 intervals: 1001 samples at 0.001 cover 1.0. A single sample, an
  // interval that is zero, negative or NaN, or an overflowing end gives an axis range of 1.0
  // instead, so it is never empty.
  const double span = count > 1 ? static_cast<double>(count - 1) * trace.sampleInterval : 0.0;
  const double lastTime = span > 0.0 && std::isfinite(trace.startTime + span)
                              ? trace.startTime + span
                              : trace.startTime + 1.0;
  layout.timeAxis = makeAxis(trace.startTime, lastTime, 0.0);
  layout.valueAxis = makeValueAxis(lowest, highest);
  // Seconds stop at "s" (a 1725 s record is not written in kiloseconds).
  layout.timeScale = trace.xUnit == "s" ? siScaleFor(layout.timeAxis, "s", -12, 0)
                                        : siScaleFor(layout.timeAxis, trace.xUnit);
  layout.valueScale = siScaleFor(layout.valueAxis, trace.unit);
  forEachTick(layout.valueAxis, [&](double value, double) {
    layout.yTickWidth =
        std::fmax(layout.yTickWidth,
                  estimatedTextWidth(SiTickLabel(layout.valueAxis, layout.valueScale, value).text(),
                                     kTickFont));
  });
  placeLevels(trace, layout);
  return layout;
}

// A placed label covers a run of positions in layout.order, not in trace.levels, hence the double
// lookup. Names are joined by ", " and cut off at capacity; the returned length is the only end
// mark.
std::size_t mergedLabel(const Trace& trace, const PanelLayout& layout, std::size_t l, char* text,
                        std::size_t capacity) {
  const PlacedLabel& placed = layout.labels[l];
  std::size_t at = 0;
  for (std::int32_t m = placed.first; m < placed.first + placed.count; ++m) {
    if (m > placed.first) {
      at = append(text, at, capacity, ", ");
    }
    at = append(text, at, capacity, trace.levels[layout.order[static_cast<std::size_t>(m)]].label);
  }
  return at;
}

// The inner append finishes first, and its result is the offset at which second starts.
std::size_t joined(std::string_view first, std::string_view second, char* text,
                   std::size_t capacity) {
  return append(text, append(text, 0, capacity, first), capacity, second);
}

std::size_t channelTitle(const Trace& trace, char* text, std::size_t capacity) {
  std::size_t at = append(text, 0, capacity, trace.name);
  if (!trace.unit.empty()) {
    at = append(text, at, capacity, " (");
    at = append(text, at, capacity, trace.unit);
    at = append(text, at, capacity, ")");
  }
  return at;
}

// hasData comes first because layoutPanel leaves the axes unset without it. Both ends of the time
// axis count as inside; the value need only be finite, even if it lies off the value axis.
bool markerShown(const Marker& marker, const PanelLayout& layout) {
  return layout.hasData && std::isfinite(marker.time) && std::isfinite(marker.value) &&
         marker.time >= layout.timeAxis.low && marker.time <= layout.timeAxis.high;
}

double legendItemWidth(const LegendItem& item) {
  return 28.0 + estimatedTextWidth(item.text, kTableFont) + 18.0;
}

// Needs warningChars, so it can be used only once the picture's width is settled. The last block
// has an extra row below its ticks.
double PictureLayout::blockHeight(const Trace& trace, bool last) const {
  double height = kBlockNameRoom + kPlotHeight + kTickRow + (last ? kRow + 4.0 : 0.0) + kBlockGap;
  for (const std::string_view warning : trace.warnings) {
    height += kRow * static_cast<double>(wrappedLineCount(warning, warningChars));
  }
  return height;
}

// Blocks before c are never the last one, hence false. Cost grows with c, as the heights are
// summed anew on each call.
PanelFrame PictureLayout::frame(std::span<const Trace> traces, std::size_t c) const {
  double top = headerBottom;
  for (std::size_t i = 0; i < c; ++i) {
    top += blockHeight(traces[i], false);
  }
  PanelFrame frame;
  frame.left = plotLeft;
  frame.top = top + kBlockNameRoom;
  return frame;
}

PictureLayout layoutPicture(const PictureText& text, std::span<const Trace> traces) {
  PictureLayout picture;
  picture.traceCount = traces.size();
  double yTickWidth = 0.0;
  double labelWidth = 0.0;
  bool state = false;
  bool reference = false;
  bool crossing = false;
  for (const Trace& trace : traces) {
    const PanelLayout layout = layoutPanel(trace);
    yTickWidth = std::fmax(yTickWidth, layout.yTickWidth);
    labelWidth = std::fmax(labelWidth, layout.labelWidth);
    picture.tableWidth = std::fmax(picture.tableWidth, layout.tableWidth);
    // Only levels that were placed count, and every kind other than reference counts as state.
    for (std::size_t i = 0; i < layout.levelCount; ++i) {
      (trace.levels[layout.order[i]].kind == LevelKind::reference ? reference : state) = true;
    }
    for (const Marker& marker : trace.markers) {
      crossing = crossing || markerShown(marker, layout);
    }
  }
  if (state) {
    picture.legend[picture.legendCount++] = {LegendKind::state, "state level"};
  }
  if (reference) {
    picture.legend[picture.legendCount++] = {LegendKind::reference, "reference level"};
  }
  if (crossing) {
    picture.legend[picture.legendCount++] = {LegendKind::crossing, "middle-reference crossing"};
  }
  // At least 60, otherwise the widest tick text plus 30, rounded up: 41.2 gives 72.
  picture.plotLeft = std::fmax(60.0, std::ceil(yTickWidth + 30.0));
  const double labelsRight = picture.plotLeft + kPlotWidth + kLeader + 2.0 + labelWidth;
  picture.tableLeft = labelsRight + 16.0;
  double width =
      picture.tableWidth > 0.0 ? picture.tableLeft + picture.tableWidth + 12.0 : labelsRight + 12.0;
  width = std::fmax(width, estimatedTextWidth(text.title, kTitleFont) + 20.0);
  width = std::fmax(width, estimatedTextWidth(text.subtitle, kChannelFont) + 20.0);
  double legendWidth = 0.0;
  for (std::size_t i = 0; i < picture.legendCount; ++i) {
    legendWidth += legendItemWidth(picture.legend[i]);
  }
  width = std::fmax(width, picture.plotLeft + legendWidth + 10.0);
  picture.width = std::ceil(width);
  // Warnings wrap to the width and never widen the picture. The minimum of 1 keeps the line length
  // from reaching zero.
  picture.warningChars = static_cast<std::size_t>(
      std::fmax(1.0, std::floor((picture.width - picture.plotLeft - 10.0) / (0.6 * kTableFont))));

  double y = kTitleBaseline;
  y += text.subtitle.empty() ? 0.0 : kSubtitleRow;
  y += picture.legendCount > 0 ? kSubtitleRow : 0.0;
  for (const std::string_view warning : text.warnings) {
    y += kRow * static_cast<double>(wrappedLineCount(warning, picture.warningChars));
  }
  picture.headerBottom = y + 4.0;
  double height = picture.headerBottom;
  // Uses the same blockHeight as frame, so the total agrees with the positions given there.
  for (std::size_t c = 0; c < traces.size(); ++c) {
    height += picture.blockHeight(traces[c], c + 1 == traces.size());
  }
  picture.height = std::ceil(height + 6.0);
  return picture;
}

}  // namespace scopedsp::plot::detail
