/*
 * Cuts delimited lines into trimmed cells and tells what a cell holds: a number, a unit, a name
 * with its unit, or a quantity such as 5 ms. Cells, names and units are handed back as views into
 * the caller's text, which must outlive them. A cell is a number only when parseNumber ends at its
 * last byte. Unit spellings are looked up in one table, whose symbol secondsPerUnit then turns
 * into seconds.
 */
#include "detail/TextFields.h"

#include <array>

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

// Null means an unknown word, unlike an entry with an empty symbol: sequence is known but has
// none.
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
  bool wide = false;
  return splitCells(line, delimiter, std::string_view::npos, wide);
}

// wide tells that a delimiter followed the last cell allowed: with maxCells 2, "1,2,3" gives 1 and
// 2 and sets wide, while "1,2" leaves it false. A limit of 0 is never met, as the count is
// compared after the first cell is stored.
std::vector<std::string_view> splitCells(std::string_view line, char delimiter,
                                         std::size_t maxCells, bool& wide) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  wide = false;
  while (true) {
    const std::size_t end = line.find(delimiter, start);
    cells.push_back(
        trimCell(line.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) {
      break;
    }
    if (cells.size() == maxCells) {
      wide = true;
      break;
    }
    start = end + 1;
  }
  // Only empty cells at the end go: "1,,3,," gives three cells, so the gap keeps 3 in its column.
  // A blank line gives none.
  while (!cells.empty() && cells.back().empty()) {
    cells.pop_back();
  }
  return cells;
}

bool cellIsNumber(std::string_view cell, double& value) noexcept {
  cell = trimCell(cell);
  // parseNumber gives null when it finds no number, and an empty view may hold a null pointer too;
  // without this test the two could compare as equal.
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

bool cellIsNumber(std::string_view cell, double& value, bool decimalComma) {
  if (!decimalComma) {
    return cellIsNumber(cell, value);
  }
  // Numbers as exports print them are short: those are read from a buffer on the stack.
  constexpr std::size_t kShortNumber = 64;
  cell = trimCell(cell);
  if (cell.empty()) {
    return false;
  }
  char shortText[kShortNumber];
  std::string longText;
  char* text = shortText;
  // A cell of 64 bytes still fits the stack buffer. longText must live until the parse is done,
  // since text points into it.
  if (cell.size() > kShortNumber) {
    longText.resize(cell.size());
    text = longText.data();
  }
  for (std::size_t i = 0; i < cell.size(); ++i) {
    // The comma becomes the decimal point, and a point is replaced so that it cannot pass for a
    // second one, as in 1.234,5.
    text[i] = cell[i] == ',' ? '.' : cell[i] == '.' ? kNoNumberByte : cell[i];
  }
  const char* end = parseNumber(text, text + cell.size(), value);
  return end == text + cell.size();
}

// Tells whether a cell cut off at its end could still have grown into a number, as -, 1., 1e- or
// na could. For 1e- the steps pass the digit, the e and the sign and reach the end, which gives
// true; 1e-x stops one byte short. An empty cell gives true.
bool isNumberPrefix(std::string_view cell) noexcept {
  cell = trimCell(cell);
  std::size_t i = 0;
  i += i < cell.size() && (cell[i] == '+' || cell[i] == '-') ? 1 : 0;
  const std::string rest = lowerAscii(cell.substr(i));
  for (const std::string_view word : {std::string_view("infinity"), std::string_view("nan")}) {
    if (!rest.empty() && rest.size() <= word.size() && word.substr(0, rest.size()) == rest) {
      return true;
    }
  }
  const auto digits = [&] {
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') {
      ++i;
    }
  };
  digits();
  if (i < cell.size() && cell[i] == '.') {
    ++i;
    digits();
  }
  if (i < cell.size() && (cell[i] == 'e' || cell[i] == 'E')) {
    ++i;
    i += i < cell.size() && (cell[i] == '+' || cell[i] == '-') ? 1 : 0;
    digits();
  }
  return i == cell.size();
}

void commasToPoints(std::string_view text, std::string& out) {
  out.assign(text);
  for (char& c : out) {
    c = c == ',' ? '.' : c == '.' ? kNoNumberByte : c;
  }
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
  // The last opening bracket counts: "CH1 (A) (mV)" splits into "CH1 (A)" and "mV". A bracket at
  // the very start leaves no name, so "(V)" comes back whole as the name.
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

// With brackets an unknown word passes too; without them the word must be in the table.
bool isUnitCell(std::string_view cell) noexcept {
  cell = trimCell(cell);
  return isWrapped(cell) || findUnitWord(cell) != nullptr;
}

std::string unitSymbol(std::string_view unit) {
  unit = unwrapUnit(unit);
  const UnitWord* entry = findUnitWord(unit);
  return std::string(entry != nullptr ? entry->symbol : unit);
}

// 0.0 stands for both an unknown word and a known unit that is not one of time, so callers test
// for a scale above zero.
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

// Whatever stands before the first colon is dropped: "Rate: 2 MSa/s" gives 2 and MSa/s. On failure
// unit is left as it was, but value may have changed.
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
    // Bytes from 0x80 up let the UTF-8 µ of µs through. A space or digit inside the rest refuses
    // the text, so "5 V 3" is no quantity.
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
