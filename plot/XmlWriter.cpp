/*
 * Writes XML text to a stream, escaping markup characters and replacing bytes that do not form an
 * accepted UTF-8 character, so that arbitrary labels keep the document well formed. All output
 * passes through raw, which stops writing after the first failure; callers can therefore check ok
 * once at the end.
 */
#include "plot/XmlWriter.h"

#include <charconv>

namespace scopedsp::plot {

namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

const char* entityFor(unsigned char c) {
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

}  // namespace

// Gives the byte length of the character at the start of text, or 0 if it is refused. E2 82 AC,
// for example, builds up 0x2, 0x82, 0x20AC and returns 3. Among control characters below 0x20 only
// the tab passes.
std::size_t xmlCharacterLength(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    return lead >= 0x20 || lead == '\t' ? 1 : 0;
  }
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
  // Two-byte overlong forms need no test here, since leads C0 and C1 were refused above.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool nonCharacter = code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF;
  return overlong || surrogate || nonCharacter ? 0 : length;
}

void XmlWriter::raw(std::string_view text) {
  if (ok_ && !text.empty() && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
    ok_ = false;
  }
}

void XmlWriter::fixed(double value, std::int32_t decimals) {
  // Fixed notation of the largest double takes 309 digits before the point.
  char buffer[400];
  const std::to_chars_result end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  raw(std::string_view(buffer, static_cast<std::size_t>(end.ptr - buffer)));
}

void XmlWriter::integer(std::int64_t value) {
  char buffer[24];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
  raw(std::string_view(buffer, static_cast<std::size_t>(end.ptr - buffer)));
}

void XmlWriter::escaped(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char* const entity = entityFor(static_cast<unsigned char>(text[i]));
    if (entity != nullptr) {
      raw(entity);
      ++i;
      continue;
    }
    const std::size_t length = xmlCharacterLength(text.substr(i));
    // Only one byte is skipped, so a valid character right after a broken sequence is kept.
    if (length == 0) {
      raw(kReplacementCharacter);
      ++i;
    } else {
      raw(text.substr(i, length));
      i += length;
    }
  }
}

}  // namespace scopedsp::plot
