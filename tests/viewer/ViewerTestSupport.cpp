/*
 * Supplies the viewer tests with stream capture, sorted directory listings, a check for
 * well-formed XML and the reversal of XML escaping. The checker first validates the bytes of the
 * whole document, then walks it once with a single position, where element() and content() call
 * each other for nested tags. The first error is kept and makes the loops stop, so its message
 * names the earliest place found; an empty message means success. Names are views into the
 * document, which must therefore outlive the check.
 */
#include "ViewerTestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace viewer_test {

// Hands the callback an open stream and returns what it wrote. The callback must leave the stream
// open, as it is rewound, read and closed here.
std::string writtenToStream(const std::function<void(std::FILE*)>& write) {
  std::FILE* out = std::tmpfile();
  if (out == nullptr) {
    // Throws because there is no result to return; a calling test ends with this message.
    throw std::runtime_error("no temporary stream");
  }
  write(out);
  std::string text;
  std::rewind(out);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
    text.append(buffer, got);
  }
  std::fclose(out);
  return text;
}

std::vector<std::string> directoryEntries(const std::filesystem::path& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives entries in no fixed order, so sorting is what lets tests compare the
  // list with a literal one.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// A recursive-descent reader of the XML subset a picture can contain; it reports the first
// place where the document is not well-formed.
class XmlChecker {
public:
  explicit XmlChecker(std::string_view document) : text_(document) {}

  std::string check() {
    // Runs over the whole document before any parsing, so the later steps can go byte by byte
    // without looking at UTF-8 again.
    checkCharacters();
    if (!error_.empty()) {
      return error_;
    }
    if (startsWith("<?xml")) {
      skipProcessingInstruction();
    }
    // Comments, processing instructions and blanks may stand before and after the root element,
    // but plain text may not.
    skipMisc();
    if (error_.empty()) {
      if (!startsWith("<") || startsWith("</")) {
        fail("expected the root element");
      } else {
        element();
      }
    }
    skipMisc();
    if (error_.empty() && position_ != text_.size()) {
      fail("content after the root element");
    }
    return error_;
  }

private:
  // substr shortens a comparison near the end, but it throws if position_ is past the end. A
  // failed end tag can leave it there, so callers test error_ before they go on.
  bool startsWith(std::string_view s) const { return text_.substr(position_, s.size()) == s; }

  void fail(const std::string& what) {
    // Later errors are often consequences of the first, so they are dropped.
    if (error_.empty()) {
      error_ = what + " at byte " + std::to_string(position_);
    }
  }

  // Valid UTF-8 and only characters XML allows.
  void checkCharacters() {
    for (std::size_t i = 0; i < text_.size();) {
      const auto c = static_cast<unsigned char>(text_[i]);
      std::size_t length = 1;
      std::uint32_t code = c;
      if (c >= 0x80) {
        // The lead byte gives the sequence length. Continuation bytes and C0 or C1, which could
        // start nothing but overlong forms, get length 0; bytes above F4 would exceed U+10FFFF.
        length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > text_.size()) {
          position_ = i;
          fail("malformed UTF-8");
          return;
        }
        // The mask strips the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For
        // C3 A9 this leaves 3, and adding the low six bits 0x29 gives 0xE9.
        code = c & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
          const auto next = static_cast<unsigned char>(text_[i + k]);
          if ((next & 0xC0u) != 0x80u) {
            position_ = i;
            fail("malformed UTF-8");
            return;
          }
          code = (code << 6) | (next & 0x3Fu);
        }
      }
      // Leaves out most control characters, the surrogates D800 to DFFF, and FFFE and FFFF.
      const bool legal = code == 0x9 || code == 0xA || code == 0xD ||
                         (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                         (code >= 0x10000 && code <= 0x10FFFF);
      if (!legal) {
        position_ = i;
        fail("character not allowed in XML");
        return;
      }
      i += length;
    }
  }

  static bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  static bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  void skipSpaces() {
    while (position_ < text_.size() && isSpace(text_[position_])) {
      ++position_;
    }
  }

  // Returns a view of the name and moves past it. On failure it records the error, returns an
  // empty view and stays where it was.
  std::string_view name() {
    const std::size_t start = position_;
    if (position_ >= text_.size() || !isNameStart(text_[position_])) {
      fail("expected a name");
      return {};
    }
    while (position_ < text_.size() && isNameChar(text_[position_])) {
      ++position_;
    }
    return text_.substr(start, position_ - start);
  }

  void skipPast(std::string_view terminator, const char* what) {
    const std::size_t end = text_.find(terminator, position_);
    if (end == std::string_view::npos) {
      fail(std::string("unterminated ") + what);
      // Moving to the end leaves nothing to parse after a missing terminator.
      position_ = text_.size();
      return;
    }
    position_ = end + terminator.size();
  }

  void skipProcessingInstruction() { skipPast("?>", "processing instruction"); }

  void skipComment() {
    const std::size_t start = position_ + 4;
    skipPast("-->", "comment");
    if (error_.empty() &&
        text_.substr(start, position_ - 3 - start).find("--") != std::string_view::npos) {
      fail("'--' inside a comment");
    }
  }

  void skipMisc() {
    while (error_.empty()) {
      skipSpaces();
      if (startsWith("<!--")) {
        skipComment();
      } else if (startsWith("<?")) {
        skipProcessingInstruction();
      } else {
        return;
      }
    }
  }

  // An entity or character reference; position_ is at '&'.
  void reference() {
    const std::size_t end = text_.find(';', position_);
    if (end == std::string_view::npos) {
      fail("'&' without ';'");
      return;
    }
    const std::string_view body = text_.substr(position_ + 1, end - position_ - 1);
    // XML predefines just these five names. Others, such as nbsp, would need a declaration, which
    // this reader does not support.
    bool known = body == "lt" || body == "gt" || body == "amp" || body == "quot" || body == "apos";
    if (!known && body.size() > 1 && body[0] == '#') {
      const bool hex = body[1] == 'x';
      // For &#x26; the digits are 26 and may be hexadecimal; for &#38; they are 38 and must be
      // decimal. The test for a size above 1 is what allows body[1] to be read.
      const std::string_view digits = body.substr(hex ? 2 : 1);
      known = !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
        return (c >= '0' && c <= '9') ||
               (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
      });
    }
    if (!known) {
      fail("unknown reference '&" + std::string(body) + ";'");
      return;
    }
    position_ = end + 1;
  }

  // Reads a start tag and, unless it closes itself, hands its name to content(), which calls back
  // here for child elements. Recursion is thus as deep as the nesting of the document.
  void element() {
    ++position_;  // '<'
    const std::string_view tag = name();
    std::vector<std::string_view> attributes;
    while (error_.empty()) {
      const std::size_t before = position_;
      skipSpaces();
      if (startsWith("/>")) {
        position_ += 2;
        return;
      }
      if (startsWith(">")) {
        ++position_;
        break;
      }
      // Nothing was skipped and the tag does not end here, so two parts touch, as in x="1"y="2".
      if (position_ == before) {
        fail("expected a space before an attribute");
        return;
      }
      const std::string_view attribute = name();
      if (std::find(attributes.begin(), attributes.end(), attribute) != attributes.end()) {
        fail("repeated attribute");
      }
      attributes.push_back(attribute);
      skipSpaces();
      if (!startsWith("=")) {
        fail("expected '=' after an attribute name");
        return;
      }
      ++position_;
      skipSpaces();
      if (position_ >= text_.size() || (text_[position_] != '"' && text_[position_] != '\'')) {
        fail("expected a quoted attribute value");
        return;
      }
      const char quote = text_[position_++];
      // The value runs to the same kind of quote that opened it, so the other kind may occur
      // inside.
      while (error_.empty() && position_ < text_.size() && text_[position_] != quote) {
        if (text_[position_] == '<') {
          fail("'<' in an attribute value");
        } else if (text_[position_] == '&') {
          reference();
        } else {
          ++position_;
        }
      }
      if (position_ >= text_.size()) {
        fail("unterminated attribute value");
        return;
      }
      ++position_;
    }
    // After an error in the last attribute value this call does nothing, because the loop in
    // content() tests error_ first.
    content(tag);
  }

  // Everything up to and including the end tag of tag.
  void content(std::string_view tag) {
    while (error_.empty()) {
      if (position_ >= text_.size()) {
        fail("missing end tag of <" + std::string(tag) + ">");
        return;
      }
      if (startsWith("</")) {
        position_ += 2;
        // When name() itself failed, its message is already stored and a mismatch would say
        // nothing new.
        if (name() != tag && error_.empty()) {
          fail("end tag does not match <" + std::string(tag) + ">");
        }
        skipSpaces();
        if (!startsWith(">")) {
          fail("expected '>'");
        }
        ++position_;
        return;
      }
      if (startsWith("<!--")) {
        skipComment();
      } else if (startsWith("<![CDATA[")) {
        // Text up to the closing mark is not looked at, so '<' and '&' may stand there unescaped.
        skipPast("]]>", "CDATA section");
      } else if (startsWith("<?")) {
        skipProcessingInstruction();
      } else if (startsWith("<")) {
        element();
      } else if (startsWith("&")) {
        reference();
      } else if (startsWith("]]>")) {
        fail("']]>' in text");
      } else {
        ++position_;
      }
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::string error_;
};

}  // namespace

std::string xmlWellFormednessError(std::string_view document) {
  return XmlChecker(document).check();
}

std::string unescapeXml(std::string_view text) {
  // The text is read once from left to right and replaced text is not read again, so &amp;lt;
  // becomes &lt; and not '<'. Numeric references are not in the table and stay as they are.
  static constexpr std::string_view kEntities[][2] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& entity : kEntities) {
      if (text.substr(i, entity[0].size()) == entity[0]) {
        out += entity[1];
        i += entity[0].size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace viewer_test
