#include "detail/TextFields.h"

#include <array>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace scopedsp::io_detail {

namespace {

bool isBlank(char c) noexcept {
  return c == ' ' || c == '\t';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) {
      return false;
    }
  }
  return true;
}

struct UnitWord {
  std::string_view word;
  std::string_view symbol;
};

// Words and symbols of units lines, compared without case, and the symbol each stands for.
constexpr std::array<UnitWord, 26> kUnitWords = {{
    {"second", "s"}, {"seconds", "s"}, {"sec", "s"}, {"s", "s"},       {"ms", "ms"},
    {"us", "us"},    {"µs", "us"},     {"ns", "ns"}, {"ps", "ps"},     {"volt", "V"},
    {"volts", "V"},  {"v", "V"},       {"mv", "mV"}, {"uv", "uV"},     {"kv", "kV"},
    {"ampere", "A"}, {"amperes", "A"}, {"amp", "A"}, {"amps", "A"},    {"a", "A"},
    {"ma", "mA"},    {"watt", "W"},    {"w", "W"},   {"sequence", ""}, {"hz", "Hz"},
    {"db", "dB"},
}};

const UnitWord* findUnitWord(std::string_view unit) noexcept {
  for (const UnitWord& entry : kUnitWords) {
    if (equalsIgnoringCase(unit, entry.word)) {
      return &entry;
    }
  }
  return nullptr;
}

bool isWrapped(std::string_view cell) noexcept {
  return cell.size() >= 2 && ((cell.front() == '(' && cell.back() == ')') ||
                              (cell.front() == '[' && cell.back() == ']'));
}

}  // namespace

std::string_view trimCell(std::string_view text) noexcept {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::vector<std::string_view> splitCells(std::string_view line, char delimiter) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(delimiter, start);
    cells.push_back(
        trimCell(line.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  while (!cells.empty() && cells.back().empty()) {
    cells.pop_back();
  }
  return cells;
}

namespace {

// Powers of ten that doubles hold exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// The decimal at [first, last) when it has at most 15 significant digits and a power of ten
// within 10^-22 .. 10^22: then the digits and the power are exact doubles and one division or
// multiplication rounds correctly, giving the bits from_chars gives. nullptr when the text is
// not such a number (from_chars decides then).
// Eight ASCII digits in the little-endian word: true when all eight are digits.
bool eightDigits(std::uint64_t word) noexcept {
  return (((word + 0x4646464646464646) | (word - 0x3030303030303030)) & 0x8080808080808080) == 0;
}

// The value of eight ASCII digits in a little-endian word, first digit most significant.
std::uint64_t eightDigitValue(std::uint64_t word) noexcept {
  constexpr std::uint64_t kMask = 0x000000FF000000FF;
  constexpr std::uint64_t kHundredsAndMillions = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t kOnesAndTenThousands = 1 + (std::uint64_t{10000} << 32);
  word -= 0x3030303030303030;
  word = word * 10 + (word >> 8);
  return (((word & kMask) * kHundredsAndMillions + ((word >> 16) & kMask) * kOnesAndTenThousands) >>
          32) &
         0xFFFFFFFF;
}

// Appends the digits at p to digits (counting the significant ones, and the fraction digits in
// exponent when fraction is set); gives the first non-digit. Eight at a time where it can.
const char* takeDigits(const char* p, const char* last, std::uint64_t& digits, int& significant,
                       int& exponent, bool fraction, bool& anyDigit) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    // Whole words of digits once a significant digit is there (leading zeros go one by one).
    while (digits != 0 && last - p >= 8 && significant <= 7) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      if (!eightDigits(word)) {
        break;
      }
      digits = digits * 100000000 + eightDigitValue(word);
      significant += 8;
      exponent -= fraction ? 8 : 0;
      anyDigit = true;
      p += 8;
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
const char* parseShortDecimal(const char* first, const char* last, double& value) noexcept {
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

}  // namespace

const char* parseNumber(const char* first, const char* last, double& value) noexcept {
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  // from_chars takes no "+" and a "-" only as the first character: the sign is applied here,
  // so "+-1" and "--1" are not numbers.
  if (first == last || *first == '+' || *first == '-') {
    return nullptr;
  }
  const char* end = parseShortDecimal(first, last, value);
  if (end == nullptr) {
    const std::from_chars_result parsed =
        std::from_chars(first, last, value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
      // A magnitude beyond the doubles is read as the infinity or the zero it rounds to.
      const char* exponent = first;
      while (exponent != parsed.ptr && *exponent != 'e' && *exponent != 'E') {
        ++exponent;
      }
      const bool tiny =
          exponent != parsed.ptr && exponent + 1 != parsed.ptr && exponent[1] == '-';
      value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (parsed.ec != std::errc()) {
      return nullptr;
    }
    end = parsed.ptr;
  }
  if (negative) {
    value = -value;
  }
  return end;
}

bool cellIsNumber(std::string_view cell, double& value) noexcept {
  cell = trimCell(cell);
  if (cell.empty()) {
    return false;
  }
  const char* end = parseNumber(cell.data(), cell.data() + cell.size(), value);
  return end == cell.data() + cell.size();
}

bool cellIsNumber(std::string_view cell) noexcept {
  double ignored = 0.0;
  return cellIsNumber(cell, ignored);
}

NameAndUnit splitNameAndUnit(std::string_view cell) noexcept {
  cell = trimCell(cell);
  if (cell.size() < 3) {
    return {cell, {}};
  }
  const char close = cell.back();
  const char open = close == ')' ? '(' : close == ']' ? '[' : '\0';
  if (open == '\0') {
    return {cell, {}};
  }
  const std::size_t at = cell.rfind(open);
  if (at == std::string_view::npos || at == 0) {
    return {cell, {}};
  }
  return {trimCell(cell.substr(0, at)), trimCell(cell.substr(at + 1, cell.size() - at - 2))};
}

std::string_view unwrapUnit(std::string_view cell) noexcept {
  cell = trimCell(cell);
  return isWrapped(cell) ? trimCell(cell.substr(1, cell.size() - 2)) : cell;
}

bool isUnitCell(std::string_view cell) noexcept {
  cell = trimCell(cell);
  return isWrapped(cell) || findUnitWord(cell) != nullptr;
}

std::string unitSymbol(std::string_view unit) {
  unit = unwrapUnit(unit);
  const UnitWord* entry = findUnitWord(unit);
  return std::string(entry != nullptr ? entry->symbol : unit);
}

double secondsPerUnit(std::string_view unit) noexcept {
  const UnitWord* entry = findUnitWord(unwrapUnit(unit));
  if (entry == nullptr) {
    return 0.0;
  }
  const std::string_view symbol = entry->symbol;
  if (symbol == "s") {
    return 1.0;
  }
  if (symbol == "ms") {
    return 1e-3;
  }
  if (symbol == "us") {
    return 1e-6;
  }
  if (symbol == "ns") {
    return 1e-9;
  }
  if (symbol == "ps") {
    return 1e-12;
  }
  return 0.0;
}

bool parseQuantity(std::string_view text, double& value, std::string& unit) {
  text = trimCell(text);
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    text = trimCell(text.substr(colon + 1));
  }
  const char* end = parseNumber(text.data(), text.data() + text.size(), value);
  if (end == nullptr) {
    return false;
  }
  const std::string_view rest = trimCell(text.substr(static_cast<std::size_t>(end - text.data())));
  for (const char c : rest) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        static_cast<unsigned char>(c) >= 0x80 || c == '/';
    if (!letter) {
      return false;
    }
  }
  unit.assign(rest);
  return true;
}

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

}  // namespace scopedsp::io_detail
