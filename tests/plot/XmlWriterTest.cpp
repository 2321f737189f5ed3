/*
 * Sends calls through an XmlWriter into a stream and compares the bytes that arrive. written()
 * gives the calls a fresh writer, checks that it is still ok afterwards and returns what the
 * stream received. The tests cover escaping, number formatting and a stream that refuses writes.
 */
#include "plot/XmlWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ViewerTestSupport.h"

namespace {

// U+FFFD in UTF-8, expected once for each rejected byte rather than once for a whole sequence: the
// two bytes of an overlong NUL give two.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// What the writer puts into a stream for one call of write.
template <class Write>
std::string written(Write write) {
  return viewer_test::writtenToStream([&](std::FILE* out) {
    scopedsp::plot::XmlWriter xml(out);
    write(xml);
    EXPECT_TRUE(xml.ok());
  });
}

std::string times(const char* text, int n) {
  std::string result;
  for (int i = 0; i < n; ++i) {
    result += text;
  }
  return result;
}

TEST(XmlWriter, EscapesMarkupAndReplacesWhatXmlCannotCarry) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;"},
      {"tab\tkept", "tab\tkept"},
      {"bell\x07 and nul" + std::string(1, '\0'),
       "bell" + times(kReplacement, 1) + " and nul" + times(kReplacement, 1)},
      {"\xC2\xB5s \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC2\xB5s \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC0\x80", times(kReplacement, 2)},               // overlong NUL
      {"\xE0\x80\xAF", times(kReplacement, 3)},           // overlong '/'
      {"\xED\xA0\x80", times(kReplacement, 3)},           // UTF-16 surrogate
      {"\xEF\xBF\xBE", times(kReplacement, 3)},           // U+FFFE
      {"\xF4\x90\x80\x80", times(kReplacement, 4)},       // above U+10FFFF
      {"cut \xE2\x82", "cut " + times(kReplacement, 2)},  // truncated sequence
      {"\xFF\xFE", times(kReplacement, 2)},
  };
  for (const Case& c : cases) {
    const std::string out = written([&](scopedsp::plot::XmlWriter& xml) { xml.escaped(c.input); });
    EXPECT_EQ(out, c.expected) << c.input;
    EXPECT_EQ(viewer_test::xmlWellFormednessError("<a>" + out + "</a>"), "") << c.input;
  }
}

TEST(XmlWriter, WritesNumbersAsGiven) {
  // -0.5 rounds to the even 0 and keeps its sign, hence "-0". The integer is -(2^53 + 1), which a
  // double cannot hold, and 2^100 takes 31 digits.
  EXPECT_EQ(written([](scopedsp::plot::XmlWriter& xml) {
              xml.fixed(12.345, 1);
              xml.raw(" ");
              xml.fixed(-0.5, 0);
              xml.raw(" ");
              xml.integer(-9007199254740993);
              xml.raw(" ");
              xml.fixed(std::ldexp(1.0, 100), 0);
            }),
            "12.3 -0 -9007199254740993 1267650600228229401496703205376");
}

TEST(XmlWriter, RemembersAFailedWrite) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // /dev/full refuses writes as if the disk were full. Without a buffer the failure shows in the
  // raw call itself; otherwise the four bytes could wait in the buffer and ok() would still be
  // true.
  std::setvbuf(full, nullptr, _IONBF, 0);
  scopedsp::plot::XmlWriter xml(full);
  xml.raw("<a/>");
  EXPECT_FALSE(xml.ok());
  xml.raw("more");
  EXPECT_FALSE(xml.ok());
  std::fclose(full);
}

}  // namespace
