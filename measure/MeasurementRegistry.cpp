// The measurement registry: its rows (detail/MeasurementRows.h), the lookup by name (families
// of names included), the list of names and the unit in words.
#include "measure/MeasurementRegistry.h"

#include <charconv>
#include <exception>
#include <string>

#include "detail/MeasurementRows.h"

namespace scopedsp {

std::string_view familyName(Family family) noexcept {
  switch (family) {
    case Family::record:
      return "record";
    case Family::pulse:
      return "pulse";
    case Family::pair:
      return "pair";
    case Family::converter:
      return "converter";
    case Family::jitter:
      return "jitter";
    case Family::eye:
      return "eye";
  }
  // Reached only by a value that is not one of the enumerators above.
  return "";
}

// A pattern name ends in one placeholder character, which is dropped here: a four-character
// pattern has a three-character prefix.
std::string_view MeasurementEntry::prefix() const noexcept {
  return isPattern() ? name.substr(0, name.size() - 1) : name;
}

std::span<const MeasurementEntry> measurements() noexcept {
  return detail::kMeasurementRows;
}

// Returns 0 for no match, so a family cannot use 0 as a member number. With the prefix "p" and a
// range that holds 12, "p12" gives 12, while "p", "p012", "p12x" and "q12" give 0.
std::size_t patternNumber(const MeasurementEntry& entry, std::string_view name) noexcept {
  const std::string_view prefix = entry.prefix();
  // The name must be longer than the prefix, which also guarantees that digits.front() below has a
  // character to read.
  if (!entry.isPattern() || name.size() <= prefix.size() ||
      name.substr(0, prefix.size()) != prefix) {
    return 0;
  }
  const std::string_view digits = name.substr(prefix.size());
  // Refusing a leading zero leaves each number a single spelling.
  if (digits.front() == '0') {
    return 0;
  }
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars accepts no sign or space for an unsigned type and reports overflow as an error; the
  // end check refuses trailing characters.
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return 0;
  }
  // A lastNumber of 0 means that the family has no upper limit.
  const bool inRange =
      number >= entry.firstNumber && (entry.lastNumber == 0 || number <= entry.lastNumber);
  return inRange ? number : 0;
}

const MeasurementEntry* findMeasurement(std::string_view name) noexcept {
  for (const MeasurementEntry& entry : detail::kMeasurementRows) {
    // A plain row needs the exact name and a pattern row a valid number; the first row that
    // matches wins, so table order matters if two rows could match.
    if (entry.isPattern() ? patternNumber(entry, name) != 0 : entry.name == name) {
      return &entry;
    }
  }
  return nullptr;
}

// The reverse of patternNumber, except that number is not checked against the range of the family.
// A plain row ignores it.
std::string patternName(const MeasurementEntry& entry, std::size_t number) {
  try {
    if (!entry.isPattern()) {
      return std::string(entry.name);
    }
    return std::string(entry.prefix()) + std::to_string(number);
  } catch (const std::exception&) {
    return {};
  }
}

std::string measurementNameList() {
  try {
    std::string names;
    for (const MeasurementEntry& entry : detail::kMeasurementRows) {
      // An empty list marks the first name, which gets no separator. A family appears once, under
      // its pattern name.
      names.append(names.empty() ? "" : ", ").append(entry.name);
    }
    return names;
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

// Building the strings can throw, so unitWords calls this inside its try block and turns an
// exception into an empty string.
std::string words(MeasurementUnit unit, std::string_view record) {
  switch (unit) {
    case MeasurementUnit::signal:
      return "the unit of " + std::string(record);
    case MeasurementUnit::signalPerSecond:
      return "the unit of " + std::string(record) + " per second";
    case MeasurementUnit::seconds:
      return "seconds";
    case MeasurementUnit::hertz:
      return "hertz";
    case MeasurementUnit::percent:
      return "percent";
    case MeasurementUnit::degrees:
      return "degrees";
    case MeasurementUnit::decibel:
      return "decibels";
    case MeasurementUnit::decibelCarrier:
      return "decibels relative to the fundamental";
    case MeasurementUnit::bits:
      return "bits";
    case MeasurementUnit::count:
      return "a count";
    case MeasurementUnit::ratio:
      return "a ratio";
  }
  return "";
}

}  // namespace

std::string unitWords(MeasurementUnit unit, std::string_view record) {
  try {
    return words(unit, record);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace scopedsp
