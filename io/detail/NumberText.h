// Numbers as the exports print them, converted to the nearest double: a short exact path for
// the decimals of everyday exports, from_chars for everything else.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace scopedsp::io_detail {

// Where a text a number is read from ends: at its last byte (bounded), or at a byte no number
// holds (terminated: not a digit, sign, point or exponent letter), which the caller knows the
// text reaches, as a row's line end, so the scans need no bound. Both read the same number.
enum class TextEnd : std::uint8_t { bounded, terminated };

namespace number_detail {

// Powers of ten that doubles hold exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Integers up to this are exact doubles.
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
// Digit counts up to this always fit a uint64 (10^19 < 2^64).
constexpr int kWholeDigits = 19;
// A stated exponent beyond this is left to from_chars (the value is zero, huge, or the digits
// are many; either way not the short path's).
constexpr int kLargestStatedExponent = 1000;

constexpr std::array<std::uint64_t, 16> kIntegerPowersOfTen = {1,
                                                               10,
                                                               100,
                                                               1000,
                                                               10000,
                                                               100000,
                                                               1000000,
                                                               10000000,
                                                               100000000,
                                                               1000000000,
                                                               10000000000,
                                                               100000000000,
                                                               1000000000000,
                                                               10000000000000,
                                                               100000000000000,
                                                               1000000000000000};

inline bool isDigit(char c) noexcept {
  return static_cast<unsigned char>(c - '0') <= 9;
}

// True while p is before the end of the text: always for a terminated text, which reaches a byte
// no number holds before it ends, so every scan stops at that byte without a bound.
template <TextEnd kEnd>
constexpr bool before(const char* p, const char* last) noexcept {
  return kEnd == TextEnd::terminated || p != last;
}

// Appends the digits from p on to digits; gives the first non-digit.
template <TextEnd kEnd>
inline const char* takeDigits(const char* p, const char* last, std::uint64_t& digits) noexcept {
  // A local sum and one unsigned test per byte keep the loop in registers.
  std::uint64_t sum = digits;
  if constexpr (kEnd == TextEnd::terminated) {
    // Two digits a turn: the byte after a digit is still in the text.
    while (true) {
      const unsigned high = static_cast<unsigned char>(p[0]) - unsigned{'0'};
      if (high > 9) {
        break;
      }
      const unsigned low = static_cast<unsigned char>(p[1]) - unsigned{'0'};
      if (low > 9) {
        digits = sum * 10 + high;
        return p + 1;
      }
      sum = sum * 100 + (high * 10 + low);
      p += 2;
    }
    digits = sum;
    return p;
  }
  for (; before<kEnd>(p, last); ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) {
      break;
    }
    sum = sum * 10 + digit;
  }
  digits = sum;
  return p;
}

// The decimal at [first, last) (no sign) when its digits, leading zeros included, are at most
// 19 and form an integer of at most 2^53, and its power of ten can be brought within
// 10^-22 .. 10^22 exactly: then the integer and the power are exact doubles and the one
// division or multiplication that joins them rounds once, to the nearest double (the bits
// from_chars gives). nullptr when the text is not such a decimal: from_chars decides then.
template <TextEnd kEnd>
inline const char* parseShortDecimal(const char* first, const char* last, double& value) noexcept {
  std::uint64_t digits = 0;
  const char* p = takeDigits<kEnd>(first, last, digits);
  int digitCount = static_cast<int>(p - first);
  int exponent = 0;
  if (before<kEnd>(p, last) && *p == '.') {
    const char* const fraction = p + 1;
    p = takeDigits<kEnd>(fraction, last, digits);
    exponent = -static_cast<int>(p - fraction);
    digitCount -= exponent;
  }
  // 1 to 19 digits, in one unsigned test.
  if (static_cast<unsigned>(digitCount - 1) >= unsigned{kWholeDigits}) {
    return nullptr;
  }
  if (before<kEnd>(p, last) && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    const bool negativeExponent = before<kEnd>(q, last) && *q == '-';
    q += (before<kEnd>(q, last) && (*q == '+' || *q == '-')) ? 1 : 0;
    constexpr bool kTerminated = kEnd == TextEnd::terminated;
    // An "e" without digits after it is not part of the number.
    if ((kTerminated || last - q >= 2) && isDigit(q[0]) && isDigit(q[1]) &&
        ((!kTerminated && last - q == 2) || !isDigit(q[2]))) {
      // Two digits, as exports print exponents.
      const int stated = (q[0] - '0') * 10 + (q[1] - '0');
      exponent += negativeExponent ? -stated : stated;
      p = q + 2;
    } else if (before<kEnd>(q, last) && isDigit(*q)) {
      int stated = 0;
      for (; before<kEnd>(q, last) && isDigit(*q); ++q) {
        if (stated > kLargestStatedExponent) {
          return nullptr;
        }
        stated = stated * 10 + (*q - '0');
      }
      exponent += negativeExponent ? -stated : stated;
      p = q;
    }
  }
  if (digits > kExactMantissa) {
    return nullptr;
  }
  const auto mantissa = static_cast<double>(digits);
  // The common case in one test: a power of ten from 10^-22 to 10^22 (zero gives zero then).
  if (static_cast<unsigned>(exponent + 22) <= 44U) {
    value = exponent < 0 ? mantissa / kExactPowersOfTen[static_cast<std::size_t>(-exponent)]
                         : mantissa * kExactPowersOfTen[static_cast<std::size_t>(exponent)];
    return p;
  }
  if (digits == 0) {
    value = 0.0;
    return p;
  }
  if (exponent > 22) {
    // 12e25 is 12000 * 10^22: exact while the integer stays within 2^53.
    const int spare = exponent - 22;
    if (spare >= static_cast<int>(kIntegerPowersOfTen.size()) ||
        digits > kExactMantissa / kIntegerPowersOfTen[static_cast<std::size_t>(spare)]) {
      return nullptr;
    }
    digits *= kIntegerPowersOfTen[static_cast<std::size_t>(spare)];
    exponent = 22;
  }
  if (exponent < -22) {
    return nullptr;
  }
  value = static_cast<double>(digits) * kExactPowersOfTen[22];
  return p;
}

}  // namespace number_detail

// The number at [first, last) by from_chars (no sign): for the decimals parseNumber's short path
// leaves to it, "inf" and "nan". A magnitude beyond the doubles gives the infinity or the zero
// it rounds to. nullptr when there is no number.
const char* parseLongNumber(const char* first, const char* last, double& value) noexcept;

// The number at [first, last), an optional "+" or "-" and then a decimal the short exact path
// takes (see parseShortDecimal), rounded to the nearest double; nullptr for any other text,
// which parseNumber then hands to from_chars. With TextEnd::terminated, last is not looked at.
template <TextEnd kEnd>
inline const char* parseShortNumber(const char* first, const char* last, double& value) noexcept {
  // The sign without a branch: signs of samples are as unpredictable as the samples.
  const bool negative = number_detail::before<kEnd>(first, last) && *first == '-';
  first += (negative || (number_detail::before<kEnd>(first, last) && *first == '+')) ? 1 : 0;
  // After a second sign no digit comes first: the short path refuses "+-1" and "--1".
  const char* const end = number_detail::parseShortDecimal<kEnd>(first, last, value);
  value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) ^
                                (static_cast<std::uint64_t>(negative) << 63));
  return end;
}

// Parses the number at [first, last): an optional "+" or "-", then a decimal in fixed or
// exponent notation ("E" or "e"), "inf", "infinity" or "nan" in any case, rounded to the nearest
// double (the bits std::from_chars and strtod give). Gives the end of the number, or nullptr
// when there is none. Never reads past last. Inline: it is the inner loop of every text read.
inline const char* parseNumber(const char* first, const char* last, double& value) noexcept {
  const char* end = parseShortNumber<TextEnd::bounded>(first, last, value);
  if (end != nullptr) {
    return end;
  }
  const bool negative = first != last && *first == '-';
  first += (negative || (first != last && *first == '+')) ? 1 : 0;
  // from_chars takes no "+" and a "-" only as the first character: the sign is applied here,
  // so "+-1" and "--1" are not numbers.
  if (first == last || *first == '+' || *first == '-') {
    return nullptr;
  }
  end = parseLongNumber(first, last, value);
  if (end == nullptr) {
    return nullptr;
  }
  value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) ^
                                (static_cast<std::uint64_t>(negative) << 63));
  return end;
}

}  // namespace scopedsp::io_detail
