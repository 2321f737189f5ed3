// Data rows: the index as a decimal integer, a tab, the value with six decimals, a line end.
//
// The value goes one of three ways, each giving the text "%f" gives:
// - a whole number below 2^53 in magnitude (every sample of a time record is one) is written
//   as its integer digits and ".000000", the sign kept for -0.0;
// - any other finite value goes to std::to_chars in fixed notation with precision 6, which
//   rounds the exact binary value to six decimals, ties to even, as the C formatter does;
// - infinities and NaNs, whose spelling is the C library's own, go to std::snprintf itself.
#include "demo/RowFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Below this magnitude a double converts to int64 exactly and a whole value prints as such.
constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
constexpr char kSixZeroDecimals[] = ".000000";

char* formatValue(char* out, char* end, double value) {
  if (!std::isfinite(value)) {
    const int length = std::snprintf(out, static_cast<std::size_t>(end - out), "%f", value);
    return length > 0 ? out + length : out;
  }
  if (std::fabs(value) < kExactIntegers && value == std::trunc(value)) {
    if (std::signbit(value)) {
      *out++ = '-';
      value = -value;
    }
    out = std::to_chars(out, end, static_cast<std::int64_t>(value)).ptr;
    std::memcpy(out, kSixZeroDecimals, sizeof kSixZeroDecimals - 1);
    return out + (sizeof kSixZeroDecimals - 1);
  }
  return std::to_chars(out, end, value, std::chars_format::fixed, 6).ptr;
}

}  // namespace

char* formatRow(char* out, std::int32_t index, double value) {
  char* const end = out + kMaxRowLength - 1;  // the line end always fits
  out = std::to_chars(out, end, index).ptr;
  *out++ = '\t';
  out = formatValue(out, end, value);
  *out++ = '\n';
  return out;
}
