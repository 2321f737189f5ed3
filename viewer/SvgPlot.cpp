/*
 * Draws the rows as SVG text written straight to a stream. The values are first thinned to an
 * envelope of points, whose range fixes the value axis while the row count fixes the index axis;
 * each axis turns a value into a fraction, and two helpers turn fractions into pixels. SVG paints
 * in document order, so the sequence background, grid, data line, frame, titles decides what
 * covers what. Every piece goes through one XmlWriter, which is asked just once, at the end,
 * whether writing succeeded.
 */
#include "viewer/SvgPlot.h"

#include <cmath>

#include "internal/ArrayMemory.h"
#include "plot/Envelope.h"
#include "plot/PlotAxis.h"
#include "plot/XmlWriter.h"

namespace grafor {

namespace {

using scopedsp::plot::Axis;
using scopedsp::plot::decimateEnvelope;
using scopedsp::plot::envelopeCapacity;
using scopedsp::plot::EnvelopePoint;
using scopedsp::plot::forEachTick;
using scopedsp::plot::makeAxis;
using scopedsp::plot::makeValueAxis;
using scopedsp::plot::TickLabel;
using SvgWriter = scopedsp::plot::XmlWriter;

// Fraction 0 is the left edge of the plot and 1 the right: 0.5 gives 90 + 0.5 * 840 = 510. Nothing
// is clamped, so a fraction outside 0 to 1 lands outside the frame.
double xPixel(double fraction) {
  return kPlotLeft + fraction * kPlotWidth;
}
double yPixel(double fraction) {
  return kPlotTop + (1.0 - fraction) * kPlotHeight;
}

// A title line: its text, or the file name when the file's header gave none.
void writeTitleText(SvgWriter& svg, std::string_view cssClass, std::int32_t x, std::int32_t y,
                    std::string_view attributes, std::string_view text, std::string_view fileName) {
  svg.raw("<text class=\"");
  svg.raw(cssClass);
  svg.raw("\" x=\"");
  svg.integer(x);
  svg.raw("\" y=\"");
  svg.integer(y);
  svg.raw("\" text-anchor=\"middle\" ");
  // Written unescaped, so attributes must already be well-formed markup; text and fileName may
  // hold anything because they are escaped.
  svg.raw(attributes);
  svg.raw(">");
  svg.escaped(text.empty() ? fileName : text);
  svg.raw("</text>\n");
}

// Walks the ticks of both axes twice, lines first and labels second, because each set needs its
// own group: inside the first, the labels would inherit the grey stroke.
void writeGridAndLabels(SvgWriter& svg, const Axis& xAxis, const Axis& yAxis) {
  svg.raw("<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n");
  forEachTick(xAxis, [&](double, double position) {
    const double x = xPixel(position);
    svg.raw("<line x1=\"");
    svg.fixed(x, 1);
    svg.raw("\" y1=\"");
    svg.integer(kPlotTop);
    svg.raw("\" x2=\"");
    svg.fixed(x, 1);
    svg.raw("\" y2=\"");
    // Running 5 pixels past the frame, to y = 465, makes the grid line double as a tick mark; the
    // horizontal lines do the same on the left, starting at x = 85.
    svg.integer(kPlotTop + kPlotHeight + 5);
    svg.raw("\"/>\n");
  });
  forEachTick(yAxis, [&](double, double position) {
    const double y = yPixel(position);
    svg.raw("<line x1=\"");
    svg.integer(kPlotLeft - 5);
    svg.raw("\" y1=\"");
    svg.fixed(y, 1);
    svg.raw("\" x2=\"");
    svg.integer(kPlotLeft + kPlotWidth);
    svg.raw("\" y2=\"");
    svg.fixed(y, 1);
    svg.raw("\"/>\n");
  });
  svg.raw("</g>\n<g fill=\"#303030\">\n");
  forEachTick(xAxis, [&](double value, double position) {
    svg.raw("<text class=\"xtick\" x=\"");
    svg.fixed(xPixel(position), 1);
    svg.raw("\" y=\"");
    svg.integer(kPlotTop + kPlotHeight + 20);
    svg.raw("\" text-anchor=\"middle\">");
    svg.raw(TickLabel(xAxis, value).text());
    svg.raw("</text>\n");
  });
  forEachTick(yAxis, [&](double value, double position) {
    svg.raw("<text class=\"ytick\" x=\"");
    svg.integer(kPlotLeft - 8);
    svg.raw("\" y=\"");
    svg.fixed(yPixel(position), 1);
    // The y attribute places the baseline, so dy lowers the text by about half a digit's height to
    // centre it on its grid line.
    svg.raw("\" dy=\"0.35em\" text-anchor=\"end\">");
    svg.raw(TickLabel(yAxis, value).text());
    svg.raw("</text>\n");
  });
  svg.raw("</g>\n");
}

// The data line: one subpath per joined stretch; a point joined to nothing gets a zero-length
// segment so that its round cap shows as a dot.
void writePath(SvgWriter& svg, const EnvelopePoint* points, std::int64_t count, const Axis& xAxis,
               const Axis& yAxis) {
  svg.raw(
      "<path class=\"data\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.2\" "
      "stroke-linejoin=\"round\" stroke-linecap=\"round\" d=\"");
  for (std::int64_t i = 0; i < count; ++i) {
    // A line break after every eight points keeps the lines short; path data allows white space
    // between commands.
    if (i > 0 && i % 8 == 0) {
      svg.raw("\n");
    }
    // Path data has to begin with a move, so this relies on the first point having startsSegment
    // set.
    svg.raw(points[i].startsSegment ? "M" : "L");
    svg.fixed(xPixel(xAxis.fraction(static_cast<double>(points[i].index))), 1);
    svg.raw(" ");
    svg.fixed(yPixel(yAxis.fraction(points[i].value)), 1);
    // The test for the last point comes first so that points[count] is never read. For three
    // points with startsSegment true, true, false, the first gets "h0" and the other two form a
    // line.
    const bool alone = points[i].startsSegment && (i + 1 == count || points[i + 1].startsSegment);
    if (alone) {
      svg.raw("h0");
    }
  }
  svg.raw("\"/>\n");
}

}  // namespace

SaveStatus writeSvg(std::FILE* out, const GraphData& data, std::string_view fileName) {
  const std::int64_t capacity = envelopeCapacity(data.count(), kPlotWidth);
  scopedsp::ScratchArray<EnvelopePoint> points;
  // With capacity 0 the array stays default-constructed, so having nothing to allocate is not
  // mistaken for a failed allocation.
  if (capacity > 0) {
    points = scopedsp::ScratchArray<EnvelopePoint>(capacity);
    if (!points) {
      return SaveStatus::outOfMemory;
    }
  }
  const std::int64_t pointCount =
      decimateEnvelope(data.values(), data.count(), kPlotWidth, points.get());

  SvgWriter svg(out);
  // The XML declaration must be the very first bytes of the document, so nothing may be written
  // before it.
  svg.raw(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
  svg.integer(kPictureWidth);
  svg.raw("\" height=\"");
  svg.integer(kPictureHeight);
  svg.raw("\" viewBox=\"0 0 ");
  svg.integer(kPictureWidth);
  svg.raw(" ");
  svg.integer(kPictureHeight);
  svg.raw("\" font-family=\"sans-serif\" font-size=\"12\">\n<title>");
  svg.escaped(data.title.empty() ? fileName : data.title);
  svg.raw("</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");

  // Tests the points and not the rows, since a file can have rows without one finite value; the
  // range below needs at least one point.
  if (pointCount > 0) {
    const auto [lowest, highest] = envelopeRange(points.get(), pointCount);
    // Five rows give an axis from 0 to 4. A single row would give 0 to 0, an axis without length,
    // so it gets 0 to 1.
    const double lastIndex = data.count() > 1 ? static_cast<double>(data.count() - 1) : 1.0;
    const Axis xAxis = makeAxis(0.0, lastIndex, 1.0);
    const Axis yAxis = makeValueAxis(lowest, highest);
    writeGridAndLabels(svg, xAxis, yAxis);
    writePath(svg, points.get(), pointCount, xAxis, yAxis);
  } else {
    svg.raw("<text class=\"nodata\" x=\"");
    svg.integer(kPlotLeft + kPlotWidth / 2);
    svg.raw("\" y=\"");
    svg.integer(kPlotTop + kPlotHeight / 2);
    svg.raw("\" dy=\"0.35em\" text-anchor=\"middle\" font-size=\"24\" fill=\"#909090\">");
    svg.raw(kNoDataText);
    svg.raw("</text>\n");
  }

  // Drawn after the data so that the frame stays visible where the line touches the edge.
  svg.raw("<rect x=\"");
  svg.integer(kPlotLeft);
  svg.raw("\" y=\"");
  svg.integer(kPlotTop);
  svg.raw("\" width=\"");
  svg.integer(kPlotWidth);
  svg.raw("\" height=\"");
  svg.integer(kPlotHeight);
  svg.raw("\" fill=\"none\" stroke=\"#404040\"/>\n");

  // The middle of the plot is (510, 260). The axis titles centre on it, while the main title
  // centres on the whole picture, at x = 480.
  const std::int32_t plotMiddleX = kPlotLeft + kPlotWidth / 2;
  const std::int32_t plotMiddleY = kPlotTop + kPlotHeight / 2;
  writeTitleText(svg, "title", kPictureWidth / 2, 30, "font-size=\"18\"", data.title, fileName);
  writeTitleText(svg, "xaxis-title", plotMiddleX, kPictureHeight - 22, "font-size=\"14\"",
                 data.xAxisTitle, fileName);
  // Rotated a quarter turn: x runs upward, so the middle of the plot is at -plotMiddleY.
  writeTitleText(svg, "yaxis-title", -plotMiddleY, 24, "font-size=\"14\" transform=\"rotate(-90)\"",
                 data.yAxisTitle, fileName);
  if (data.nonFiniteCount() > 0) {
    svg.raw("<text class=\"note\" x=\"");
    svg.integer(kPictureWidth / 2);
    svg.raw("\" y=\"50\" text-anchor=\"middle\" fill=\"#b00000\">");
    svg.integer(data.nonFiniteCount());
    svg.raw(data.nonFiniteCount() == 1 ? " non-finite value left out"
                                       : " non-finite values left out");
    svg.raw("</text>\n");
  }
  svg.raw("</svg>\n");
  return svg.ok() ? SaveStatus::ok : SaveStatus::writeFailed;
}

// Supplies just the content. The status the lambda returns tells saveAtomically whether the
// temporary file is complete enough to take the place of svgPath.
SaveStatus saveSvgAtomically(const char* svgPath, const GraphData& data, std::string_view fileName,
                             int& errorNumber) {
  return scopedsp::plot::saveAtomically(
      svgPath, [&](std::FILE* out) { return writeSvg(out, data, fileName); }, errorNumber);
}

}  // namespace grafor
