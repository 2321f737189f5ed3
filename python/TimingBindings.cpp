// scopedsp.jitter and scopedsp.eye: the jitter of a clock or NRZ data and the eye diagram with
// its mask test, as objects with the figures of measure/Jitter.h and measure/Eye.h (None where
// a figure has no value, with the reason in `reasons`) and the TIE, spectrum, histogram and
// bathtub as numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "detail/Bindings.h"
#include "detail/NumpyArgs.h"
#include "detail/Results.h"
#include "measure/Eye.h"
#include "measure/Jitter.h"
#include "measure/MeasurementRegistry.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

using Reasons = std::map<std::string, std::string>;

// A registry figure as a Python value: a float (an int for a count), or None with its reason
// recorded.
py::object figure(const MeasurementEntry& entry, const std::string& name,
                  const Result<Statistics>& value, Reasons& reasons) {
  // The reason is stored under the name the attribute gets, so a caller who finds None can look it
  // up as reasons[name].
  if (!value) {
    reasons[name] = value.reason();
    return py::none();
  }
  // The statistics hold the value as a double, so a count is cut back to a whole number here: 3.0
  // becomes the Python int 3. Figures in other units stay floats even when they happen to be
  // whole.
  if (entry.unit == MeasurementUnit::count) {
    return py::int_(static_cast<long long>(value->value));
  }
  return py::float_(value->value);
}

// Copies into a numpy array that owns its memory, so the result stays valid after the analysis it
// came from is destroyed. An empty vector gives an array of length 0.
py::array_t<double> arrayOf(const std::vector<double>& values) {
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

// Whatever matches neither accepted shape, such as another string, a list or a tuple of five
// items, falls through to the one ValueError at the end.
ClockModel clockModel(const py::object& clock) {
  if (py::isinstance<py::str>(clock)) {
    if (clock.cast<std::string>() == "fit") {
      return ClockModel::linearFit();
    }
  } else if (py::isinstance<py::tuple>(clock)) {
    const auto parts = clock.cast<py::tuple>();
    // Size and type are tested before the cast, so a short tuple or a first item that is not a
    // string reaches the common message instead of failing in the conversion.
    if ((parts.size() == 3 || parts.size() == 4) && py::isinstance<py::str>(parts[0]) &&
        parts[0].cast<std::string>() == "pll") {
      // The fourth item is optional: ('pll', 2, 1e6) gets a damping of 0.707, ('pll', 2, 1e6, 1.0)
      // gets 1.0.
      const double damping = parts.size() == 4 ? parts[3].cast<double>() : 0.707;
      return ClockModel::pll(parts[1].cast<int>(), parts[2].cast<double>(), damping);
    }
  }
  throw py::value_error("clock must be 'fit' or ('pll', order, bandwidth[, damping])");
}

// None for a clock (where noneAllowed, else ValueError), 0.0 for 'auto', or the bit rate. A bool
// is refused: True would be read as 1 bit/s.
std::optional<double> bitRate(const py::object& rate, bool noneAllowed) {
  const std::string expected = noneAllowed
                                   ? "bit_rate must be a number of bit/s, 'auto' or None, got "
                                   : "bit_rate must be a number of bit/s or 'auto', got ";
  if (rate.is_none() && noneAllowed) {
    return std::nullopt;
  }
  // None lands here when it is not allowed, so a caller that passes noneAllowed = false may
  // dereference the result without testing it.
  if (rate.is_none() || py::isinstance<py::bool_>(rate)) {
    throw py::value_error(expected + py::repr(rate).cast<std::string>());
  }
  if (py::isinstance<py::str>(rate)) {
    if (rate.cast<std::string>() == "auto") {
      return 0.0;
    }
    throw py::value_error(expected + py::repr(rate).cast<std::string>());
  }
  const double value = rate.cast<double>();
  // The negated comparison refuses NaN as well as negative numbers. Zero has to be refused because
  // a returned 0.0 means 'auto'.
  if (!(value > 0.0)) {
    throw py::value_error("bit_rate must be positive (or 'auto')");
  }
  return value;
}

// None gives an empty optional rather than a default chosen here, which leaves the choice between
// clock and data edges to the analysis.
std::optional<EdgeSelection> edgeSelection(const py::object& edges) {
  if (edges.is_none()) {
    return std::nullopt;
  }
  // The comparison below is exact, so 'Rising' ends in the ValueError.
  const auto name = edges.cast<std::string>();
  if (name == "rising")
    return EdgeSelection::rising;
  if (name == "falling")
    return EdgeSelection::falling;
  if (name == "both")
    return EdgeSelection::both;
  throw py::value_error("edges must be 'rising', 'falling', 'both' or None");
}

// A mask from Python: a list of polygons, each a list of (x, y) pairs, or the JSON file at
// mask_file holding one.
std::vector<MaskPolygon> maskOf(const py::object& mask, const py::object& maskFile) {
  // The file's content replaces this value, so mask_file wins when both arguments are given.
  // origin follows the same switch, which makes error messages start with either "mask" or the
  // file's path.
  py::object source = mask;
  std::string origin = "mask";
  if (!maskFile.is_none()) {
    origin = py::str(maskFile).cast<std::string>();
    const py::module_ json = py::module_::import("json");
    try {
      // Python's own open and json.load do the reading, so path objects work as well as strings,
      // and the polygons arrive as the same kind of lists a caller could pass directly.
      py::object file = py::module_::import("builtins").attr("open")(maskFile, "r");
      // close is called on the success path and on the failure path, so the file does not stay
      // open while an exception travels on.
      py::object closer = file.attr("close");
      try {
        source = json.attr("load")(file);
      } catch (py::error_already_set& error) {
        closer();
        // A syntax error becomes "path:line: not JSON". That ValueError is a C++ type other than
        // error_already_set, so the outer catch does not intercept it.
        if (error.matches(json.attr("JSONDecodeError"))) {
          const int line = error.value().attr("lineno").cast<int>();
          throw py::value_error(origin + ":" + std::to_string(line) + ": not JSON");
        }
        throw;
      }
      closer();
    } catch (py::error_already_set& error) {
      // Covers a failed open as well as a failed read, since the inner handler rethrows what is
      // not a JSON error. Other Python errors pass on unchanged.
      if (error.matches(PyExc_OSError)) {
        throw py::value_error(origin + ": cannot read the mask file");
      }
      throw;
    }
  }
  // True when neither argument was given, and also for a file that holds just null. The default
  // mask is returned without going through the checks below.
  if (source.is_none()) {
    return defaultEyeMask();
  }
  const std::string notAList =
      origin + ": expected a list of polygons, each a list of [x, y] points";
  if (!py::isinstance<py::list>(source) && !py::isinstance<py::tuple>(source)) {
    throw py::value_error(notAList);
  }
  std::vector<MaskPolygon> polygons;
  for (const py::handle polygon : source) {
    if (!py::isinstance<py::list>(polygon) && !py::isinstance<py::tuple>(polygon)) {
      throw py::value_error(notAList);
    }
    MaskPolygon points;
    for (const py::handle point : polygon) {
      // The sequence test comes first because taking the length of a plain number would raise.
      // Strings are excluded because "ab" is itself a sequence of length 2.
      if (!py::isinstance<py::sequence>(point) || py::len(point) != 2 ||
          py::isinstance<py::str>(point)) {
        throw py::value_error(notAList);
      }
      const auto pair = point.cast<py::sequence>();
      try {
        // A coordinate that does not convert to a number throws cast_error, which is turned into
        // the same message as a wrong list structure.
        points.push_back({pair[0].cast<double>(), pair[1].cast<double>()});
      } catch (const py::cast_error&) {
        throw py::value_error(notAList);
      }
    }
    polygons.push_back(std::move(points));
  }
  // An empty string from maskProblem means the polygons are accepted. It runs last because it
  // needs the complete list of converted points.
  if (const std::string problem = maskProblem(polygons); !problem.empty()) {
    throw py::value_error(origin + ": " + problem);
  }
  return polygons;
}

// The named figures of a jitter analysis (the names of scopedsp-measure's rows) into d.
void jitterFigures(const JitterAnalysis& a, py::dict& d, Reasons& reasons) {
  // The registry decides which names appear, so a jitter entry added there shows up in Python
  // without a change here.
  for (const MeasurementEntry& entry : measurements()) {
    if (entry.family != Family::jitter) {
      continue;
    }
    const JitterFigure compute = std::get<JitterFigure>(entry.compute);
    // A plain entry yields one figure, and 0 fills the place of the period count.
    if (!entry.isPattern()) {
      const std::string name(entry.name);
      d[name.c_str()] = figure(entry, name, compute(a, 0), reasons);
      continue;
    }
    // A pattern entry yields one figure per analysed n: for 2, 10 and 50 it adds three keys, named
    // by patternName. Without n-period results it adds none.
    for (const NPeriodError& period : a.nPeriodErrors) {
      const std::string name = patternName(entry, period.n);
      d[name.c_str()] = figure(entry, name, compute(a, period.n), reasons);
    }
  }
  // A missing fit is shown as None without an entry in reasons, unlike the figures above.
  if (a.dualDirac) {
    const DualDirac& f = *a.dualDirac;
    d["dual_dirac"] =
        py::dict("mu_left"_a = f.muLeft, "sigma_left"_a = f.sigmaLeft, "rho_left"_a = f.rhoLeft,
                 "mu_right"_a = f.muRight, "sigma_right"_a = f.sigmaRight,
                 "rho_right"_a = f.rhoRight, "tail_edges"_a = f.tailEdges);
  } else {
    d["dual_dirac"] = py::none();
  }
}

// The TIE arrays of an analysis into d: per edge, and a 100-bin histogram with its bin edges.
void tieArrays(const JitterAnalysis& a, py::dict& d) {
  std::vector<long long> indices(a.edgeIndices.begin(), a.edgeIndices.end());
  py::array_t<long long> index(static_cast<py::ssize_t>(indices.size()));
  std::copy(indices.begin(), indices.end(), index.mutable_data());
  d["edge_times"] = arrayOf(a.edgeTimes);
  d["ideal_times"] = arrayOf(a.idealTimes);
  d["edge_indices"] = index;
  // Without a TIE this is empty, and the histogram and its edges stay zero but keep their lengths
  // of 100 and 101.
  const std::vector<double> tie = a.tie ? a.tie->occurrences : std::vector<double>{};
  d["tie"] = arrayOf(tie);
  constexpr std::size_t kBins = 100;
  std::vector<double> counts(kBins, 0.0), edges(kBins + 1, 0.0);
  if (!tie.empty()) {
    const double low = a.tie->min;
    // When all TIE values are equal the range is zero, and 1e-15 takes its place so that the
    // division below is not 0 / 0. Each value then lands in bin 0.
    const double width = (a.tie->max > low ? a.tie->max - low : 1e-15) / kBins;
    for (std::size_t b = 0; b <= kBins; ++b)
      edges[b] = low + static_cast<double>(b) * width;
    for (const double t : tie) {
      // The largest value would fall just past the end: with low 0 and a maximum of 1 the width is
      // 0.01, so t = 1 gives index 100, which min moves into the last bin, 99.
      counts[std::min(kBins - 1, static_cast<std::size_t>((t - low) / width))] += 1.0;
    }
  }
  d["tie_histogram"] = arrayOf(counts);
  d["tie_bin_edges"] = arrayOf(edges);
}

void spectrumArrays(const JitterAnalysis& a, py::dict& d, Reasons& reasons) {
  std::vector<double> frequencies;
  py::list lines;
  if (a.spectrum) {
    // Bin k lies at k * binWidth, so a width of 100 Hz puts index 3 at 300 Hz and index 0 at DC.
    // The two arrays therefore have the same length.
    for (std::size_t k = 0; k < a.spectrum->amplitudes.size(); ++k) {
      frequencies.push_back(static_cast<double>(k) * a.spectrum->binWidth);
    }
    for (const JitterLine& line : a.spectrum->lines) {
      lines.append(py::make_tuple(line.frequency, line.amplitude));
    }
  } else {
    // The arrays and the list are still set below, but empty, so the attributes exist whether or
    // not there is a spectrum.
    reasons["spectrum"] = a.spectrum.reason();
  }
  d["spectrum_frequencies"] = arrayOf(frequencies);
  d["spectrum_amplitudes"] = arrayOf(a.spectrum ? a.spectrum->amplitudes : std::vector<double>{});
  d["spectrum_lines"] = lines;
}

// Has to be the last step of building a result: the map is converted to a Python dict at the
// assignment, so a reason recorded later would not reach the caller. Unpacking d turns its keys
// into attributes.
py::object namespaceOf(py::dict& d, Reasons& reasons) {
  d["reasons"] = reasons;
  return py::module_::import("types").attr("SimpleNamespace")(**d);
}

// Arguments become C++ values while the GIL is held, the analysis runs without it, and the results
// are converted once it is held again. A bad argument therefore raises before any analysis starts.
py::object jitter(const py::handle& x, double sampleInterval, double startTime,
                  const py::object& edges, const py::object& clock, const py::object& rate,
                  const std::vector<std::size_t>& nPeriods, double ber) {
  const RealArray record = toRealArray(x);
  JitterOptions options;
  options.edges = edgeSelection(edges);
  options.clock = clockModel(clock);
  options.bitRate = bitRate(rate, true);
  options.nPeriods = nPeriods;
  options.ber = ber;
  // Declared outside the block so that it outlives the release. The placeholder failure is
  // overwritten by what analyzeJitter returns.
  Result<JitterAnalysis> result = Result<JitterAnalysis>::failure("not analysed");
  {
    // No Python object may be touched until this block ends. The analysis reads through the
    // pointer taken from record, which has to stay alive during the call.
    py::gil_scoped_release release;
    result = analyzeJitter(
        Record{{record.data, static_cast<std::size_t>(record.size)}, sampleInterval, startTime},
        options);
  }
  // Unwrapped after the block because a failed analysis is reported as a Python exception, which
  // needs the GIL.
  const JitterAnalysis analysis = valueOf(std::move(result));
  py::dict d;
  Reasons reasons;
  d["period"] = analysis.period;
  d["data"] = analysis.data;
  jitterFigures(analysis, d, reasons);
  tieArrays(analysis, d);
  spectrumArrays(analysis, d, reasons);
  return namespaceOf(d, reasons);
}

void eyeArrays(const EyeAnalysis& e, py::dict& d) {
  const EyeHistogram& h = e.histogram;
  // Rows are levels and columns are times. The flat counts are copied in order into a row-major
  // array, so with 2 level bins and 3 time bins flat index 4 ends up at [1, 1]. This relies on
  // counts holding levelBins * timeBins values.
  py::array_t<std::uint32_t> counts(
      {static_cast<py::ssize_t>(h.levelBins), static_cast<py::ssize_t>(h.timeBins)});
  std::copy(h.counts.begin(), h.counts.end(), counts.mutable_data());
  d["histogram"] = counts;
  d["histogram_time_range"] = py::make_tuple(h.timeStart, h.timeStop);
  d["histogram_level_range"] = py::make_tuple(h.levelLow, h.levelHigh);
  py::array_t<std::uint64_t> hits(static_cast<py::ssize_t>(e.hitSamples.size()));
  std::copy(e.hitSamples.begin(), e.hitSamples.end(), hits.mutable_data());
  d["hit_samples"] = hits;
  std::vector<double> phases, bers;
  // Phase and error rate are appended in pairs, so equal indices describe the same point. Without
  // a bathtub both arrays are empty.
  if (e.timing.bathtub) {
    for (const BathtubPoint& p : *e.timing.bathtub) {
      phases.push_back(p.phase);
      bers.push_back(p.ber);
    }
  }
  d["bathtub_phase"] = arrayOf(phases);
  d["bathtub_ber"] = arrayOf(bers);
}

py::object eye(const py::handle& x, double sampleInterval, const py::object& rate, double startTime,
               const py::object& clock, double ber, const py::object& mask,
               const py::object& maskFile, std::size_t timeBins, std::size_t levelBins) {
  const RealArray record = toRealArray(x);
  EyeOptions options;
  // The optional can be dereferenced because false makes bitRate throw on None. A value of 0.0
  // asks the analysis to find the rate.
  options.bitRate = *bitRate(rate, false);
  options.clock = clockModel(clock);
  options.ber = ber;
  // Has to happen before the GIL is released, since maskOf works on Python objects and may read a
  // file through Python.
  options.mask = maskOf(mask, maskFile);
  options.timeBins = timeBins;
  options.levelBins = levelBins;
  Result<EyeAnalysis> result = Result<EyeAnalysis>::failure("not analysed");
  {
    py::gil_scoped_release release;
    result = analyzeEye(
        Record{{record.data, static_cast<std::size_t>(record.size)}, sampleInterval, startTime},
        options);
  }
  const EyeAnalysis analysis = valueOf(std::move(result));
  py::dict d;
  Reasons reasons;
  d["unit_interval"] = analysis.unitInterval;
  d["bit_rate"] = analysis.bitRate;
  for (const MeasurementEntry& entry : measurements()) {
    if (entry.family == Family::eye) {
      const std::string name(entry.name);
      d[name.c_str()] = figure(entry, name, std::get<EyeFigure>(entry.compute)(analysis), reasons);
    }
  }
  d["samples_folded"] = analysis.samplesFolded;
  d["one_level"] = analysis.oneLevel;
  d["zero_level"] = analysis.zeroLevel;
  eyeArrays(analysis, d);
  // A scratch dict takes the whole set of jitter figures, so that those not copied below, such as
  // the n-period ones, stay out of the eye's namespace. The TIE arrays go straight into d.
  py::dict crossings;
  Reasons ignored;
  jitterFigures(analysis.crossings, crossings, ignored);
  tieArrays(analysis.crossings, d);
  // Looking up a key that is not in crossings raises KeyError, so these names have to match what
  // jitterFigures writes.
  for (const char* name : {"tie_rms", "tie_pp", "rj_rms", "dj_dd", "tj", "dual_dirac"}) {
    d[name] = crossings[name];
  }
  // dual_dirac is absent here because jitterFigures records no reason for it. Copying by name
  // keeps reasons free of figures the namespace does not have.
  for (const char* name : {"tie_rms", "tie_pp", "rj_rms", "dj_dd", "tj"}) {
    if (ignored.count(name) != 0)
      reasons[name] = ignored[name];
  }
  return namespaceOf(d, reasons);
}

}  // namespace

void bindTiming(py::module_& module) {
  // The argument names are matched to the C++ parameters by position, so their order has to follow
  // the signature of jitter. Everything from start_time on can be passed by keyword only.
  module.def("jitter", &jitter, "x"_a, "sample_interval"_a, py::kw_only(), "start_time"_a = 0.0,
             "edges"_a = py::none(), "clock"_a = "fit", "bit_rate"_a = py::none(),
             "n_periods"_a = std::vector<std::size_t>{2, 10, 50}, "ber"_a = 1e-12,
             "Jitter of the record's mesial crossings: TIE against the ideal clock ('fit': the "
             "least-squares line; ('pll', order, bandwidth_hz[, damping]): a clock recovery "
             "loop), period, cycle-to-cycle and n-period jitter, duty-cycle distortion, the TIE "
             "spectrum and the dual-Dirac RJ, DJ and TJ at ber. bit_rate: None for a clock, "
             "bit/s or 'auto' for NRZ data. edges: 'rising', 'falling', 'both' or None (rising "
             "for a clock, both for data). Returns a namespace: figures in seconds (None "
             "without a value, reasons[name] says why), numpy arrays tie, edge_times, "
             "ideal_times, edge_indices, tie_histogram, tie_bin_edges, spectrum_frequencies, "
             "spectrum_amplitudes. Raises ValueError when the record cannot be analysed.");
  // bit_rate is positional and has no default here, unlike in jitter, because the eye needs a rate
  // or an explicit 'auto' to fold the data.
  module.def("eye", &eye, "x"_a, "sample_interval"_a, "bit_rate"_a, py::kw_only(),
             "start_time"_a = 0.0, "clock"_a = "fit", "ber"_a = 1e-12, "mask"_a = py::none(),
             "mask_file"_a = py::none(), "time_bins"_a = 200, "level_bins"_a = 200,
             "The eye diagram of NRZ data at bit_rate (bit/s or 'auto'): eye_height, "
             "eye_width, eye_width_at_ber, eye_amplitude, crossing_percent, and the mask test "
             "(mask: a list of convex polygons of (x, y) points, x in UI, y a fraction of the "
             "eye amplitude, or mask_file: a JSON file of one; default the centre hexagon): "
             "mask_hits, mask_hit_ratio, mask_margin (percent) and hit_samples. histogram is a "
             "(level_bins, time_bins) numpy array over histogram_time_range (UI) and "
             "histogram_level_range; bathtub_phase and bathtub_ber the bathtub curve; tie the "
             "crossings' TIE with their rj_rms, dj_dd and tj.");
}

}  // namespace scopedsp::python
