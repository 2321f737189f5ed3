// The bytes of a base64 text, as the browser's decoder gives them: the tests' own decoder of
// the report's data blocks, written apart from the encoder it checks.
#pragma once

#include <string>
#include <vector>

namespace report_test {

inline std::vector<unsigned char> decodedBase64(const std::string& text) {
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') {
      break;
    }
    bits = (bits << 6) | static_cast<unsigned>(digits.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace report_test
