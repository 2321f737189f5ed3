/*
 * Finds the text elements of an SVG string with regular expressions, estimates a box for each and
 * reports boxes that overlap or leave the viewBox. textBoxFaults takes its boxes from textBoxes,
 * which reads position, size, anchor and rotation out of each start tag; textsOfClass searches on
 * its own and returns contents alone. The functions share no state, and they rely on the form in
 * which the picture is written, not on general XML parsing.
 */
#include "SvgTextBoxes.h"

#include <cstdlib>
#include <regex>

#include "ViewerTestSupport.h"

namespace plot_test {

namespace {

// The value must be plain digits up to the closing quote, so 12px or 1e3 gives the fallback. The
// word boundary keeps x from matching inside cx.
double attribute(const std::string& attributes, const std::string& name, double otherwise) {
  const std::regex pattern("\\b" + name + "=\"([-0-9.]+)\"");
  std::smatch match;
  if (!std::regex_search(attributes, match, pattern)) {
    return otherwise;
  }
  return std::strtod(match[1].str().c_str(), nullptr);
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): the bytes C2 B5 73, a micro
// sign and an s, count as two.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return count;
}

std::string describe(const TextBox& box) {
  return "'" + box.text + "' [" + std::to_string(box.left) + ", " + std::to_string(box.top) +
         " .. " + std::to_string(box.right) + ", " + std::to_string(box.bottom) + "]";
}

}  // namespace

std::vector<TextBox> textBoxes(const std::string& svg) {
  std::vector<TextBox> boxes;
  const std::regex element("<text([^>]*)>([^<]*)</text>");
  for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
    const std::string attributes = (*it)[1].str();
    TextBox box;
    box.text = viewer_test::unescapeXml((*it)[2].str());
    const double x = attribute(attributes, "x", 0.0);
    const double y = attribute(attributes, "y", 0.0);
    const double size = attribute(attributes, "font-size", 12.0);
    const double width = 0.6 * size * static_cast<double>(characters(box.text));
    double start = 0.0;  // the box's extent along the text from the anchor
    // Five characters at size 10 are 30 wide, so start is -15 for a middle anchor, -30 for an end
    // anchor and otherwise 0.
    if (attributes.find("text-anchor=\"middle\"") != std::string::npos) {
      start = -width / 2;
    } else if (attributes.find("text-anchor=\"end\"") != std::string::npos) {
      start = -width;
    }
    if (attributes.find("rotate(-90") != std::string::npos) {
      // Turned a quarter anticlockwise about (x, y): along the text is up the page.
      box.left = x - 0.8 * size;
      box.right = x + 0.2 * size;
      // With y = 100, width 30 and start -15 the box runs from 85 to 115.
      box.top = y - (start + width);
      box.bottom = y - start;
    } else {
      box.left = x + start;
      box.right = x + start + width;
      box.top = y - 0.8 * size;
      box.bottom = y + 0.2 * size;
    }
    boxes.push_back(box);
  }
  return boxes;
}

std::vector<std::string> textsOfClass(const std::string& svg, const std::string& cls) {
  std::vector<std::string> texts;
  // Matches only where class is the first attribute and cls is its whole value.
  const std::regex element("<text class=\"" + cls + "\"[^>]*>([^<]*)</text>");
  for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
    texts.push_back(viewer_test::unescapeXml((*it)[1].str()));
  }
  return texts;
}

std::vector<std::string> textBoxFaults(const std::string& svg) {
  std::vector<std::string> faults;
  const std::regex viewBox("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"");
  std::smatch match;
  if (!std::regex_search(svg, match, viewBox)) {
    // Reported as a fault, so that a string without a readable viewBox cannot pass for a faultless
    // picture.
    return {"no viewBox"};
  }
  const double width = std::strtod(match[1].str().c_str(), nullptr);
  const double height = std::strtod(match[2].str().c_str(), nullptr);
  const std::vector<TextBox> boxes = textBoxes(svg);
  constexpr double kSlack = 0.01;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const TextBox& a = boxes[i];
    if (a.left < -kSlack || a.top < -kSlack || a.right > width + kSlack ||
        a.bottom > height + kSlack) {
      faults.push_back("outside the picture: " + describe(a));
    }
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const TextBox& b = boxes[j];
      // Boxes must overlap on both axes by more than the slack; boxes that merely touch do not
      // count.
      if (a.left < b.right - kSlack && b.left < a.right - kSlack && a.top < b.bottom - kSlack &&
          b.top < a.bottom - kSlack) {
        faults.push_back("overlap: " + describe(a) + " and " + describe(b));
      }
    }
  }
  return faults;
}

}  // namespace plot_test
