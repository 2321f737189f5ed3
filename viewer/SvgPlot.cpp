#include "viewer/SvgPlot.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "internal/ArrayMemory.h"
#include "viewer/Envelope.h"

namespace grafor {

namespace {

// Aim for about six intervals between tick labels, never more than this many labels.
constexpr double kTargetIntervals = 6.0;
constexpr std::int32_t kMaxTicks = 64;
// Temporary names tried beside the picture before giving up.
constexpr std::int32_t kTemporaryNameTries = 1000;

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// Writes to a file and remembers whether every write succeeded.
class SvgWriter {
public:
  explicit SvgWriter(std::FILE* out) : out_(out) {}

  bool ok() const { return ok_; }

  void raw(std::string_view text) {
    if (ok_ && !text.empty() && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
      ok_ = false;
    }
  }

  // A coordinate or other finite number in fixed notation with the given decimals.
  void fixed(double value, std::int32_t decimals) {
    char buffer[400];
    const std::to_chars_result end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    raw(std::string_view(buffer, static_cast<std::size_t>(end.ptr - buffer)));
  }

  void integer(std::int64_t value) {
    char buffer[24];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
    raw(std::string_view(buffer, static_cast<std::size_t>(end.ptr - buffer)));
  }

  // Text content or an attribute value: markup characters as entities, and anything XML
  // cannot carry (control characters, malformed UTF-8) as U+FFFD.
  void escaped(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      const char* const entity = entityFor(c);
      if (entity != nullptr) {
        raw(entity);
        ++i;
        continue;
      }
      if (c < 0x80) {
        if (c < 0x20 && c != '\t') {
          raw(kReplacementCharacter);
        } else {
          raw(text.substr(i, 1));
        }
        ++i;
        continue;
      }
      const std::size_t length = validUtf8Length(text.substr(i));
      if (length == 0) {
        raw(kReplacementCharacter);
        ++i;
      } else {
        raw(text.substr(i, length));
        i += length;
      }
    }
  }

private:
  static const char* entityFor(unsigned char c) {
    switch (c) {
      case '<':
        return "&lt;";
      case '>':
        return "&gt;";
      case '&':
        return "&amp;";
      case '"':
        return "&quot;";
      case '\'':
        return "&apos;";
      default:
        return nullptr;
    }
  }

  // Length of the well-formed UTF-8 sequence of an XML character at the start of text, or 0.
  static std::size_t validUtf8Length(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return 0;
    }
    if (text.size() < length) {
      return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[k]);
      if ((next & 0xC0u) != 0x80u) {
        return 0;
      }
      code = (code << 6) | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool nonCharacter = code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF;
    return overlong || surrogate || nonCharacter ? 0 : length;
  }

  std::FILE* out_;
  bool ok_ = true;
};

double clampToFinite(double value) {
  if (value > DBL_MAX) {
    return DBL_MAX;
  }
  if (value < -DBL_MAX) {
    return -DBL_MAX;
  }
  return value;
}

// An axis from low to high (low < high, both finite) with tick labels at the multiples of step
// that lie in the range; step is 1, 2 or 5 times 10^exponent.
struct Axis {
  double low = 0.0;
  double high = 1.0;
  double step = 1.0;
  std::int32_t exponent = 0;

  // Position of value between low (0) and high (1). Halving first keeps the difference finite
  // for a range that spans nearly all doubles.
  double fraction(double value) const {
    return (value * 0.5 - low * 0.5) / (high * 0.5 - low * 0.5);
  }
};

Axis makeAxis(double low, double high, double minimumStep) {
  Axis axis;
  axis.low = low;
  axis.high = high;
  double rawStep = (high * 0.5 - low * 0.5) / (kTargetIntervals * 0.5);
  if (rawStep < minimumStep) {
    rawStep = minimumStep;
  }
  double exponent = std::floor(std::log10(rawStep));
  const double mantissa = rawStep / std::pow(10.0, exponent);
  double multiple = 10.0;
  if (mantissa < 1.5) {
    multiple = 1.0;
  } else if (mantissa < 3.5) {
    multiple = 2.0;
  } else if (mantissa < 7.5) {
    multiple = 5.0;
  }
  if (multiple == 10.0) {
    multiple = 1.0;
    exponent += 1.0;
  }
  // rawStep is a positive finite double, so the exponent lies within about -324 .. 308.
  axis.exponent = static_cast<std::int32_t>(exponent);
  axis.step = multiple * std::pow(10.0, exponent);
  return axis;
}

// The value axis: the finite data range with a margin of a twentieth of it on each side, or,
// for a constant record, a tenth of the value (1 for values near zero).
Axis makeValueAxis(double lowest, double highest) {
  const double largest =
      std::fabs(lowest) > std::fabs(highest) ? std::fabs(lowest) : std::fabs(highest);
  const double halfSpan = highest * 0.5 - lowest * 0.5;
  double margin = halfSpan * 0.1;
  if (halfSpan <= largest * 1e-12 || halfSpan < 1e-300) {
    margin = largest > 1e-290 ? largest * 0.1 : 1.0;
  }
  return makeAxis(clampToFinite(lowest - margin), clampToFinite(highest + margin), 0.0);
}

// Writes a tick label: fixed notation with as many decimals as the step needs, or exponent
// notation for very large or very fine values.
void writeTickLabel(SvgWriter& svg, const Axis& axis, double value) {
  if (value == 0.0) {
    value = 0.0;  // no "-0"
  }
  const double largest = std::fmax(std::fabs(axis.low), std::fabs(axis.high));
  const std::int32_t decimals = axis.exponent < 0 ? -axis.exponent : 0;
  if (largest < 1e9 && decimals <= 9) {
    svg.fixed(value, decimals);
    return;
  }
  std::int32_t digits = static_cast<std::int32_t>(std::floor(std::log10(largest))) - axis.exponent;
  digits = digits < 0 ? 0 : (digits > 16 ? 16 : digits);
  char buffer[64];
  const std::to_chars_result end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits);
  svg.raw(std::string_view(buffer, static_cast<std::size_t>(end.ptr - buffer)));
}

// Calls emit(value, position) for each tick of the axis, position in 0 .. 1.
template <class Emit>
void forEachTick(const Axis& axis, Emit emit) {
  const double first = std::ceil(axis.low / axis.step);
  for (std::int32_t k = 0; k < kMaxTicks; ++k) {
    const double value = (first + k) * axis.step;
    if (value > axis.high) {
      break;
    }
    emit(value, axis.fraction(value));
  }
}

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
  svg.raw(attributes);
  svg.raw(">");
  svg.escaped(text.empty() ? fileName : text);
  svg.raw("</text>\n");
}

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
    writeTickLabel(svg, xAxis, value);
    svg.raw("</text>\n");
  });
  forEachTick(yAxis, [&](double value, double position) {
    svg.raw("<text class=\"ytick\" x=\"");
    svg.integer(kPlotLeft - 8);
    svg.raw("\" y=\"");
    svg.fixed(yPixel(position), 1);
    svg.raw("\" dy=\"0.35em\" text-anchor=\"end\">");
    writeTickLabel(svg, yAxis, value);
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
    if (i > 0 && i % 8 == 0) {
      svg.raw("\n");
    }
    svg.raw(points[i].startsSegment ? "M" : "L");
    svg.fixed(xPixel(xAxis.fraction(static_cast<double>(points[i].index))), 1);
    svg.raw(" ");
    svg.fixed(yPixel(yAxis.fraction(points[i].value)), 1);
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
  EnvelopePoint* points = nullptr;
  if (capacity > 0) {
    points = scopedsp::allocateArray<EnvelopePoint>(capacity);
    if (points == nullptr) {
      return SaveStatus::outOfMemory;
    }
  }
  const std::int64_t pointCount = decimateEnvelope(data.values(), data.count(), kPlotWidth, points);

  SvgWriter svg(out);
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

  if (pointCount > 0) {
    double lowest = points[0].value;
    double highest = points[0].value;
    for (std::int64_t i = 1; i < pointCount; ++i) {
      lowest = std::fmin(lowest, points[i].value);
      highest = std::fmax(highest, points[i].value);
    }
    const double lastIndex = data.count() > 1 ? static_cast<double>(data.count() - 1) : 1.0;
    const Axis xAxis = makeAxis(0.0, lastIndex, 1.0);
    const Axis yAxis = makeValueAxis(lowest, highest);
    writeGridAndLabels(svg, xAxis, yAxis);
    writePath(svg, points, pointCount, xAxis, yAxis);
  } else {
    svg.raw("<text class=\"nodata\" x=\"");
    svg.integer(kPlotLeft + kPlotWidth / 2);
    svg.raw("\" y=\"");
    svg.integer(kPlotTop + kPlotHeight / 2);
    svg.raw("\" dy=\"0.35em\" text-anchor=\"middle\" font-size=\"24\" fill=\"#909090\">");
    svg.raw(kNoDataText);
    svg.raw("</text>\n");
  }
  scopedsp::releaseArray(points);

  svg.raw("<rect x=\"");
  svg.integer(kPlotLeft);
  svg.raw("\" y=\"");
  svg.integer(kPlotTop);
  svg.raw("\" width=\"");
  svg.integer(kPlotWidth);
  svg.raw("\" height=\"");
  svg.integer(kPlotHeight);
  svg.raw("\" fill=\"none\" stroke=\"#404040\"/>\n");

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

SaveStatus saveSvgAtomically(const char* svgPath, const GraphData& data, std::string_view fileName,
                             int& errorNumber) {
  errorNumber = 0;
  const std::int64_t nameSize = static_cast<std::int64_t>(std::strlen(svgPath)) + 16;
  char* temporaryPath = scopedsp::allocateArray<char>(nameSize);
  if (temporaryPath == nullptr) {
    return SaveStatus::outOfMemory;
  }

  std::FILE* out = nullptr;
  for (std::int32_t attempt = 0; attempt < kTemporaryNameTries && out == nullptr; ++attempt) {
    std::snprintf(temporaryPath, static_cast<std::size_t>(nameSize), "%s.tmp%d", svgPath,
                  static_cast<int>(attempt));
    errno = 0;
    out = std::fopen(temporaryPath, "wx");
    errorNumber = errno;
    if (out == nullptr && errorNumber != EEXIST) {
      break;
    }
  }
  if (out == nullptr) {
    scopedsp::releaseArray(temporaryPath);
    return SaveStatus::cannotCreate;
  }

  errno = 0;
  SaveStatus status = writeSvg(out, data, fileName);
  if (status == SaveStatus::ok && std::fflush(out) != 0) {
    status = SaveStatus::writeFailed;
  }
  errorNumber = errno;
  if (std::fclose(out) != 0 && status == SaveStatus::ok) {
    status = SaveStatus::writeFailed;
    errorNumber = errno;
  }
  if (status == SaveStatus::ok) {
    errno = 0;
    if (std::rename(temporaryPath, svgPath) != 0) {
      errorNumber = errno;
      status = SaveStatus::renameFailed;
    } else {
      errorNumber = 0;
    }
  }
  if (status != SaveStatus::ok) {
    std::remove(temporaryPath);
  }
  scopedsp::releaseArray(temporaryPath);
  return status;
}

}  // namespace grafor
