/*
 * Draws measured spectra as one SVG document, with one block per trace stacked from top to bottom.
 * A first pass derives the width, the characters per note line and the total height from the
 * texts, because the opening element has to state the size. The second pass writes titles, legend
 * and panels, moving down by the same block heights that the first pass added up. Within a panel,
 * both axes are derived from that trace alone and handed to the functions that draw grid, curve
 * and tones.
 */
#include "plot/SpectrumPlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "detail/ChannelLayout.h"
#include "detail/SvgParts.h"
#include "plot/LabelLayout.h"
#include "plot/PlotAxis.h"
#include "plot/SiScale.h"
#include "plot/XmlWriter.h"

namespace scopedsp::plot {

namespace {

using detail::Anchor;

constexpr const char* kColours[] = {"#1f5fbf", "#c04010", "#208040", "#8040b0"};
constexpr double kLeft = 70.0;
constexpr double kBlockTop = 24.0;  // block top to the plot's top
constexpr double kBlockGap = 14.0;
// Sizes the fixed arrays in writeTones; tones after the first 64 given get neither circle nor
// number.
constexpr std::size_t kMostToneLabels = 64;

// The frequency axis of a panel: logarithmic from low to high, or linear from 0 to high.
struct FrequencyAxis {
  bool logarithmic = false;
  double low = 1.0;
  double high = 2.0;
  Axis linear;
  SiScale scale;
  // On a logarithmic axis f must be positive. From 10 to 1000 Hz, 100 Hz gives (2 - 1) / (3 - 1) =
  // 0.5, the middle of the panel.
  double fraction(double f) const {
    if (logarithmic) {
      return (std::log10(f) - std::log10(low)) / (std::log10(high) - std::log10(low));
    }
    return linear.fraction(f);
  }
};

// Needs at least one frequency and takes the first and last as the lowest and highest. The first
// tone counts as the fundamental, or the lowest frequency when there are no tones.
FrequencyAxis frequencyAxis(const SpectrumTrace& trace) {
  FrequencyAxis axis;
  axis.low = trace.frequencies.front();
  axis.high = std::fmax(trace.frequencies.back(), axis.low * 1.0001);
  const double fundamental = trace.tones.empty() ? axis.low : trace.tones.front().frequency;
  // Linear spacing would squeeze a low fundamental and its harmonics against the left edge. From
  // 10 to 24000 Hz, a 100 Hz fundamental is below 24000 / 50 = 480 and gets a logarithmic axis,
  // while 1000 Hz stays linear.
  axis.logarithmic = fundamental < axis.high / 50.0 && axis.high / axis.low >= 10.0;
  axis.linear = makeAxis(0.0, axis.high, 0.0);
  // decadeLabel picks a prefix for each tick of a logarithmic axis, so a common scale is worked
  // out just for the linear case.
  axis.scale = axis.logarithmic ? SiScale{} : siScaleFor(axis.linear, "Hz");
  return axis;
}

// Rounds the range of the finite levels to steps of 20, with at least 5 free above the highest and
// at most 200 shown. Levels from -137 to -6 give a top of ceil(-1 / 20) * 20 = 0 and a bottom of
// -140; a lowest of -320 would be cut to -200.
Axis levelAxis(const SpectrumTrace& trace) {
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  for (const double level : trace.levels) {
    if (std::isfinite(level)) {
      lowest = std::fmin(lowest, level);
      highest = std::fmax(highest, level);
    }
  }
  if (!std::isfinite(lowest)) {
    return makeAxis(-100.0, 0.0, 20.0);
  }
  const double top = std::ceil((highest + 5.0) / 20.0) * 20.0;
  const double bottom = std::fmax(std::floor(lowest / 20.0) * 20.0, top - 200.0);
  return makeAxis(bottom, top > bottom ? top : bottom + 20.0, 20.0);
}

// "1 kHz" for a decade tick of a logarithmic axis.
std::size_t decadeLabel(double f, char* text, std::size_t capacity) {
  const Axis axis = makeAxis(0.0, f, 0.0);
  const SiScale scale = siScaleFor(axis, "Hz");
  const double scaled = f / std::pow(10.0, scale.exponent);
  const int written = std::snprintf(text, capacity, "%g %.*sHz", scaled,
                                    static_cast<int>(scale.prefix.size()), scale.prefix.data());
  // snprintf returns the length of the uncut text, so the result is limited to what the buffer
  // holds, and a failure gives an empty label. capacity must be at least 1, or capacity - 1 wraps
  // around.
  return written > 0 ? std::min(static_cast<std::size_t>(written), capacity - 1) : 0;
}

void writeAxes(XmlWriter& svg, const detail::PanelFrame& frame, const FrequencyAxis& axis,
               const Axis& levels) {
  svg.raw("<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n");
  const auto vertical = [&](double f) {
    const double x = frame.left + axis.fraction(f) * frame.width;
    detail::gridLine(svg, x, frame.top, x, frame.top + frame.height + 4);
  };
  char label[64];
  // Keeps the whole decades inside the range: 20 Hz to 20 kHz gives exponents 2 to 4, so ticks at
  // 100 Hz, 1 kHz and 10 kHz. The 1e-12 saves a top decade whose logarithm rounds to just below a
  // whole number.
  const int firstDecade = static_cast<int>(std::ceil(std::log10(axis.low)));
  const int lastDecade = static_cast<int>(std::floor(std::log10(axis.high) + 1e-12));
  if (axis.logarithmic) {
    for (int decade = firstDecade; decade <= lastDecade; ++decade) {
      vertical(std::pow(10.0, decade));
    }
  } else {
    forEachTick(axis.linear, [&](double f, double) { vertical(f); });
  }
  forEachTick(levels, [&](double value, double) {
    const double y = frame.y(levels, value);
    detail::gridLine(svg, frame.left - 4, y, frame.left + frame.width, y);
  });
  svg.raw("</g>\n");
  const double tickY = frame.top + frame.height + detail::kTickRow;
  if (axis.logarithmic) {
    for (int decade = firstDecade; decade <= lastDecade; ++decade) {
      const double f = std::pow(10.0, decade);
      const std::size_t length = decadeLabel(f, label, sizeof label);
      detail::text(svg, "xtick", frame.left + axis.fraction(f) * frame.width, tickY,
                   detail::kTickFont, Anchor::middle, {label, length}, "#303030");
    }
  } else {
    forEachTick(axis.linear, [&](double f, double) {
      detail::text(svg, "xtick", frame.left + axis.fraction(f) * frame.width, tickY,
                   detail::kTickFont, Anchor::middle,
                   SiTickLabel(axis.linear, axis.scale, f).text(), "#303030");
    });
  }
  forEachTick(levels, [&](double value, double) {
    detail::text(svg, "ytick", frame.left - 7, frame.y(levels, value) + 0.35 * detail::kTickFont,
                 detail::kTickFont, Anchor::end, TickLabel(levels, value).text(), "#303030");
  });
}

// A level outside the axis range, such as one over 200 below the top or a noise floor that
// levelAxis did not consider, is drawn on the frame's edge instead of outside the panel.
double clampY(const detail::PanelFrame& frame, const Axis& levels, double level) {
  return std::clamp(frame.y(levels, level), frame.top, frame.top + frame.height);
}

void writeTones(XmlWriter& svg, const detail::PanelFrame& frame, const SpectrumTrace& trace,
                const FrequencyAxis& axis, const Axis& levels) {
  const std::size_t count = std::min(trace.tones.size(), kMostToneLabels);
  double wanted[kMostToneLabels];
  PlacedLabel placed[kMostToneLabels];
  std::size_t order[kMostToneLabels];
  for (std::size_t i = 0; i < count; ++i) {
    order[i] = i;
  }
  // Sorting indices leaves the caller's tones as they are and makes wanted run from left to right.
  // From here on, wanted[i] and placed[i] belong to trace.tones[order[i]].
  std::sort(order, order + count, [&](std::size_t a, std::size_t b) {
    return trace.tones[a].frequency < trace.tones[b].frequency;
  });
  for (std::size_t i = 0; i < count; ++i) {
    wanted[i] = frame.left + axis.fraction(trace.tones[order[i]].frequency) * frame.width;
  }
  // 22 px is the room for one number, and the insets of 11 px are half of it. The circles use
  // wanted, so they stay on their tones when a number is moved.
  const std::size_t labels = placeLabels({wanted, count}, 22.0, frame.left + 11.0,
                                         frame.left + frame.width - 11.0, false, placed);
  for (std::size_t i = 0; i < labels; ++i) {
    const ToneMark& tone = trace.tones[order[i]];
    const double x = wanted[i];
    const double y = clampY(frame, levels, tone.level);
    svg.raw("<circle class=\"tone\" cx=\"");
    svg.fixed(x, 1);
    svg.raw("\" cy=\"");
    svg.fixed(y, 1);
    svg.raw("\" r=\"4\" fill=\"none\" stroke=\"#d00000\" stroke-width=\"1.5\"/>\n");
    if (placed[i].at + 11.0 > frame.left + frame.width) {
      continue;  // no room left for its number: the table names it
    }
    char number[16];
    const int length = std::snprintf(number, sizeof number, "%d", static_cast<int>(tone.order));
    const double labelY = frame.top + 13.0;
    detail::line(svg, "leader", placed[i].at, labelY + 3.0, x, y - 4.0, "#d08080");
    detail::text(svg, "tone-label", placed[i].at, labelY, detail::kTableFont, Anchor::middle,
                 {number, static_cast<std::size_t>(length > 0 ? length : 0)}, "#a00000");
  }
}

void writeLine(XmlWriter& svg, const detail::PanelFrame& frame, const SpectrumTrace& trace,
               const FrequencyAxis& axis, const Axis& levels, const char* colour) {
  svg.raw("<path class=\"data\" fill=\"none\" stroke=\"");
  svg.raw(colour);
  svg.raw("\" stroke-width=\"1\" stroke-linejoin=\"round\" d=\"");
  // While start is set, the next drawn point begins a new subpath with M. Points without a finite
  // level or a positive frequency set it, so the curve shows a gap there instead of a line across.
  bool start = true;
  const std::size_t n = std::min(trace.frequencies.size(), trace.levels.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(trace.levels[i]) || !(trace.frequencies[i] > 0.0)) {
      start = true;
      continue;
    }
    svg.raw(start ? "M" : "L");
    svg.fixed(frame.left + axis.fraction(trace.frequencies[i]) * frame.width, 1);
    svg.raw(" ");
    svg.fixed(clampY(frame, levels, trace.levels[i]), 1);
    svg.raw(i % 8 == 7 ? "\n" : "");
    start = false;
  }
  svg.raw("\"/>\n");
}

struct Layout {
  double width = 0.0;
  double height = 0.0;
  double tableLeft = 0.0;
  double tableWidth = 0.0;
  std::size_t noteChars = 1;
  double headerBottom = 0.0;
};

// Must agree with the vertical steps in writePanel, or notes run into the next block. Without a
// note a block takes 24 + 170 + 15 + 14 = 223 px, and the last one 18 more for the frequency
// title.
double blockHeight(const SpectrumTrace& trace, const Layout& layout, bool last) {
  return kBlockTop + detail::kPlotHeight + detail::kTickRow + (last ? detail::kRow + 4.0 : 0.0) +
         detail::kRow *
             static_cast<double>(detail::wrappedLineCount(trace.note, layout.noteChars)) +
         kBlockGap;
}

Layout layout(const PictureText& text, std::span<const SpectrumTrace> traces) {
  Layout l;
  double names = 0.0;
  double values = 0.0;
  for (const SpectrumTrace& trace : traces) {
    for (const FigureRow& row :
         trace.figures.first(std::min(trace.figures.size(), detail::kMaxFigureRows))) {
      names = std::fmax(names, estimatedTextWidth(row.label, detail::kTableFont));
      values = std::fmax(values, estimatedTextWidth(row.value, detail::kTableFont));
    }
  }
  l.tableWidth = names > 0.0 ? names + 12.0 + values : 0.0;
  l.tableLeft = kLeft + detail::kPlotWidth + 20.0;
  l.width = std::ceil(std::fmax(l.tableLeft + l.tableWidth + 12.0,
                                estimatedTextWidth(text.title, detail::kTitleFont) + 20.0));
  l.width = std::fmax(l.width, estimatedTextWidth(text.subtitle, detail::kChannelFont) + 20.0);
  l.width = std::fmax(l.width, kLeft + 330.0);  // the legend
  // Has to follow the last change of the width and come before blockHeight, which wraps notes with
  // it. A width of 822 gives floor(742 / 6.6) = 112 characters.
  l.noteChars = static_cast<std::size_t>(
      std::fmax(1.0, std::floor((l.width - kLeft - 10.0) / (0.6 * detail::kTableFont))));
  // Leaves a row for the legend, and one more for a subtitle: 44 px without it, 62 with it.
  l.headerBottom = detail::kTitleBaseline + (text.subtitle.empty() ? 0.0 : detail::kSubtitleRow) +
                   detail::kSubtitleRow + 4.0;
  l.height = l.headerBottom;
  for (std::size_t c = 0; c < traces.size(); ++c) {
    l.height += blockHeight(traces[c], l, c + 1 == traces.size());
  }
  // Rounded up because documentStart writes the size without decimals.
  l.height = std::ceil(l.height + 6.0);
  return l;
}

void writeLegend(XmlWriter& svg, double y) {
  svg.raw("<circle class=\"legend-tone\" cx=\"");
  svg.fixed(kLeft + 12, 1);
  svg.raw("\" cy=\"");
  svg.fixed(y - 4, 1);
  svg.raw("\" r=\"4\" fill=\"none\" stroke=\"#d00000\" stroke-width=\"1.5\"/>\n");
  detail::text(svg, "legend", kLeft + 28, y, detail::kTableFont, Anchor::start,
               "fundamental (1) and harmonics", "#303030");
  const double x =
      kLeft + 28 + estimatedTextWidth("fundamental (1) and harmonics", detail::kTableFont) + 18;
  detail::line(svg, "legend-line", x, y - 4, x + 24, y - 4, "#707070", "3 3");
  detail::text(svg, "legend", x + 28, y, detail::kTableFont, Anchor::start, "noise floor",
               "#303030");
}

void writePanel(XmlWriter& svg, const Layout& l, const detail::PanelFrame& frame,
                const SpectrumTrace& trace, std::size_t index, bool last) {
  detail::text(svg, "channel", frame.left, frame.top - 8, detail::kChannelFont, Anchor::start,
               trace.name, kColours[index % 4]);
  // Also guards frequencyAxis, which reads the first and last frequency and so cannot take an
  // empty trace.
  const bool points = !trace.frequencies.empty() && trace.frequencies.size() == trace.levels.size();
  double y = frame.top + frame.height + detail::kTickRow + detail::kRow;
  if (points) {
    const FrequencyAxis axis = frequencyAxis(trace);
    const Axis levels = levelAxis(trace);
    writeAxes(svg, frame, axis, levels);
    writeLine(svg, frame, trace, axis, levels, kColours[index % 4]);
    if (std::isfinite(trace.noiseFloor)) {
      const double floorY = clampY(frame, levels, trace.noiseFloor);
      detail::line(svg, "noise-floor", frame.left, floorY, frame.left + frame.width, floorY,
                   "#707070", "3 3");
    }
    writeTones(svg, frame, trace, axis, levels);
    detail::text(svg, "ytitle", detail::kYTitleX, frame.top + frame.height / 2, detail::kTickFont,
                 Anchor::middle, trace.levelUnit, "#303030", true);
    if (last) {
      char title[64];
      const std::size_t length = axisTitle("frequency", axis.scale, "Hz", title, sizeof title);
      detail::text(svg, "xtitle", frame.left + frame.width / 2, y + 2, detail::kChannelFont,
                   Anchor::middle, {title, length}, "#202020");
    }
  } else {
    detail::text(svg, "nodata", frame.left + frame.width / 2, frame.top + frame.height / 2 + 7, 20,
                 Anchor::middle, "no spectrum", "#909090");
  }
  // The title's row stays free even when no spectrum was drawn, because blockHeight counts it for
  // the last block either way.
  y += last ? detail::kRow + 4.0 : 0.0;
  detail::frame(svg, frame.left, frame.top, frame.width, frame.height, "#404040");
  detail::writeFigureTable(svg, trace.figures, detail::kMaxFigureRows, l.tableLeft, l.tableWidth,
                           frame.top);
  detail::forEachWrappedLine(trace.note, l.noteChars, [&](std::size_t, std::string_view part) {
    detail::text(svg, "warning", frame.left, y, detail::kTableFont, Anchor::start, part, "#a04000");
    y += detail::kRow;
  });
}

}  // namespace

SaveStatus writeSpectrumPicture(std::FILE* out, const PictureText& text,
                                std::span<const SpectrumTrace> traces) {
  const Layout l = layout(text, traces);
  XmlWriter svg(out);
  detail::documentStart(svg, l.width, l.height, text.title);
  const double y = detail::writeTitles(svg, l.width, text);
  writeLegend(svg, y + detail::kSubtitleRow);
  double top = l.headerBottom;
  for (std::size_t c = 0; c < traces.size(); ++c) {
    const bool last = c + 1 == traces.size();
    detail::PanelFrame frame;
    frame.left = kLeft;
    frame.top = top + kBlockTop;
    writePanel(svg, l, frame, traces[c], c, last);
    top += blockHeight(traces[c], l, last);
  }
  svg.raw("</svg>\n");
  return svg.ok() ? SaveStatus::ok : SaveStatus::writeFailed;
}

}  // namespace scopedsp::plot
