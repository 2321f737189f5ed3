/*
 * Draws traces as an SVG picture with one panel under another, all of the same size. Each trace is
 * first thinned to an envelope of the plot's pixel width; the envelope and the level lines fix the
 * value axis, while the sample count and interval fix the time axis. Grid, curve, level lines and
 * markers are then placed through the same pair of axes, so they line up. Write errors gather in
 * the XmlWriter and are looked at once, at the end; lack of scratch memory stops the drawing at
 * once.
 */
#include "plot/ChannelPlot.h"

#include <cmath>

#include "internal/ArrayMemory.h"
#include "plot/Envelope.h"
#include "plot/PlotAxis.h"
#include "plot/XmlWriter.h"

namespace scopedsp::plot {

namespace {

constexpr const char* kTraceColours[] = {"#1f5fbf", "#c04010", "#208040", "#8040b0"};
// Must equal the length of kTraceColours: panel c takes colour c % 4, so the fifth trace has the
// first colour again.
constexpr std::int32_t kColourCount = 4;

// Pixel frame of one panel.
struct Panel {
  double left;
  double top;
  double width;
  double height;
  double x(const Axis& axis, double value) const { return left + axis.fraction(value) * width; }
  // SVG's y grows downwards, hence the reversed fraction: 1 lands on top, 0 on top + height.
  double y(const Axis& axis, double value) const {
    return top + (1.0 - axis.fraction(value)) * height;
  }
};

void point(XmlWriter& svg, double x, double y) {
  svg.fixed(x, 1);
  svg.raw(" ");
  svg.fixed(y, 1);
}

// Lines and labels go into separate groups, since each group sets the stroke or fill for all it
// holds; that is why both axes are walked twice. The lines run 5 pixels past the frame, below and
// to the left, and so serve as tick marks too.
void writeGrid(XmlWriter& svg, const Panel& panel, const Axis& timeAxis, const Axis& valueAxis) {
  svg.raw("<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n");
  forEachTick(timeAxis, [&](double value, double) {
    const double x = panel.x(timeAxis, value);
    svg.raw("<line x1=\"");
    svg.fixed(x, 1);
    svg.raw("\" y1=\"");
    svg.fixed(panel.top, 1);
    svg.raw("\" x2=\"");
    svg.fixed(x, 1);
    svg.raw("\" y2=\"");
    svg.fixed(panel.top + panel.height + 5, 1);
    svg.raw("\"/>\n");
  });
  forEachTick(valueAxis, [&](double value, double) {
    const double y = panel.y(valueAxis, value);
    svg.raw("<line x1=\"");
    svg.fixed(panel.left - 5, 1);
    svg.raw("\" y1=\"");
    svg.fixed(y, 1);
    svg.raw("\" x2=\"");
    svg.fixed(panel.left + panel.width, 1);
    svg.raw("\" y2=\"");
    svg.fixed(y, 1);
    svg.raw("\"/>\n");
  });
  svg.raw("</g>\n<g fill=\"#303030\">\n");
  forEachTick(timeAxis, [&](double value, double) {
    svg.raw("<text class=\"xtick\" x=\"");
    svg.fixed(panel.x(timeAxis, value), 1);
    svg.raw("\" y=\"");
    svg.fixed(panel.top + panel.height + 18, 1);
    svg.raw("\" text-anchor=\"middle\">");
    svg.raw(TickLabel(timeAxis, value).text());
    svg.raw("</text>\n");
  });
  forEachTick(valueAxis, [&](double value, double) {
    svg.raw("<text class=\"ytick\" x=\"");
    svg.fixed(panel.left - 8, 1);
    svg.raw("\" y=\"");
    svg.fixed(panel.y(valueAxis, value), 1);
    svg.raw("\" dy=\"0.35em\" text-anchor=\"end\">");
    svg.raw(TickLabel(valueAxis, value).text());
    svg.raw("</text>\n");
  });
  svg.raw("</g>\n");
}

// Turns envelope points into one path. A point's time comes from its sample index, not its place
// in the array, because thinning leaves the points unevenly spaced: index 250 at 0.001 s from
// start 0 is drawn at 0.25 s. Each M lifts the pen, so stretches without finite samples stay open.
void writeLine(XmlWriter& svg, const Panel& panel, const Trace& trace, const EnvelopePoint* points,
               std::int64_t count, const Axis& timeAxis, const Axis& valueAxis,
               const char* colour) {
  svg.raw("<path class=\"data\" fill=\"none\" stroke=\"");
  svg.raw(colour);
  svg.raw(
      "\" stroke-width=\"1.2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" "
      "d=\"");
  for (std::int64_t i = 0; i < count; ++i) {
    if (i > 0 && i % 8 == 0) {
      svg.raw("\n");
    }
    const double time =
        trace.startTime + static_cast<double>(points[i].index) * trace.sampleInterval;
    svg.raw(points[i].startsSegment ? "M" : "L");
    point(svg, panel.x(timeAxis, time), panel.y(valueAxis, points[i].value));
    // A segment of one point would be a bare move, which paints nothing; the zero-length h0 with
    // round caps makes it a dot. The test for the last point comes first, so points[i + 1] is not
    // read past the end.
    if (points[i].startsSegment && (i + 1 == count || points[i + 1].startsSegment)) {
      svg.raw("h0");
    }
  }
  svg.raw("\"/>\n");
}

void writeOverlays(XmlWriter& svg, const Panel& panel, const Trace& trace, const Axis& timeAxis,
                   const Axis& valueAxis) {
  for (const LevelLine& level : trace.levels) {
    // A NaN or infinite level would be printed as a coordinate that SVG cannot read; writePanel
    // leaves such levels out of the axis range as well.
    if (!std::isfinite(level.value)) {
      continue;
    }
    const double y = panel.y(valueAxis, level.value);
    svg.raw("<line class=\"level\" x1=\"");
    svg.fixed(panel.left, 1);
    svg.raw("\" y1=\"");
    svg.fixed(y, 1);
    svg.raw("\" x2=\"");
    svg.fixed(panel.left + panel.width, 1);
    svg.raw("\" y2=\"");
    svg.fixed(y, 1);
    svg.raw("\" stroke=\"#707070\" stroke-dasharray=\"6 4\"/>\n<text class=\"level-label\" x=\"");
    svg.fixed(panel.left + panel.width + 6, 1);
    svg.raw("\" y=\"");
    svg.fixed(y, 1);
    svg.raw("\" dy=\"0.35em\" fill=\"#505050\">");
    svg.escaped(level.label);
    svg.raw("</text>\n");
  }
  for (const Marker& marker : trace.markers) {
    // Markers do not widen the time axis, so those outside it are dropped here instead of being
    // drawn beyond the frame's sides.
    if (!std::isfinite(marker.time) || !std::isfinite(marker.value) || marker.time < timeAxis.low ||
        marker.time > timeAxis.high) {
      continue;
    }
    svg.raw("<circle class=\"crossing\" cx=\"");
    svg.fixed(panel.x(timeAxis, marker.time), 1);
    svg.raw("\" cy=\"");
    svg.fixed(panel.y(valueAxis, marker.value), 1);
    svg.raw("\" r=\"4\" fill=\"none\" stroke=\"#d00000\" stroke-width=\"1.5\"/>\n");
  }
}

// The panel of one trace; returns false when scratch memory could not be had.
bool writePanel(XmlWriter& svg, const Panel& panel, const Trace& trace, const char* colour,
                bool lastPanel) {
  const std::int64_t count = static_cast<std::int64_t>(trace.values.size());
  const std::int64_t capacity = envelopeCapacity(count, kChannelPlotWidth);
  // An empty trace gets an empty (but real) array, so points is never null below.
  const ScratchArray<EnvelopePoint> points(capacity);
  if (!points) {
    return false;
  }
  // At most two points per pixel column remain, however long the record, which bounds both the
  // scratch array and the size of the path.
  const std::int64_t pointCount =
      decimateEnvelope(trace.values.data(), count, kChannelPlotWidth, points.get());

  svg.raw("<text class=\"channel\" x=\"");
  svg.fixed(panel.left, 1);
  svg.raw("\" y=\"");
  svg.fixed(panel.top - 8, 1);
  svg.raw("\" font-size=\"14\">");
  svg.escaped(trace.name);
  if (!trace.unit.empty()) {
    svg.raw(" (");
    svg.escaped(trace.unit);
    svg.raw(")");
  }
  svg.raw("</text>\n");

  if (pointCount > 0) {
    auto [lowest, highest] = envelopeRange(points.get(), pointCount);
    // Finite levels widen the range, so a level line above or below the whole curve still falls
    // inside the panel.
    for (const LevelLine& level : trace.levels) {
      if (std::isfinite(level.value)) {
        lowest = std::fmin(lowest, level.value);
        highest = std::fmax(highest, level.value);
      }
    }
    // n samples span n - 1 intervals: 1001 samples at 0.001 s cover 1 s. A single sample, an
    // interval that is not positive, or an end time that is not finite gets a nominal axis of one
    // second instead.
    const double span = count > 1 ? static_cast<double>(count - 1) * trace.sampleInterval : 0.0;
    const double lastTime = span > 0.0 && std::isfinite(trace.startTime + span)
                                ? trace.startTime + span
                                : trace.startTime + 1.0;
    const Axis timeAxis = makeAxis(trace.startTime, lastTime, 0.0);
    const Axis valueAxis = makeValueAxis(lowest, highest);
    // SVG paints in document order: the curve covers the grid, and the overlays cover the curve.
    writeGrid(svg, panel, timeAxis, valueAxis);
    writeLine(svg, panel, trace, points.get(), pointCount, timeAxis, valueAxis, colour);
    writeOverlays(svg, panel, trace, timeAxis, valueAxis);
  } else {
    svg.raw("<text class=\"nodata\" x=\"");
    svg.fixed(panel.left + panel.width / 2, 1);
    svg.raw("\" y=\"");
    svg.fixed(panel.top + panel.height / 2, 1);
    svg.raw("\" dy=\"0.35em\" text-anchor=\"middle\" font-size=\"20\" fill=\"#909090\">no data");
    svg.raw("</text>\n");
  }

  svg.raw("<rect x=\"");
  svg.fixed(panel.left, 1);
  svg.raw("\" y=\"");
  svg.fixed(panel.top, 1);
  svg.raw("\" width=\"");
  svg.fixed(panel.width, 1);
  svg.raw("\" height=\"");
  svg.fixed(panel.height, 1);
  svg.raw("\" fill=\"none\" stroke=\"#404040\"/>\n");
  if (lastPanel) {
    svg.raw("<text class=\"xaxis-title\" x=\"");
    svg.fixed(panel.left + panel.width / 2, 1);
    svg.raw("\" y=\"");
    svg.fixed(panel.top + panel.height + 40, 1);
    svg.raw("\" text-anchor=\"middle\" font-size=\"14\">time (s)</text>\n");
  }
  return true;
}

}  // namespace

// Gaps lie only between panels: three panels take three heights and two gaps. A count below zero
// is treated as zero, leaving just the top and bottom margins.
std::int32_t channelPictureHeight(std::int32_t count) {
  const std::int32_t panels = count > 0 ? count : 0;
  return kChannelPictureTop + panels * kChannelPanelHeight +
         (panels > 1 ? (panels - 1) * kChannelPanelGap : 0) + kChannelPictureBottom;
}

// On outOfMemory the document breaks off without its end tag, so the caller must discard what was
// written to out.
SaveStatus writeChannelPicture(std::FILE* out, std::string_view title,
                               std::span<const Trace> traces) {
  const std::int32_t count = static_cast<std::int32_t>(traces.size());
  const std::int32_t height = channelPictureHeight(count);
  XmlWriter svg(out);
  svg.raw(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
  svg.integer(kChannelPictureWidth);
  svg.raw("\" height=\"");
  svg.integer(height);
  svg.raw("\" viewBox=\"0 0 ");
  svg.integer(kChannelPictureWidth);
  svg.raw(" ");
  svg.integer(height);
  svg.raw("\" font-family=\"sans-serif\" font-size=\"12\">\n<title>");
  svg.escaped(title);
  svg.raw("</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  svg.raw("<text class=\"title\" x=\"");
  svg.integer(kChannelPictureWidth / 2);
  svg.raw("\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">");
  svg.escaped(title);
  svg.raw("</text>\n");
  for (std::int32_t c = 0; c < count; ++c) {
    // The 14 pixels taken from the top of each panel's share make room for the trace's name, which
    // writePanel sets 8 pixels above the frame.
    const Panel panel{
        static_cast<double>(kChannelPlotLeft),
        static_cast<double>(kChannelPictureTop + 14 + c * (kChannelPanelHeight + kChannelPanelGap)),
        static_cast<double>(kChannelPlotWidth), static_cast<double>(kChannelPanelHeight - 14)};
    if (!writePanel(svg, panel, traces[static_cast<std::size_t>(c)],
                    kTraceColours[c % kColourCount], c + 1 == count)) {
      return SaveStatus::outOfMemory;
    }
  }
  svg.raw("</svg>\n");
  // Covers the fwrite calls only; bytes may still wait in the stream's buffer, which is why
  // saveAtomically flushes after its writer returns.
  return svg.ok() ? SaveStatus::ok : SaveStatus::writeFailed;
}

}  // namespace scopedsp::plot
