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

// The cells of line split at delimiter, each trimmed; trailing empty cells are dropped.
std::vector<std::string_view> splitCells(std::string_view line, char delimiter);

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
