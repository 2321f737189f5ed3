// Numbers written as text that reads back to the same double: the one spelling of every writer
// of the project (the capture CSV writer, the front panel's CSV and JSON reports).
#pragma once

#include <charconv>
#include <cstddef>
#include <string>

namespace scopedsp {

// Room for any text appendShortestText gives ("-2.2250738585072014e-308" is 24 bytes).
inline constexpr std::size_t kShortestTextBytes = 32;

// Appends to out the shortest decimal text (in bytes) that reads back (strtod, from_chars, the
// capture reader) to exactly value, in fixed or scientific notation, whichever is shorter
// (fixed on a tie, where an integer keeps all its digits), with at least two exponent digits.
// 0.5 gives "0.5", 1000 "1000", 1e-6 "1e-06", 0.0001 "1e-04", 123456789012 "123456789012",
// 0.1 + 0.2 "0.30000000000000004", -0.0 "-0".
// A value that is not finite gives "inf", "-inf" or "nan" (callers that must not write those
// test for them first).
inline void appendShortestText(std::string& out, double value) {
  char text[kShortestTextBytes];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  out.append(text, written.ptr);
}

// The same text as a string of its own.
inline std::string shortestText(double value) {
  std::string text;
  appendShortestText(text, value);
  return text;
}

}  // namespace scopedsp
