// Every measurement the front panel and the Python module report, one row each: its name (the
// JSON and CSV key, the Python function), its unit, the analysis it is taken from, the function
// that takes it from that analysis, and one line saying what it is. The rows are in the order
// the reports list them. A row may stand for a family of names that end in a number: "hN"
// stands for h2, h3, ... and "n_period_error_N" for n_period_error_1, n_period_error_2, ...
//
// The array functions of scopedsp.signaldsp and scopedsp.wavemeasure keep their own names and
// are not rows here.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "dsp/Result.h"
#include "measure/ConverterMetrics.h"
#include "measure/Eye.h"
#include "measure/Jitter.h"
#include "measure/Transitions.h"

namespace scopedsp {

// The analysis a measurement is taken from.
enum class Family {
  record,     // the samples as a whole (PulseAnalysis, no transition needed)
  pulse,      // the transitions and cycles of one record (PulseAnalysis)
  pair,       // a record against the first one (two PulseAnalysis)
  converter,  // one dominant tone (ConverterMetrics)
  jitter,     // the mesial crossings against an ideal clock (JitterAnalysis)
  eye,        // the eye diagram and its mask test (EyeAnalysis)
};

// "record", "pulse", "pair", "converter", "jitter" or "eye".
std::string_view familyName(Family family) noexcept;

// A pulse or record measurement: a PulseAnalysis accessor.
using PulseAccessor = Result<Statistics> (PulseAnalysis::*)() const;
// A measurement between two records: (first, second), the second against the first.
using PairFunction = Result<Statistics> (*)(const PulseAnalysis&, const PulseAnalysis&);
// A converter figure: its number as the analysis gives it (NaN or an infinity when it has
// none; the full-scale ENOB when settings.fullScaleRange > 0), and the reason it has none.
// number is the family's N (the harmonic order of hN), 0 for a plain row.
struct ConverterFigure {
  double (*value)(const ConverterMetrics&, const ConverterTestSettings&, std::size_t number);
  std::string_view (*whyNone)(const ConverterMetrics&, std::size_t number);
};
// A jitter figure with the occurrences it summarises: value is the figure, count, mean, min,
// max and stddev those of the occurrences (one occurrence, the figure itself, for a figure of
// the record as a whole); occurrences and warnings are left empty. number is the N of
// n_period_error_N (0 otherwise); a figure the analysis did not compute fails with the reason.
using JitterFigure = Result<Statistics> (*)(const JitterAnalysis&, std::size_t number);
// An eye figure, as one occurrence (value = mean = min = max, stddev 0).
using EyeFigure = Result<Statistics> (*)(const EyeAnalysis&);

using Compute = std::variant<PulseAccessor, PairFunction, ConverterFigure, JitterFigure, EyeFigure>;

struct MeasurementEntry {
  // "rise_time"; for a family, its prefix followed by "N" ("hN", "n_period_error_N").
  std::string_view name;
  MeasurementUnit unit;
  Family family;
  Compute compute;               // the alternative that belongs to the family
  std::string_view description;  // one sentence: --help, Python docstrings, the docs' table
  // A family of names: the smallest N (h2 ...: 2) and the largest (0: no limit of its own).
  std::size_t firstNumber = 0;
  std::size_t lastNumber = 0;

  bool isPattern() const noexcept { return firstNumber > 0; }
  // The name without its final "N" for a family ("h"), the name itself otherwise.
  std::string_view prefix() const noexcept;
};

// Every row, in report order.
std::span<const MeasurementEntry> measurements() noexcept;

// The row of name: the row of that name, or the family whose prefix it carries followed by a
// whole number within the family's limits, without a sign or leading zero ("h3",
// "n_period_error_10"); null for any other name ("h1", "h03", "frequency2").
const MeasurementEntry* findMeasurement(std::string_view name) noexcept;

// The N of name in entry's family (3 for "h3"), 0 when entry is no family or name is not one of
// its names.
std::size_t patternNumber(const MeasurementEntry& entry, std::string_view name) noexcept;

// The name of N in entry's family ("h3"); entry's name for a plain row. Empty when memory runs
// out.
std::string patternName(const MeasurementEntry& entry, std::size_t number);

// Every name and family, comma and space separated in report order ("maximum, minimum, ...,
// hN, ..."), for help texts and messages. Empty when memory runs out.
std::string measurementNameList();

// The unit in words for a docstring, the record being called `record`: "the unit of x",
// "the unit of x per second", "seconds", "hertz", "percent", "degrees", "decibels",
// "decibels relative to the fundamental", "bits", "a count", "a ratio". Empty when memory runs
// out.
std::string unitWords(MeasurementUnit unit, std::string_view record);

}  // namespace scopedsp
