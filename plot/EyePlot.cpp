/*
 * Draws two SVG pictures: an eye diagram as a heat map with its mask and hits, and timing error
 * (TIE) over time above its histogram with fitted tails. Both build Frame objects that turn data
 * values into page coordinates, draw the data through them and write the axes last, over the data.
 * Input that cannot be drawn still gives a complete document with the words "no data". Exceptions
 * stop at the two public functions, which turn them into a status.
 */
#include "plot/EyePlot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "plot/PlotAxis.h"
#include "plot/XmlWriter.h"

namespace scopedsp::plot {

namespace {

constexpr double kWidth = 900;
constexpr double kLeft = 90;
constexpr double kPlotWidth = 770;
constexpr double kTop = 50;
constexpr double kPanel = 400;
// A double on purpose of the arithmetic: s / (kShades - 1) in shade would be 0 for all but the
// last shade if this were an integer.
constexpr double kShades = 16;

// The rectangle a panel occupies, and the mapping of its axes.
struct Frame {
  double left, top, width, height;
  Axis x, y;
  double px(double value) const { return left + width * x.fraction(value); }
  // Page coordinates grow downwards while values grow upwards, hence the 1.0 minus. With top 50
  // and height 400, a fraction of 0.25 lands at 350.
  double py(double value) const { return top + height * (1.0 - y.fraction(value)); }
};

void number(XmlWriter& svg, double value) {
  // "nan" and "inf" are not valid SVG numbers, so such values are written as 0 to keep the file
  // readable.
  svg.fixed(std::isfinite(value) ? value : 0.0, 2);
}

void attribute(XmlWriter& svg, const char* name, double value) {
  svg.raw(" ");
  svg.raw(name);
  svg.raw("=\"");
  number(svg, value);
  svg.raw("\"");
}

// The content is escaped but the anchor is written as it stands, so the anchor has to be one of
// SVG's own keywords.
void text(XmlWriter& svg, double x, double y, const char* anchor, std::string_view content) {
  svg.raw("<text");
  attribute(svg, "x", x);
  attribute(svg, "y", y);
  svg.raw(" text-anchor=\"");
  svg.raw(anchor);
  svg.raw("\">");
  svg.escaped(content);
  svg.raw("</text>\n");
}

void begin(XmlWriter& svg, double height, std::string_view title) {
  svg.raw("<svg xmlns=\"http://www.w3.org/2000/svg\"");
  attribute(svg, "width", kWidth);
  attribute(svg, "height", height);
  svg.raw(
      " font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" "
      "fill=\"white\"/>\n");
  // The title's x of 450 is half of kWidth and has to change along with it.
  svg.raw("<text x=\"450\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">");
  svg.escaped(title);
  svg.raw("</text>\n");
}

// Frame, ticks and axis titles.
void axes(XmlWriter& svg, const Frame& frame, std::string_view xTitle, std::string_view yTitle) {
  svg.raw("<rect fill=\"none\" stroke=\"#606060\"");
  attribute(svg, "x", frame.left);
  attribute(svg, "y", frame.top);
  attribute(svg, "width", frame.width);
  attribute(svg, "height", frame.height);
  svg.raw("/>\n<g fill=\"#303030\">\n");
  forEachTick(frame.x, [&](double value, double position) {
    text(svg, frame.left + position * frame.width, frame.top + frame.height + 16, "middle",
         TickLabel(frame.x, value).text());
  });
  forEachTick(frame.y, [&](double value, double position) {
    text(svg, frame.left - 6, frame.top + (1.0 - position) * frame.height + 4, "end",
         TickLabel(frame.y, value).text());
  });
  text(svg, frame.left + frame.width / 2, frame.top + frame.height + 36, "middle", xTitle);
  svg.raw("<text transform=\"rotate(-90)\"");
  // Under rotate(-90) a point (x, y) lands at (y, -x). For top 50 and height 400 the values -250
  // and 20 put the title at (20, 250), halfway up the panel and 20 from the left edge.
  attribute(svg, "x", -(frame.top + frame.height / 2));
  attribute(svg, "y", 20);
  svg.raw(" text-anchor=\"middle\">");
  svg.escaped(yTitle);
  svg.raw("</text>\n</g>\n");
}

// Shade s (0 .. kShades - 1) from dark blue through green to yellow.
std::string shade(int s) {
  const double f = s / (kShades - 1);
  const auto channel = [](double v) {
    // Clamping keeps a channel within two hex digits, so the colour and its terminating zero fit
    // the 8 characters below. Shade 0 gives #003399; red stays at 0 up to shade 5, where 1.6 * f -
    // 0.6 is still negative.
    return static_cast<int>(std::lround(255 * std::clamp(v, 0.0, 1.0)));
  };
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channel(1.6 * f - 0.6),
                channel(0.2 + 0.8 * f), channel(0.6 - 0.5 * f));
  return colour;
}

// Colours bins on a logarithmic scale, so that rare crossings stay distinguishable beside crowded
// bins. With a maximum of 999, a count of 1 gets shade 1 (15 * 0.693 / 6.908 = 1.5), where a
// linear scale would give 0. The counts must not be empty, as the maximum is read straight away;
// the caller checks that.
void heatMap(XmlWriter& svg, const EyePicture& eye, const Frame& frame) {
  const std::uint32_t most = *std::max_element(eye.counts.begin(), eye.counts.end());
  // This is 0 when all bins are empty, yet nothing is divided by it: a zero count is given shade
  // -1 before the division.
  const double logMost = std::log1p(static_cast<double>(most));
  const double binWidth = frame.width / static_cast<double>(eye.timeBins);
  const double binHeight = frame.height / static_cast<double>(eye.levelBins);
  for (std::size_t level = 0; level < eye.levelBins; ++level) {
    const std::uint32_t* row = eye.counts.data() + level * eye.timeBins;
    // Walks the row in runs to keep the file small. Shades -1, -1, 4, 4, 2 become two rectangles,
    // two bins and one bin wide; the empty run is skipped and leaves the background visible.
    std::size_t t = 0;
    while (t < eye.timeBins) {
      // One rectangle for a run of bins of the same shade.
      const int s =
          row[t] == 0 ? -1 : static_cast<int>((kShades - 1) * std::log1p(row[t]) / logMost);
      std::size_t end = t + 1;
      while (
          end < eye.timeBins &&
          (row[end] == 0 ? -1 : static_cast<int>((kShades - 1) * std::log1p(row[end]) / logMost)) ==
              s) {
        ++end;
      }
      if (s >= 0) {
        svg.raw("<rect");
        attribute(svg, "x", frame.left + static_cast<double>(t) * binWidth);
        // A rectangle is placed by its upper edge and level 0 is the bottom row, so the offset is
        // level + 1 bins up from the frame's lower edge.
        attribute(svg, "y", frame.top + frame.height - static_cast<double>(level + 1) * binHeight);
        // The extra 0.3 makes neighbouring rectangles overlap slightly, which hides hairline gaps
        // from rounding and antialiasing.
        attribute(svg, "width", static_cast<double>(end - t) * binWidth + 0.3);
        attribute(svg, "height", binHeight + 0.3);
        svg.raw(" fill=\"");
        svg.raw(shade(s));
        svg.raw("\"/>\n");
      }
      t = end;
    }
  }
}

void maskAndHits(XmlWriter& svg, const EyePicture& eye, const Frame& frame) {
  // The fill is mostly transparent, so the heat map can be seen through the mask. The hits come
  // after the polygons and stay on top.
  svg.raw("<g fill=\"#ffffff\" fill-opacity=\"0.25\" stroke=\"#ff4040\" stroke-width=\"1.5\">\n");
  for (const std::vector<EyePoint>& polygon : eye.mask) {
    svg.raw("<polygon points=\"");
    for (const EyePoint& p : polygon) {
      number(svg, frame.px(p.first));
      svg.raw(",");
      number(svg, frame.py(p.second));
      svg.raw(" ");
    }
    svg.raw("\"/>\n");
  }
  svg.raw("</g>\n<g fill=\"#ff0000\">\n");
  for (const EyePoint& hit : eye.hits) {
    svg.raw("<circle r=\"2\"");
    attribute(svg, "cx", frame.px(hit.first));
    attribute(svg, "cy", frame.py(hit.second));
    svg.raw("/>\n");
  }
  svg.raw("</g>\n");
}

}  // namespace

SaveStatus writeEyePicture(std::FILE* out, const EyePicture& eye) {
  try {
    XmlWriter svg(out);
    begin(svg, kTop + kPanel + 60, eye.title);
    // heatMap steps through counts as levelBins rows of timeBins and divides by both, so the size
    // must match exactly; a non-empty match also rules out zero bins. If any condition fails, the
    // value axis falls back to 0 to 1.
    const bool data = !eye.counts.empty() && eye.levelHigh > eye.levelLow &&
                      eye.counts.size() == eye.timeBins * eye.levelBins &&
                      std::isfinite(eye.levelLow) && std::isfinite(eye.levelHigh);
    const Frame frame{kLeft,
                      kTop,
                      kPlotWidth,
                      kPanel,
                      makeAxis(eye.timeStart, eye.timeStop, 0.0),
                      data ? makeAxis(eye.levelLow, eye.levelHigh, 0.0) : makeAxis(0.0, 1.0, 0.0)};
    if (data) {
      heatMap(svg, eye, frame);
      maskAndHits(svg, eye, frame);
    } else {
      text(svg, kLeft + kPlotWidth / 2, kTop + kPanel / 2, "middle", "no data");
    }
    axes(svg, frame, "phase (UI)", eye.unit.empty() ? std::string_view("value") : eye.unit);
    svg.raw("</svg>\n");
    return svg.ok() ? SaveStatus::ok : SaveStatus::writeFailed;
  } catch (const std::exception&) {
    // Any std::exception is reported this way, and part of the picture may already be in the file.
    return SaveStatus::outOfMemory;
  }
}

SaveStatus writeTiePicture(std::FILE* out, const TiePicture& picture) {
  try {
    XmlWriter svg(out);
    const double panel = 220;
    // The height holds two panels of 220: the histogram starts at 340 and ends at 560, and its
    // axis title at 596 still fits within 610.
    begin(svg, kTop + 2 * panel + 120, picture.title);
    // Times and errors are used in pairs, so surplus entries of the longer list are ignored.
    const std::size_t n = std::min(picture.times.size(), picture.tie.size());
    if (n < 2) {
      text(svg, kLeft + kPlotWidth / 2, kTop + panel / 2, "middle", "no data");
      svg.raw("</svg>\n");
      return svg.ok() ? SaveStatus::ok : SaveStatus::writeFailed;
    }
    const auto [low, high] = std::minmax_element(
        picture.tie.begin(), picture.tie.begin() + static_cast<std::ptrdiff_t>(n));
    // Equal errors would give an axis of no width, so a tiny span stands in. The 5 percent margins
    // keep the extremes off the frame. The resulting axis is vertical in the series and horizontal
    // in the histogram.
    const double span = *high > *low ? *high - *low : 1e-12;
    const Axis tieAxis = makeAxis(*low - 0.05 * span, *high + 0.05 * span, 0.0);
    // The range runs from the first to the last used time, which expects ascending times. The
    // added 1e-15 keeps it from being empty when both are equal.
    const Frame series{kLeft,
                       kTop,
                       kPlotWidth,
                       panel,
                       makeAxis(picture.times.front(),
                                std::max(picture.times[n - 1], picture.times.front() + 1e-15), 0.0),
                       tieAxis};
    // At most two dots per pixel column: the lowest and the highest TIE there.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // One column more than the plot is wide, because a fraction of 1.0 gives index 770. The
    // infinities mark a column as empty: its low then exceeds its high, and the drawing loop skips
    // it.
    std::vector<double> lows(static_cast<std::size_t>(kPlotWidth) + 1, kInfinity);
    std::vector<double> highs(lows.size(), -kInfinity);
    for (std::size_t i = 0; i < n; ++i) {
      const auto column = static_cast<std::size_t>(
          std::clamp(series.x.fraction(picture.times[i]), 0.0, 1.0) * kPlotWidth);
      lows[column] = std::min(lows[column], picture.tie[i]);
      highs[column] = std::max(highs[column], picture.tie[i]);
    }
    svg.raw("<g fill=\"#1f5fbf\">\n");
    for (std::size_t c = 0; c < lows.size(); ++c) {
      if (!(lows[c] <= highs[c]))
        continue;
      svg.raw("<rect width=\"1.5\"");
      attribute(svg, "x", kLeft + static_cast<double>(c));
      // Half of the 1.5 padding goes above the highest value and half below the lowest, so a
      // column with a single value still shows as a dot.
      attribute(svg, "y", series.py(highs[c]) - 0.75);
      attribute(svg, "height", series.py(lows[c]) - series.py(highs[c]) + 1.5);
      svg.raw("/>\n");
    }
    svg.raw("</g>\n");
    axes(svg, series, "time (s)", "TIE (s)");

    constexpr std::size_t kBins = 100;
    std::vector<double> counts(kBins, 0.0);
    const double binWidth = (tieAxis.high - tieAxis.low) / kBins;
    for (std::size_t i = 0; i < n; ++i) {
      // The upper limit puts a value at the very end of the axis into the last bin instead of one
      // past it.
      const auto bin =
          std::min(kBins - 1, static_cast<std::size_t>((picture.tie[i] - tieAxis.low) / binWidth));
      counts[bin] += 1.0;
    }
    const double most = *std::max_element(counts.begin(), counts.end());
    const Frame histogram{kLeft, kTop + panel + 70, kPlotWidth,
                          panel, tieAxis,           makeAxis(0.0, most * 1.1, 0.0)};
    svg.raw("<g fill=\"#8fb3e8\">\n");
    for (std::size_t b = 0; b < kBins; ++b) {
      if (counts[b] == 0.0)
        continue;
      svg.raw("<rect");
      attribute(svg, "x", histogram.px(tieAxis.low + static_cast<double>(b) * binWidth));
      attribute(svg, "y", histogram.py(counts[b]));
      attribute(svg, "width", histogram.width / kBins);
      attribute(svg, "height", histogram.py(0.0) - histogram.py(counts[b]));
      svg.raw("/>\n");
    }
    svg.raw("</g>\n");
    for (const TailCurve& tail : {picture.left, picture.right}) {
      // Skips a tail without a positive width, NaN included, before sigma is used as a divisor.
      if (!(tail.sigma > 0.0))
        continue;
      svg.raw("<polyline fill=\"none\" stroke=\"#d02020\" stroke-width=\"1.5\" points=\"");
      for (int i = 0; i <= 200; ++i) {
        const double x = tieAxis.low + (tieAxis.high - tieAxis.low) * i / 200.0;
        const double z = (x - tail.mu) / tail.sigma;
        // The normal density is scaled by rho, the number of edges and the bin width, which gives
        // edges per bin, the unit of the bars. With rho 0.5, 1000 edges and bins of 0.1 sigma, the
        // peak is about 20.
        const double density = tail.rho * static_cast<double>(n) * binWidth *
                               std::exp(-0.5 * z * z) /
                               (tail.sigma * std::sqrt(2 * std::numbers::pi));
        number(svg, histogram.px(x));
        svg.raw(",");
        // Capped at the top of the requested count range, so a tail higher than the bars does not
        // run out of the panel.
        number(svg, histogram.py(std::min(density, most * 1.1)));
        svg.raw(" ");
      }
      svg.raw("\"/>\n");
    }
    axes(svg, histogram, "TIE (s), dual-Dirac tails in red", "edges per bin");
    svg.raw("</svg>\n");
    return svg.ok() ? SaveStatus::ok : SaveStatus::writeFailed;
  } catch (const std::exception&) {
    return SaveStatus::outOfMemory;
  }
}

}  // namespace scopedsp::plot
