/*
 * Writes one SVG picture with a panel for each trace, streamed straight to the output file. The
 * whole layout is worked out first, because the document's opening tag already needs the final
 * width and height. Titles, legend and general warnings follow, then the panels in trace order.
 * Within a panel, data times and values go through the layout's axes and the frame to become page
 * coordinates, and the order of writing decides what lies on top. Write errors are not checked
 * along the way: the writer is asked once, at the end, while a failed scratch allocation ends the
 * picture early.
 */
#include "plot/ChannelPlot.h"

#include <algorithm>
#include <cmath>

#include "detail/ChannelLayout.h"
#include "detail/SvgParts.h"
#include "internal/ArrayMemory.h"
#include "plot/Envelope.h"
#include "plot/PlotAxis.h"
#include "plot/XmlWriter.h"

namespace scopedsp::plot {

namespace {

using detail::Anchor;
using detail::PanelLayout;

constexpr const char* kTraceColours[] = {"#1f5fbf", "#c04010", "#208040", "#8040b0"};
// Has to equal the number of entries in kTraceColours, because writePanel takes the trace index
// modulo this count. With 4, the trace at index 5 gets colour 1 again.
constexpr std::size_t kColourCount = 4;
// The stroke and dash pairs are shared by writeLevels and writeLegend, so a changed style shows up
// in the plot and its key alike. kCrossingStroke links the markers to the legend in the same way.
constexpr const char* kStateStroke = "#606060";
constexpr const char* kStateDash = "6 4";
constexpr const char* kReferenceStroke = "#8a8a8a";
constexpr const char* kReferenceDash = "2 3";
constexpr const char* kCrossingStroke = "#d00000";
constexpr const char* kWarningFill = "#a04000";

// Writes the bare coordinate pair; writeLine puts the M or L command in front of it.
void point(XmlWriter& svg, double x, double y) {
  svg.fixed(x, 1);
  svg.raw(" ");
  svg.fixed(y, 1);
}

// Draws the grid and tick labels from the same axes as the trace, so lines, labels and data agree.
// The lines run 4 units past the frame at the bottom and left, which makes them serve as tick
// marks too.
void writeGrid(XmlWriter& svg, const detail::PanelFrame& frame, const PanelLayout& layout) {
  svg.raw("<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n");
  forEachTick(layout.timeAxis, [&](double value, double) {
    const double x = frame.x(layout.timeAxis, value);
    detail::gridLine(svg, x, frame.top, x, frame.top + frame.height + 4);
  });
  forEachTick(layout.valueAxis, [&](double value, double) {
    const double y = frame.y(layout.valueAxis, value);
    detail::gridLine(svg, frame.left - 4, y, frame.left + frame.width, y);
  });
  // The group ends before the labels are written, since text inside it would inherit the grey
  // stroke.
  svg.raw("</g>\n");
  forEachTick(layout.timeAxis, [&](double value, double) {
    detail::text(svg, "xtick", frame.x(layout.timeAxis, value),
                 frame.top + frame.height + detail::kTickRow, detail::kTickFont, Anchor::middle,
                 SiTickLabel(layout.timeAxis, layout.timeScale, value).text(), "#303030");
  });
  // Text is placed by its baseline, so 0.35 of the font size is added to centre the digits on
  // their grid line.
  forEachTick(layout.valueAxis, [&](double value, double) {
    detail::text(svg, "ytick", frame.left - 7,
                 frame.y(layout.valueAxis, value) + 0.35 * detail::kTickFont, detail::kTickFont,
                 Anchor::end, SiTickLabel(layout.valueAxis, layout.valueScale, value).text(),
                 "#303030");
  });
}

// Turns the envelope into a single path. A point's index counts samples of the trace, not envelope
// points, so its time comes from startTime and sampleInterval: start 2, interval 0.5 and index 6
// give 5.
void writeLine(XmlWriter& svg, const detail::PanelFrame& frame, const Trace& trace,
               const PanelLayout& layout, const EnvelopePoint* points, std::int64_t count,
               const char* colour) {
  svg.raw("<path class=\"data\" fill=\"none\" stroke=\"");
  svg.raw(colour);
  svg.raw(
      "\" stroke-width=\"1.2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" "
      "d=\"");
  for (std::int64_t i = 0; i < count; ++i) {
    // Breaks the path data after eight points to keep the file's lines short; a newline counts as
    // plain white space there.
    if (i > 0 && i % 8 == 0) {
      svg.raw("\n");
    }
    const double time =
        trace.startTime + static_cast<double>(points[i].index) * trace.sampleInterval;
    svg.raw(points[i].startsSegment ? "M" : "L");
    point(svg, frame.x(layout.timeAxis, time), frame.y(layout.valueAxis, points[i].value));
    // A segment of one point would be a move without a stroke, which paints nothing. The
    // zero-length h0 together with the round line cap makes it a dot. Start flags 1, 0, 1 give M,
    // L, M h0.
    if (points[i].startsSegment && (i + 1 == count || points[i + 1].startsSegment)) {
      svg.raw("h0");
    }
  }
  svg.raw("\"/>\n");
}

// Position i in levelY belongs to trace.levels[layout.order[i]], and the ranges in the placed
// labels count in that same order. Vertical positions here are relative to the panel's top, so
// frame.top is added when drawing.
void writeLevels(XmlWriter& svg, const detail::PanelFrame& frame, const Trace& trace,
                 const PanelLayout& layout) {
  const double right = frame.left + frame.width;
  for (std::size_t i = 0; i < layout.levelCount; ++i) {
    const LevelLine& level = trace.levels[layout.order[i]];
    const bool reference = level.kind == LevelKind::reference;
    detail::line(svg, reference ? "level reference" : "level", frame.left,
                 frame.top + layout.levelY[i], right, frame.top + layout.levelY[i],
                 reference ? kReferenceStroke : kStateStroke,
                 reference ? kReferenceDash : kStateDash);
  }
  char label[detail::kLabelCapacity];
  for (std::size_t l = 0; l < layout.labelCount; ++l) {
    const PlacedLabel& placed = layout.labels[l];
    for (std::int32_t m = placed.first; m < placed.first + placed.count; ++m) {
      const double from = layout.levelY[static_cast<std::size_t>(m)];
      // A leader joins a level to its label once the two are more than half a unit apart. If
      // levels at 100 and 104 share a label at 102, both get one; a label level with its line
      // needs none.
      if (std::fabs(from - placed.at) > 0.5) {
        detail::line(svg, "leader", right, frame.top + from, right + detail::kLeader,
                     frame.top + placed.at, "#a0a0a0");
      }
    }
    const std::size_t length = detail::mergedLabel(trace, layout, l, label, sizeof label);
    detail::text(svg, "level-label", right + detail::kLeader + 2,
                 frame.top + placed.at + 0.35 * detail::kLabelFont, detail::kLabelFont,
                 Anchor::start, {label, length}, "#404040");
  }
}

void writeMarkers(XmlWriter& svg, const detail::PanelFrame& frame, const Trace& trace,
                  const PanelLayout& layout) {
  for (const Marker& marker : trace.markers) {
    if (!detail::markerShown(marker, layout)) {
      continue;
    }
    svg.raw("<circle class=\"crossing\" cx=\"");
    svg.fixed(frame.x(layout.timeAxis, marker.time), 1);
    svg.raw("\" cy=\"");
    svg.fixed(frame.y(layout.valueAxis, marker.value), 1);
    svg.raw("\" r=\"4\" fill=\"none\" stroke=\"");
    svg.raw(kCrossingStroke);
    svg.raw("\" stroke-width=\"1.5\"/>\n");
  }
}

// Writes the warnings as lines starting at baseline y; returns the baseline after the last.
double writeWarnings(XmlWriter& svg, std::span<const std::string_view> warnings, double x, double y,
                     std::size_t maxChars) {
  for (const std::string_view warning : warnings) {
    // The lambda moves y by reference, one row for each wrapped line, so a long warning pushes
    // down those after it. An empty list returns y unchanged.
    detail::forEachWrappedLine(warning, maxChars, [&](std::size_t, std::string_view part) {
      detail::text(svg, "warning", x, y, detail::kTableFont, Anchor::start, part, kWarningFill);
      y += detail::kRow;
    });
  }
  return y;
}

// The panel of one trace at frame; returns false when scratch memory could not be had.
bool writePanel(XmlWriter& svg, const detail::PictureLayout& picture,
                const detail::PanelFrame& frame, const Trace& trace, std::size_t index) {
  const PanelLayout layout = detail::layoutPanel(trace);
  const char* colour = kTraceColours[index % kColourCount];
  char title[detail::kLabelCapacity];
  const std::size_t titleLength = detail::channelTitle(trace, title, sizeof title);
  detail::text(svg, "channel", frame.left, frame.top - 8, detail::kChannelFont, Anchor::start,
               {title, titleLength}, colour);
  if (layout.hasData) {
    const std::int64_t count = static_cast<std::int64_t>(trace.values.size());
    // decimateEnvelope gets no capacity, so this buffer must be sized from the same count and
    // column number as the call below. The array frees itself on every way out of the block.
    const ScratchArray<EnvelopePoint> points(envelopeCapacity(count, detail::kPlotColumns));
    if (!points) {
      return false;
    }
    const std::int64_t pointCount =
        decimateEnvelope(trace.values.data(), count, detail::kPlotColumns, points.get());
    // Later SVG elements cover earlier ones: the grid lies at the bottom, then the trace, the
    // levels and the crossing markers.
    writeGrid(svg, frame, layout);
    writeLine(svg, frame, trace, layout, points.get(), pointCount, colour);
    writeLevels(svg, frame, trace, layout);
    writeMarkers(svg, frame, trace, layout);
    if (!trace.unit.empty()) {
      // The unit alone ("mV"): the channel's name stands above the panel.
      char unit[detail::kLabelCapacity];
      const std::size_t length =
          detail::joined(layout.valueScale.prefix, trace.unit, unit, sizeof unit);
      detail::text(svg, "ytitle", detail::kYTitleX, frame.top + frame.height / 2, detail::kTickFont,
                   Anchor::middle, {unit, length}, "#303030", true);
    }
  } else {
    detail::text(svg, "nodata", frame.left + frame.width / 2, frame.top + frame.height / 2 + 7, 20,
                 Anchor::middle, "no data", "#909090");
  }
  // Frame, figure table, axis title and warnings are also written for a panel without data.
  detail::frame(svg, frame.left, frame.top, frame.width, frame.height, "#404040");
  detail::writeFigureTable(svg, trace.figures, detail::kMaxFigureRows, picture.tableLeft,
                           picture.tableWidth, frame.top);
  double y = frame.top + frame.height + detail::kTickRow + detail::kRow;
  // The horizontal axis title appears under the last panel alone. It takes up room, so y moves on
  // before that trace's warnings are written.
  if (index + 1 == picture.traceCount) {
    char axis[detail::kLabelCapacity];
    const std::string_view quantity =
        trace.xUnit == "s" ? "time" : (trace.xUnit == "Hz" ? "frequency" : "x");
    // Without data there is no time scale to use, so an empty prefix is passed and the title shows
    // the plain unit: "time (s)", against "time (ms)" for a scale with prefix "m".
    const std::size_t length =
        axisTitle(quantity, layout.hasData ? layout.timeScale : SiScale{0, ""}, trace.xUnit, axis,
                  sizeof axis);
    detail::text(svg, "xtitle", frame.left + frame.width / 2, y + 2, detail::kChannelFont,
                 Anchor::middle, {axis, length}, "#202020");
    y += detail::kRow + 4;
  }
  writeWarnings(svg, trace.warnings, frame.left, y, picture.warningChars);
  return true;
}

// Lays the items out in one row with y as the text baseline. A sample is 24 units wide and sits 4
// above the baseline, a circle at its middle (x + 12), and the text starts at x + 28. The step to
// the next item is legendItemWidth, which has to cover all of that.
void writeLegend(XmlWriter& svg, const detail::PictureLayout& picture, double y) {
  double x = picture.plotLeft;
  for (std::size_t i = 0; i < picture.legendCount; ++i) {
    const detail::LegendItem& item = picture.legend[i];
    if (item.kind == detail::LegendKind::crossing) {
      svg.raw("<circle class=\"legend-crossing\" cx=\"");
      svg.fixed(x + 12, 1);
      svg.raw("\" cy=\"");
      svg.fixed(y - 4, 1);
      svg.raw("\" r=\"4\" fill=\"none\" stroke=\"");
      svg.raw(kCrossingStroke);
      svg.raw("\" stroke-width=\"1.5\"/>\n");
    } else {
      const bool reference = item.kind == detail::LegendKind::reference;
      detail::line(svg, "legend-line", x, y - 4, x + 24, y - 4,
                   reference ? kReferenceStroke : kStateStroke,
                   reference ? kReferenceDash : kStateDash);
    }
    detail::text(svg, "legend", x + 28, y, detail::kTableFont, Anchor::start, item.text, "#303030");
    x += detail::legendItemWidth(item);
  }
}

}  // namespace

SaveStatus writeChannelPicture(std::FILE* out, const PictureText& text,
                               std::span<const Trace> traces) {
  const detail::PictureLayout picture = detail::layoutPicture(text, traces);
  XmlWriter svg(out);
  detail::documentStart(svg, picture.width, picture.height, text.title);
  double y = detail::writeTitles(svg, picture.width, text);
  if (picture.legendCount > 0) {
    y += detail::kSubtitleRow;
    writeLegend(svg, picture, y);
  }
  y += detail::kRow;
  // The returned baseline is not needed, because panel positions come from picture.frame and not
  // from y. Room for the legend and these warnings therefore has to be part of layoutPicture's
  // result.
  writeWarnings(svg, text.warnings, picture.plotLeft, y, picture.warningChars);
  for (std::size_t c = 0; c < traces.size(); ++c) {
    if (!writePanel(svg, picture, picture.frame(traces, c), traces[c], c)) {
      // The closing tag has not been written at this point, so the output is incomplete when this
      // status is returned.
      return SaveStatus::outOfMemory;
    }
  }
  svg.raw("</svg>\n");
  return svg.ok() ? SaveStatus::ok : SaveStatus::writeFailed;
}

}  // namespace scopedsp::plot
