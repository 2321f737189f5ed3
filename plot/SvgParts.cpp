/*
 * Writes the SVG elements that pictures are built from, and breaks text into lines. The element
 * functions send markup to the XmlWriter in call order and keep no state, so a caller starts with
 * documentStart and writes the closing svg tag itself. Counting and line breaking share one test
 * for where a UTF-8 character begins, so a cut does not split a multi-byte character.
 */
#include "detail/SvgParts.h"

namespace scopedsp::plot::detail {

namespace {

const char* anchorName(Anchor anchor) {
  switch (anchor) {
    case Anchor::start:
      return "start";
    case Anchor::middle:
      return "middle";
    case Anchor::end:
      return "end";
  }
  return "start";
}

// The attributes x1 y1 x2 y2 of a line, each after a space.
void ends(XmlWriter& svg, double x1, double y1, double x2, double y2) {
  svg.raw(" x1=\"");
  svg.fixed(x1, 1);
  svg.raw("\" y1=\"");
  svg.fixed(y1, 1);
  svg.raw("\" x2=\"");
  svg.fixed(x2, 1);
  svg.raw("\" y2=\"");
  svg.fixed(y2, 1);
  svg.raw("\"");
}

// UTF-8 continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 for them alone. The
// bytes C3 A9 give C0 and then 80, which makes one character.
bool startsCharacter(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

// An optional attribute first closes the quote of the one before it, and the last quote is closed
// just before the content; added attributes must keep this pattern. A rotated text turns about its
// own x, y, so its anchor point stays put.
void text(XmlWriter& svg, std::string_view cls, double x, double y, double fontSize, Anchor anchor,
          std::string_view content, std::string_view fill, bool rotated) {
  svg.raw("<text class=\"");
  svg.raw(cls);
  svg.raw("\" x=\"");
  svg.fixed(x, 1);
  svg.raw("\" y=\"");
  svg.fixed(y, 1);
  svg.raw("\" font-size=\"");
  svg.fixed(fontSize, 0);
  svg.raw("\" text-anchor=\"");
  svg.raw(anchorName(anchor));
  if (!fill.empty()) {
    svg.raw("\" fill=\"");
    svg.raw(fill);
  }
  if (rotated) {
    svg.raw("\" transform=\"rotate(-90 ");
    svg.fixed(x, 1);
    svg.raw(" ");
    svg.fixed(y, 1);
    svg.raw(")");
  }
  svg.raw("\">");
  svg.escaped(content);
  svg.raw("</text>\n");
}

void line(XmlWriter& svg, std::string_view cls, double x1, double y1, double x2, double y2,
          std::string_view stroke, std::string_view dash, double width) {
  svg.raw("<line class=\"");
  svg.raw(cls);
  svg.raw("\"");
  ends(svg, x1, y1, x2, y2);
  svg.raw(" stroke=\"");
  svg.raw(stroke);
  if (!dash.empty()) {
    svg.raw("\" stroke-dasharray=\"");
    svg.raw(dash);
  }
  svg.raw("\" stroke-width=\"");
  svg.fixed(width, 1);
  svg.raw("\"/>\n");
}

void gridLine(XmlWriter& svg, double x1, double y1, double x2, double y2) {
  svg.raw("<line");
  ends(svg, x1, y1, x2, y2);
  svg.raw("/>\n");
}

double writeTitles(XmlWriter& svg, double width, const PictureText& text) {
  double y = kTitleBaseline;
  detail::text(svg, "title", width / 2, y, kTitleFont, Anchor::middle, text.title, "#000000");
  if (!text.subtitle.empty()) {
    y += kSubtitleRow;
    detail::text(svg, "subtitle", width / 2, y, kSubtitleFont, Anchor::middle, text.subtitle,
                 "#404040");
  }
  // 22 without a subtitle, 22 + 18 = 40 with one; a layout that reserves room for the titles must
  // use the same sum.
  return y;
}

void writeFigureTable(XmlWriter& svg, std::span<const FigureRow> rows, std::size_t maxRows,
                      double left, double width, double top) {
  const std::size_t count = rows.size() < maxRows ? rows.size() : maxRows;
  for (std::size_t i = 0; i < count; ++i) {
    const double y = top + kTableRow * static_cast<double>(i + 1);
    detail::text(svg, "figure-name", left, y, kTableFontSize, Anchor::start, rows[i].label,
                 "#505050");
    detail::text(svg, "figure-value", left + width, y, kTableFontSize, Anchor::end, rows[i].value,
                 "#202020");
  }
}

void frame(XmlWriter& svg, double x, double y, double width, double height,
           std::string_view stroke) {
  svg.raw("<rect x=\"");
  svg.fixed(x, 1);
  svg.raw("\" y=\"");
  svg.fixed(y, 1);
  svg.raw("\" width=\"");
  svg.fixed(width, 1);
  svg.raw("\" height=\"");
  svg.fixed(height, 1);
  svg.raw("\" fill=\"none\" stroke=\"");
  svg.raw(stroke);
  svg.raw("\"/>\n");
}

void documentStart(XmlWriter& svg, double width, double height, std::string_view title) {
  svg.raw(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
  svg.fixed(width, 0);
  svg.raw("\" height=\"");
  svg.fixed(height, 0);
  svg.raw("\" viewBox=\"0 0 ");
  svg.fixed(width, 0);
  svg.raw(" ");
  svg.fixed(height, 0);
  svg.raw("\" font-family=\"sans-serif\" font-size=\"12\">\n<title>");
  svg.escaped(title);
  // The white rectangle is written first because SVG paints later elements over earlier ones.
  svg.raw("</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    count += startsCharacter(c) ? 1 : 0;
  }
  return count;
}

std::size_t lineBreak(std::string_view text, std::size_t maxChars) {
  // With 0 the result would be 0, and forEachWrappedLine would remove nothing and loop forever.
  if (maxChars < 1) {
    maxChars = 1;
  }
  std::size_t characters = 0;
  std::size_t lastSpace = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!startsCharacter(text[i])) {
      continue;
    }
    // One character too many begins here, so i is a byte offset on a character boundary. With
    // maxChars 5, "ab cdef" breaks at its space, offset 2, and "abcdefg" is cut at 5. A space at
    // offset 0 is not used as a break, which keeps the result above 0.
    if (characters == maxChars) {
      return lastSpace > 0 ? lastSpace : i;
    }
    if (text[i] == ' ') {
      lastSpace = i;
    }
    ++characters;
  }
  return text.size();
}

// Counts with the same loop that callers draw with, so reserved and written lines agree; empty
// text gives 0.
std::size_t wrappedLineCount(std::string_view text, std::size_t maxChars) {
  std::size_t count = 0;
  forEachWrappedLine(text, maxChars, [&](std::size_t, std::string_view) { ++count; });
  return count;
}

}  // namespace scopedsp::plot::detail
