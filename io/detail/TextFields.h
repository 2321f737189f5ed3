// The small pieces of reading delimited text: trimming and splitting cells, numbers as the
// exports print them, and names with units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "detail/NumberText.h"

namespace scopedsp::io_detail {

// text without leading and trailing spaces and tabs.
std::string_view trimCell(std::string_view text) noexcept;

// The cells of line split at delimiter, each trimmed; trailing empty cells are dropped. At most
// maxCells cells are kept: the text after the last of them is not split (wide gets true then).
std::vector<std::string_view> splitCells(std::string_view line, char delimiter);
std::vector<std::string_view> splitCells(std::string_view line, char delimiter,
                                         std::size_t maxCells, bool& wide);

// True when the whole cell (spaces aside) is one number; value gets it. With decimalComma the
// number's decimal mark is a comma ("1,25", "-3,5E-03"), and a cell with a point is no number
// (a point would be a thousands separator there, never read as a decimal mark); the value is
// the double the same number written with a point gives.
bool cellIsNumber(std::string_view cell, double& value) noexcept;
bool cellIsNumber(std::string_view cell) noexcept;
// May throw std::bad_alloc (a cell longer than numbers are printed is copied).
bool cellIsNumber(std::string_view cell, double& value, bool decimalComma);

// True when cell (blanks around it aside) is the start of a number cut short at its end: empty,
// a sign, "1.", "2.5e", "-3e+", "in" of "inf", or a whole number; false for text no number
// starts with ("2 3", "1e5e", "+-2", "abc").
bool isNumberPrefix(std::string_view cell) noexcept;

// A byte no number holds and no export writes, which a point becomes in a decimal-comma text.
constexpr char kNoNumberByte = '\x01';

// The text with its decimal commas made points and its points made a byte no number holds, so
// that parseNumber reads a decimal-comma number as the point form and refuses a point; the
// same length as text, so a place in one is the place in the other.
void commasToPoints(std::string_view text, std::string& out);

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
