// The boxes of the texts of an SVG picture as a reader estimates them from the document alone:
// 0.6 em per character wide, from 0.8 em above the baseline to 0.2 em below it, placed by the
// text's anchor and turned by a rotate(-90 x y) transform; and the faults of a picture whose
// texts cover one another or leave the picture.
#pragma once

#include <string>
#include <vector>

namespace plot_test {

struct TextBox {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  std::string text;
};

// Every <text> element of svg (written as the plot library writes them: x, y, font-size and
// text-anchor attributes; content without markup).
std::vector<TextBox> textBoxes(const std::string& svg);

// The text of every <text> element of class cls, in document order (entities replaced).
std::vector<std::string> textsOfClass(const std::string& svg, const std::string& cls);

// One line per pair of boxes that intersect (by more than 0.01 px either way) and per box
// outside the picture's viewBox; empty when there is none.
std::vector<std::string> textBoxFaults(const std::string& svg);

}  // namespace plot_test
