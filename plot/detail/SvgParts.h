// Pieces of the SVG pictures shared by the channel and spectrum pictures: text elements written
// in one form (explicit x, y baseline, font size and anchor, so that their boxes can be
// estimated from the document alone), lines, frames and wrapped text.
#pragma once

#include <cstddef>
#include <string_view>

#include "plot/ChannelPlot.h"
#include "plot/XmlWriter.h"

namespace scopedsp::plot::detail {

enum class Anchor { start, middle, end };

// Sizes the pictures share (pixels): the title's font and baseline, the subtitle's font and
// row, and the tables' font and row.
inline constexpr double kTitleFont = 16.0;
inline constexpr double kTitleBaseline = 22.0;
inline constexpr double kSubtitleFont = 13.0;
inline constexpr double kSubtitleRow = 18.0;
inline constexpr double kTableFontSize = 11.0;
inline constexpr double kTableRow = 14.0;

// The part of a text's box above its baseline and below it, in em.
inline constexpr double kAscent = 0.8;
inline constexpr double kDescent = 0.2;

// <text class x y font-size text-anchor [fill] [transform="rotate(-90 x y)"]>content</text>
// with y the baseline; content escaped.
void text(XmlWriter& svg, std::string_view cls, double x, double y, double fontSize, Anchor anchor,
          std::string_view content, std::string_view fill = {}, bool rotated = false);

// <line class x1 y1 x2 y2 stroke [stroke-dasharray] stroke-width/>
void line(XmlWriter& svg, std::string_view cls, double x1, double y1, double x2, double y2,
          std::string_view stroke, std::string_view dash = {}, double width = 1.0);

// <line x1 y1 x2 y2/> inside a group that gives the stroke (the grids).
void gridLine(XmlWriter& svg, double x1, double y1, double x2, double y2);

// The picture's title centred at the top of a picture width wide, and the subtitle under it
// when there is one; returns the baseline of the last.
double writeTitles(XmlWriter& svg, double width, const PictureText& text);

// A table of rows (at most maxRows) beside a panel: names from left, values ending at
// left + width, one row per line from top.
void writeFigureTable(XmlWriter& svg, std::span<const FigureRow> rows, std::size_t maxRows,
                      double left, double width, double top);

// <rect x y width height fill="none" stroke/>
void frame(XmlWriter& svg, double x, double y, double width, double height,
           std::string_view stroke);

// The opening <svg> element of a picture of width x height with a white background and its
// <title>.
void documentStart(XmlWriter& svg, double width, double height, std::string_view title);

// The number of lines text takes when broken at spaces into lines of at most maxChars
// characters (a word longer than that is cut); at least 1 for non-empty text.
std::size_t wrappedLineCount(std::string_view text, std::size_t maxChars);

// Calls emit(index, line) for each of those lines.
template <class Emit>
void forEachWrappedLine(std::string_view text, std::size_t maxChars, Emit emit);

// Characters (UTF-8 code points) of text.
std::size_t characterCount(std::string_view text);

// The longest prefix of text of at most maxChars characters, ending before a space where one
// lies within it (the break is the space), or cut at maxChars.
std::size_t lineBreak(std::string_view text, std::size_t maxChars);

template <class Emit>
void forEachWrappedLine(std::string_view text, std::size_t maxChars, Emit emit) {
  std::size_t index = 0;
  while (!text.empty()) {
    const std::size_t end = lineBreak(text, maxChars);
    emit(index++, text.substr(0, end));
    text.remove_prefix(end);
    while (!text.empty() && text.front() == ' ') {
      text.remove_prefix(1);
    }
  }
}

}  // namespace scopedsp::plot::detail
