// The small pieces of reading delimited text: trimming and splitting cells, numbers as the
// exports print them, and names with units.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace scopedsp::io_detail {

// text without leading and trailing spaces and tabs.
std::string_view trimCell(std::string_view text) noexcept;

// The cells of line split at delimiter, each trimmed; trailing empty cells are dropped.
std::vector<std::string_view> splitCells(std::string_view line, char delimiter);

namespace number_detail {

// Powers of ten that doubles hold exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

inline bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// The value of eight ASCII digits in a little-endian word, first digit most significant.
inline std::uint64_t eightDigitValue(std::uint64_t word) noexcept {
  constexpr std::uint64_t kMask = 0x000000FF000000FF;
  constexpr std::uint64_t kHundredsAndMillions = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t kOnesAndTenThousands = 1 + (std::uint64_t{10000} << 32);
  word -= 0x3030303030303030;
  word = word * 10 + (word >> 8);
  return (((word & kMask) * kHundredsAndMillions + ((word >> 16) & kMask) * kOnesAndTenThousands) >>
          32) &
         0xFFFFFFFF;
}

constexpr std::array<std::uint64_t, 9> kIntegerPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Appends the digits at p to digits (counting the significant ones, and in exponent the
// fraction digits when fraction is set); gives the first non-digit. Up to eight digits are
// taken at once from a word when eight bytes are left before last.
inline const char* takeDigits(const char* p, const char* last, std::uint64_t& digits,
                              int& significant, int& exponent, bool fraction,
                              bool& anyDigit) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    while (last - p >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      // A byte's high bit is set where it is not a digit; bytes below the first such are digits.
      const std::uint64_t notDigits =
          ((word + 0x4646464646464646) | (word - 0x3030303030303030)) & 0x8080808080808080;
      const int count = notDigits == 0 ? 8 : std::countr_zero(notDigits) / 8;
      if (count == 0) {
        return p;
      }
      anyDigit = true;
      // The digits moved to the top of the word, '0' bytes below them.
      const std::uint64_t aligned =
          count == 8 ? word : (word << (8 * (8 - count))) | (0x3030303030303030 >> (8 * count));
      const std::uint64_t value = eightDigitValue(aligned);
      if (digits == 0) {
        int length = 0;
        while (length < 8 && value >= kIntegerPowersOfTen[static_cast<std::size_t>(length)]) {
          ++length;
        }
        significant = length;
      } else {
        significant += count;
      }
      if (significant > 19) {
        significant = 99;
        return p + count;
      }
      digits = digits * kIntegerPowersOfTen[static_cast<std::size_t>(count)] + value;
      exponent -= fraction ? count : 0;
      p += count;
      if (count < 8) {
        return p;
      }
    }
  }
  for (; p != last && isDigit(*p); ++p) {
    anyDigit = true;
    exponent -= fraction ? 1 : 0;
    if (digits != 0 || *p != '0') {
      if (significant >= 19) {
        significant = 99;
        continue;
      }
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      ++significant;
    }
  }
  return p;
}

// The decimal at [first, last) when it has at most 15 significant digits and a power of ten
// within 10^-22 .. 10^22: then the digits and the power are exact doubles and one division or
// multiplication rounds correctly, giving the bits from_chars gives. nullptr when the text is
// not such a number (from_chars decides then).
inline const char* parseShortDecimal(const char* first, const char* last, double& value) noexcept {
  std::uint64_t digits = 0;
  int significant = 0;
  int exponent = 0;
  bool anyDigit = false;
  const char* p = takeDigits(first, last, digits, significant, exponent, false, anyDigit);
  if (p != last && *p == '.') {
    p = takeDigits(p + 1, last, digits, significant, exponent, true, anyDigit);
  }
  if (!anyDigit || significant > 15) {
    return nullptr;
  }
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negativeExponent = false;
    if (q != last && (*q == '+' || *q == '-')) {
      negativeExponent = *q == '-';
      ++q;
    }
    if (q != last && isDigit(*q)) {
      int stated = 0;
      for (; q != last && isDigit(*q); ++q) {
        if (stated > 1000) {
          return nullptr;
        }
        stated = stated * 10 + (*q - '0');
      }
      exponent += negativeExponent ? -stated : stated;
      p = q;
    }
  }
  if (digits == 0) {
    value = 0.0;
    return p;
  }
  if (digits > kExactMantissa || exponent < -22 || exponent > 22) {
    return nullptr;
  }
  const auto mantissa = static_cast<double>(digits);
  value = exponent < 0 ? mantissa / kExactPowersOfTen[static_cast<std::size_t>(-exponent)]
                       : mantissa * kExactPowersOfTen[static_cast<std::size_t>(exponent)];
  return p;
}

}  // namespace number_detail

// The number at [first, last) by from_chars (no sign): for the decimals parseNumber's short path
// leaves to it, "inf" and "nan". A magnitude beyond the doubles gives the infinity or the zero
// it rounds to. nullptr when there is no number.
const char* parseLongNumber(const char* first, const char* last, double& value) noexcept;

// Parses the number at [first, last): an optional "+" or "-", then a decimal in fixed or
// exponent notation ("E" or "e"), "inf", "infinity" or "nan" in any case, rounded to the nearest
// double (the bits std::from_chars gives). Gives the end of the number, or nullptr when there is
// none. Never reads past last. Inline: it is the inner loop of every text read.
inline const char* parseNumber(const char* first, const char* last, double& value) noexcept {
  // The sign without a branch: signs of samples are as unpredictable as the samples.
  const bool negative = first != last && *first == '-';
  first += (negative || (first != last && *first == '+')) ? 1 : 0;
  // from_chars takes no "+" and a "-" only as the first character: the sign is applied here,
  // so "+-1" and "--1" are not numbers.
  if (first == last || *first == '+' || *first == '-') {
    return nullptr;
  }
  const char* end = number_detail::parseShortDecimal(first, last, value);
  if (end == nullptr) {
    end = parseLongNumber(first, last, value);
    if (end == nullptr) {
      return nullptr;
    }
  }
  value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) ^
                                (static_cast<std::uint64_t>(negative) << 63));
  return end;
}

// True when the whole cell (spaces aside) is one number; value gets it.
bool cellIsNumber(std::string_view cell, double& value) noexcept;
bool cellIsNumber(std::string_view cell) noexcept;

// A header cell split into a name and a trailing unit in parentheses or brackets:
// "CH1(V)" -> {"CH1", "V"}, "Time [s]" -> {"Time", "s"}, "CH 2 (V)" -> {"CH 2", "V"}; a cell
// without one gives {cell, ""}.
struct NameAndUnit {
  std::string_view name;
  std::string_view unit;
};
NameAndUnit splitNameAndUnit(std::string_view cell) noexcept;

// A units-line cell: "(ms)" and "[V]" give their inside, anything else itself.
std::string_view unwrapUnit(std::string_view cell) noexcept;

// True when the cell is a unit as units lines print them: a common word or symbol ("Second",
// "Volt", "Sequence", "V", "mV", "A", "s", "ms", ...) or anything in parentheses or brackets.
bool isUnitCell(std::string_view cell) noexcept;

// The unit as a symbol: "Volt"/"Volts"/"volt" -> "V", "Ampere"/"Amp"/"Amps" -> "A",
// "Second"/"second"/"sec"/"S" -> "s", "Sequence" -> "" (an index has no unit); anything else
// is kept as written.
std::string unitSymbol(std::string_view unit);

// Seconds per unit of a time unit ("s", "ms", "us", "µs", "ns", "ps", "Second", "sec", ...), or 0
// when unit is not a time unit.
double secondsPerUnit(std::string_view unit) noexcept;

// A stated quantity: a number, optionally after a "CHn:" or other "label:" prefix, optionally
// followed by a glued or spaced unit ("363636Hz", "CH1:0.0000020000000", "-1.20mV", "5 us").
// False when the text holds no such number.
bool parseQuantity(std::string_view text, double& value, std::string& unit);

// Lower-case ASCII copy, for comparing keys and names.
std::string lowerAscii(std::string_view text);

}  // namespace scopedsp::io_detail
