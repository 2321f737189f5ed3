// Writing XML text to a stream: raw markup, numbers in fixed notation, and escaped text that
// keeps the document well-formed whatever bytes it is given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace scopedsp::plot {

// Writes to a file and remembers whether every write succeeded; after the first failed write
// nothing more is written and ok() stays false.
class XmlWriter {
public:
  explicit XmlWriter(std::FILE* out) : out_(out) {}

  bool ok() const { return ok_; }

  // The bytes of text as they are (markup the caller has made well-formed).
  void raw(std::string_view text);
  // A finite number in fixed notation with the given number of decimals (0 .. 340).
  void fixed(double value, std::int32_t decimals);
  void integer(std::int64_t value);
  // Text content or an attribute value: markup characters as entities, and anything XML cannot
  // carry (control characters other than tab, malformed or overlong UTF-8, surrogates,
  // non-characters) as U+FFFD.
  void escaped(std::string_view text);

private:
  std::FILE* out_;
  bool ok_ = true;
};

// Length of the well-formed UTF-8 sequence of an XML character that starts text (1 for an
// ASCII byte of 0x20 or above or a tab), or 0 when text starts with anything else.
std::size_t xmlCharacterLength(std::string_view text);

}  // namespace scopedsp::plot
