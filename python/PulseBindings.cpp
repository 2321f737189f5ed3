// scopedsp.PulseAnalysis, Statistics, StateLevels, Transition and one function per pulse and
// transition measurement (rise_time, frequency, overshoot, ...), each with all its occurrences.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "detail/Bindings.h"
#include "detail/KeptPulseAnalysis.h"
#include "detail/NumpyArgs.h"
#include "detail/Results.h"
#include "measure/MeasurementRegistry.h"
#include "measure/PulseOptionNames.h"
#include "measure/Transitions.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

// A float as Python writes it (the shortest text that reads back to it).
std::string reprOf(double value) {
  // std::to_string would give six decimals, so 1e-9 would read 0.000000; Python's repr gives
  // 1e-09. It makes Python objects, so the GIL must be held.
  return py::repr(py::float_(value)).cast<std::string>();
}

// The accepted names and the list in the error text both come from the library's name tables, so a
// method added there needs no change here.
StateLevelMethod stateLevelMethod(const std::string& name) {
  if (const std::optional<StateLevelMethod> method = stateLevelMethodNamed(name)) {
    return *method;
  }
  throw py::value_error("unknown state_levels '" + name + "'; expected " +
                        quotedNames<StateLevelMethod>(kStateLevelMethods));
}

std::string methodName(StateLevelMethod method) {
  return std::string(stateLevelMethodName(method));
}

Polarity polarity(const std::string& name) {
  if (const std::optional<Polarity> found = polarityNamed(name)) {
    return *found;
  }
  throw py::value_error("unknown polarity '" + name + "'; expected " +
                        quotedNames<Polarity>(kPolarities));
}

using Levels = std::tuple<double, double, double>;
using GateBounds = std::optional<std::pair<double, double>>;

// Only the two names are checked here. The ranges of levels, band and gate are left to
// PulseAnalysis::analyze, whose failure reaches Python through valueOf in analyse. Levels keep
// their order: (10, 50, 90) becomes proximal 10, mesial 50, distal 90.
PulseOptions pulseOptions(const std::string& stateLevels, const Levels& levels, double settlingBand,
                          const GateBounds& gate, const std::string& periodPolarity) {
  PulseOptions options;
  options.stateLevels = stateLevelMethod(stateLevels);
  options.levels = {std::get<0>(levels), std::get<1>(levels), std::get<2>(levels)};
  options.settlingBand = settlingBand;
  // Python's None arrives as an empty optional and leaves options.gate unset, which means no gate,
  // not a gate from 0 to 0.
  if (gate) {
    options.gate = Gate{gate->first, gate->second};
  }
  options.periodPolarity = polarity(periodPolarity);
  return options;
}

}  // namespace

// The analysis becomes the base part and the samples are kept beside it in record, because
// pickling stores the samples and analyses them again. The definition stands between two unnamed
// namespaces since a member of a class declared in a header has to be defined in that class's own
// namespace.
KeptPulseAnalysis::KeptPulseAnalysis(PulseAnalysis analysis, std::vector<double> samples)
    : PulseAnalysis(std::move(analysis)), record(std::move(samples)) {}

namespace {

// The one way from a Python array to an analysis in this file: the PulseAnalysis constructor and
// the generated measurement functions both come through here.
PulseAnalysis analyse(const RealArray& x, double sampleInterval, double startTime,
                      const PulseOptions& options) {
  // The record refers to the memory of x and copies nothing, so x has to stay alive until analyze
  // returns; the caller's reference sees to that.
  const Record record{{x.data, static_cast<std::size_t>(x.size)}, sampleInterval, startTime};
  // Declared outside the block so that it outlives the GIL release; this first value is
  // overwritten by the analysis.
  Result<PulseAnalysis> result = Result<PulseAnalysis>::failure("not analysed");
  {
    // Other Python threads may run during the analysis, which is given only plain memory and C++
    // options. No Python object may be made or touched inside this block.
    py::gil_scoped_release release;
    result = PulseAnalysis::analyze(record, options);
  }
  // The block has ended, so the GIL is held again before a failure is turned into an exception.
  return valueOf(std::move(result));
}

// The keyword arguments every pulse measurement takes, after the record and sample_interval.
#define SCOPEDSP_PULSE_OPTIONS                                                   \
  py::kw_only(), "start_time"_a = 0.0, "state_levels"_a = "histogram_mode",      \
                 "levels"_a = Levels{10.0, 50.0, 90.0}, "settling_band"_a = 2.0, \
                 "gate"_a = py::none(), "period_polarity"_a = "rising"

// The keyword arguments' text of every pulse docstring; the choices come from their tables.
std::string optionsText() {
  // Becomes a list such as 'name' (doc), 'name' (doc): the separator is left out while methods is
  // still empty, that is, before the first entry.
  std::string methods;
  for (const Named<StateLevelMethod>& entry : kStateLevelMethods) {
    methods.append(methods.empty() ? "" : ", ").append("'").append(entry.name).append("' (");
    methods.append(entry.doc).append(")");
  }
  return "sample_interval: seconds between samples; start_time: seconds, the time of x[0].\n"
         "state_levels: " +
         methods +
         ".\n"
         "levels: (proximal, mesial, distal) in percent of the amplitude above the low state,\n"
         "0 <= proximal < mesial < distal <= 100. settling_band: percent of the amplitude around\n"
         "the final state. gate: None or (start, stop) in seconds of record time: only the "
         "samples\n"
         "inside count. period_polarity: " +
         quotedNames<Polarity>(kPolarities) + ", the edges that delimit a cycle.";
}

// With no base object given, pybind11 copies the data into the array, so writing to it in Python
// leaves the Statistics unchanged and the array may outlive it.
py::array_t<double> occurrencesOf(const Statistics& s) {
  return py::array_t<double>(static_cast<py::ssize_t>(s.occurrences.size()), s.occurrences.data());
}

}  // namespace

// The order of the bindings matters: pybind11 needs a base class registered before the class
// derived from it, so PulseAnalysis comes before KeptPulseAnalysis.
void bindPulse(py::module_& m) {
  py::class_<Statistics>(m, "Statistics",
                         "All occurrences of one measurement and their statistics, in the "
                         "measurement's unit.\nfloat(s) is s.value.")
      .def_property_readonly("occurrences", &occurrencesOf,
                             "One value per occurrence in time order, a new array.")
      .def_readonly("count", &Statistics::count, "Number of occurrences (at least 1).")
      .def_readonly("value", &Statistics::value,
                    "The value to read: the mean, but 1 / (mean period) for frequency.")
      .def_readonly("mean", &Statistics::mean)
      .def_readonly("min", &Statistics::min)
      .def_readonly("max", &Statistics::max)
      .def_readonly("stddev", &Statistics::stddev,
                    "Sample standard deviation (divisor count - 1); 0 for one occurrence.")
      .def_readonly("warnings", &Statistics::warnings,
                    "What is doubtful about the figures (the periods disagree); empty when "
                    "nothing is.")
      .def("__float__", [](const Statistics& s) { return s.value; })
      .def("__repr__", [](const Statistics& s) {
        // Shows value and not mean, as value is the figure float() gives.
        std::string text = "Statistics(value=" + reprOf(s.value) +
                           ", count=" + std::to_string(s.count) + ", min=" + reprOf(s.min) +
                           ", max=" + reprOf(s.max) + ", stddev=" + reprOf(s.stddev);
        // Warnings appear only when there are some; the cast to a Python list lets Python do the
        // quoting and escaping.
        if (!s.warnings.empty()) {
          text += ", warnings=" + py::repr(py::cast(s.warnings)).cast<std::string>();
        }
        return text + ")";
      });

  py::class_<StateLevels>(m, "StateLevels", "The two state levels of a record, in its unit.")
      .def_readonly("high", &StateLevels::high)
      .def_readonly("low", &StateLevels::low)
      .def_readonly("amplitude", &StateLevels::amplitude, "high - low; 0 for a constant record.")
      .def_property_readonly(
          "method", [](const StateLevels& s) { return methodName(s.method); },
          "The method that gave the levels ('min_max' after a fall-back).")
      .def_readonly("fell_back_to_min_max", &StateLevels::fellBackToMinMax)
      .def_readonly("note", &StateLevels::note, "Why the levels are what they are, when not plain.")
      .def_readonly("noise", &StateLevels::noise,
                    "The record's rms noise, estimated apart from the levels, in its unit.")
      .def_readonly("flat_states", &StateLevels::flatStates,
                    "Whether the histogram holds two flat states (a sine or a triangle has "
                    "none).")
      .def("__repr__", [](const StateLevels& s) {
        // The method goes through Python's repr so that it stands in quotes, as the state_levels
        // argument would be written.
        return "StateLevels(low=" + reprOf(s.low) + ", high=" + reprOf(s.high) +
               ", noise=" + reprOf(s.noise) +
               ", method=" + py::repr(py::str(methodName(s.method))).cast<std::string>() + ")";
      });

  py::class_<Transition>(m, "Transition",
                         "One transition between the states, crossing instants in seconds.")
      .def_property_readonly(
          "polarity", [](const Transition& t) { return std::string(polarityName(t.polarity)); })
      .def_readonly("start_sample", &Transition::startSample)
      .def_readonly("end_sample", &Transition::endSample)
      .def_readonly("proximal_time", &Transition::proximalTime)
      .def_readonly("mesial_time", &Transition::mesialTime)
      .def_readonly("distal_time", &Transition::distalTime);

  // The analysis itself; the class users see is PulseAnalysis below, which adds its record.
  py::class_<PulseAnalysis>(m, "_PulseAnalysisBase",
                            "The analysis of a PulseAnalysis (its base class).")
      .def_property_readonly("state_levels", [](const PulseAnalysis& a) { return a.stateLevels(); })
      .def_property_readonly(
          "warnings",
          [](const PulseAnalysis& a) {
            // Copied into a vector of strings, which pybind11 turns into a new Python list, so the
            // list does not depend on the analysis staying alive.
            return std::vector<std::string>(a.warnings().begin(), a.warnings().end());
          },
          "What is doubtful about the record as a whole (the levels fell back to the "
          "extremes,\nthe periods disagree); empty when nothing is.")
      .def_property_readonly(
          "no_transition_reason", [](const PulseAnalysis& a) { return a.noTransitionReason(); },
          "Why transitions were not searched for although the record is not constant (its "
          "levels\ndo not stand apart from its noise or its quantisation); empty when they "
          "were.")
      .def("__repr__",
           [](const PulseAnalysis& a) {
             // Defined on the base, but the derived class inherits it, which is why the text says
             // PulseAnalysis and not the name of the base.
             const StateLevels& levels = a.stateLevels();
             std::string text = "PulseAnalysis(low=" + reprOf(levels.low) +
                                ", high=" + reprOf(levels.high) +
                                ", noise=" + reprOf(levels.noise) +
                                ", transitions=" + std::to_string(a.transitions().size());
             if (!a.noTransitionReason().empty()) {
               text += ", no_transition_reason=" +
                       py::repr(py::str(a.noTransitionReason())).cast<std::string>();
             }
             return text + ")";
           })
      .def_property_readonly(
          "reference_levels",
          [](const PulseAnalysis& a) {
            // These are the levels option turned from percent into the record's unit: with states
            // at 0 V and 5 V, the default 10, 50 and 90 percent give (0.5, 2.5, 4.5).
            const ReferenceValues& r = a.referenceValues();
            return py::make_tuple(r.proximal, r.mesial, r.distal);
          },
          "(proximal, mesial, distal) in the unit of the record.")
      .def_property_readonly(
          "transitions",
          [](const PulseAnalysis& a) {
            // The transitions are copied out, so the Python list and its items stay valid after
            // the analysis is gone.
            const auto t = a.transitions();
            return std::vector<Transition>(t.begin(), t.end());
          },
          "Every transition inside the gate, in time order.")
      .def(
          "measure",
          [](const PulseAnalysis& a, const std::string& name) { return valueOf(a.measure(name)); },
          "name"_a,
          "The measurement with this name (see measurement_names()) as Statistics; ValueError\n"
          "with the reason when it has no occurrence or the name is unknown.");

  // Naming PulseAnalysis as the base is what gives this class the properties, measure and __repr__
  // bound above; only the constructor is added here.
  py::class_<KeptPulseAnalysis, PulseAnalysis>(
      m, "PulseAnalysis",
      "The pulse and transition analysis of one record (IEEE 181): state and "
      "reference levels,\ntransitions, and each measurement with all its "
      "occurrences. Read-only once made.")
      .def(py::init([](const RealArray& x, double sampleInterval, double startTime,
                       const std::string& stateLevels, const Levels& levels, double settlingBand,
                       const GateBounds& gate, const std::string& periodPolarity) {
             // The samples are copied into the object, so a later change to the caller's array
             // does not alter what pickling stores. The copy takes x.size values in a row from
             // x.data.
             return KeptPulseAnalysis(
                 analyse(x, sampleInterval, startTime,
                         pulseOptions(stateLevels, levels, settlingBand, gate, periodPolarity)),
                 std::vector<double>(x.data, x.data + x.size));
           }),
           "x"_a, "sample_interval"_a = 1.0, SCOPEDSP_PULSE_OPTIONS,
           (std::string("Analyses the record x. ValueError with the reason for a sample interval "
                        "that is not\npositive and finite, levels or band out of range, an empty "
                        "gate or record, or a\nnon-finite sample.\n\n") +
            optionsText())
               .c_str());

  // Filled in the loop below with one (name, unit, compares two records) tuple per function
  // defined, so the list and the module's functions agree.
  py::list names;
  for (const MeasurementEntry& entry : measurements()) {
    // The type held by entry.compute decides the form of the function: a PairFunction takes two
    // analysed records, a PulseAccessor is a member function of one analysis.
    const bool between = std::holds_alternative<PairFunction>(entry.compute);
    // An entry with another kind of compute is not worked out from pulse analyses, so it gets
    // neither a function nor a place in names.
    if (!between && !std::holds_alternative<PulseAccessor>(entry.compute)) {
      continue;
    }
    // A std::string of its own gives the c_str() that def needs. pybind11 copies name and
    // docstring, so both may end with this turn of the loop.
    const std::string name(entry.name);
    names.append(py::make_tuple(name, unitSymbol(entry.unit, "V"), between));
    const std::string doc = std::string(entry.description) + " In " + unitWords(entry.unit, "x") +
                            ", as Statistics over all occurrences (float() gives the value).\n" +
                            "ValueError with the reason when there is no occurrence.\n\n" +
                            optionsText();
    if (between) {
      // Captured by value, because the lambda is called long after this turn of the loop has
      // ended.
      const PairFunction compute = std::get<PairFunction>(entry.compute);
      m.def(
          name.c_str(),
          [compute](const RealArray& first, const RealArray& second, double sampleInterval,
                    double startTime, const std::string& stateLevels, const Levels& levels,
                    double settlingBand, const GateBounds& gate,
                    const std::string& periodPolarity) {
            // Both records share one set of options, interval and start time, so a gate of (0,
            // 0.001) picks the same millisecond from each, and their instants lie on one time
            // axis.
            const PulseOptions options =
                pulseOptions(stateLevels, levels, settlingBand, gate, periodPolarity);
            // The first record is analysed in full before the second, so when both are invalid the
            // error is about the first.
            const PulseAnalysis a = analyse(first, sampleInterval, startTime, options);
            const PulseAnalysis b = analyse(second, sampleInterval, startTime, options);
            return valueOf(compute(a, b));
          },
          "first"_a, "second"_a, "sample_interval"_a = 1.0, SCOPEDSP_PULSE_OPTIONS, doc.c_str());
    } else {
      const PulseAccessor compute = std::get<PulseAccessor>(entry.compute);
      m.def(
          name.c_str(),
          [compute](const RealArray& x, double sampleInterval, double startTime,
                    const std::string& stateLevels, const Levels& levels, double settlingBand,
                    const GateBounds& gate, const std::string& periodPolarity) {
            // The record is analysed anew on each call. For several measurements of one record, a
            // PulseAnalysis and its measure method do that work once.
            const PulseAnalysis a =
                analyse(x, sampleInterval, startTime,
                        pulseOptions(stateLevels, levels, settlingBand, gate, periodPolarity));
            // Calls the member function that compute points to on this analysis. The inner
            // parentheses are needed, since a call binds tighter than .* does.
            return valueOf((a.*compute)());
          },
          "x"_a, "sample_interval"_a = 1.0, SCOPEDSP_PULSE_OPTIONS, doc.c_str());
    }
  }
  m.def(
      "measurement_names", [names]() { return names; },
      "Every pulse measurement as (name, unit symbol for a record in volts, compares two "
      "records).");
}

}  // namespace scopedsp::python
