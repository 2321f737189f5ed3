// scopedsp.converter_metrics, one function per converter figure of the measurement registry
// (fundamental_frequency, thd, snr, sinad, sfdr, enob, ...) and fit_sine: the converter-test
// figures of a record holding one dominant tone (IEEE 1241, 1057).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "detail/Bindings.h"
#include "detail/NumpyArgs.h"
#include "detail/Results.h"
#include "measure/ConverterMetrics.h"
#include "measure/Fundamental.h"
#include "measure/MeasurementRegistry.h"
#include "measure/SineFit.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

// A float as Python writes it (the shortest text that reads back to it).
std::string reprOf(double value) {
  // NaN and the infinities come out as nan, inf and -inf.
  return py::repr(py::float_(value)).cast<std::string>();
}

// The same decision as the front panel's for a channel (measure/Fundamental.h): the crossings
// of the record under the default pulse options are the start when their periods agree.
ConverterMetrics converterMetrics(const RealArray& x, double sampleInterval,
                                  const py::object& window, int highestHarmonic,
                                  double fullScaleRange, double fundamentalFrequency) {
  ConverterTestSettings settings;
  // Takes a Python object, so it has to run while the interpreter lock is held, before the release
  // below.
  settings.window = measurementWindowChoice(window, false);
  settings.highestHarmonic = highestHarmonic;
  settings.fullScaleRange = fullScaleRange;
  // The span borrows x's data without copying; x is the caller's argument and outlives every use
  // of it here.
  const std::span<const double> record(x.data, static_cast<std::size_t>(x.size));
  // A placeholder that either branch below replaces; it is declared here so that the result
  // outlives the release scope.
  Result<ConverterMetrics> result = Result<ConverterMetrics>::failure("not measured");
  {
    py::gil_scoped_release release;
    // The analysis is set up for this record's length and these settings. A refusal is passed on
    // as a failed Result, because a Python exception must not be raised while the lock is
    // released.
    Result<ConverterAnalysis> analysis = ConverterAnalysis::create(record.size(), settings);
    if (!analysis) {
      result = Result<ConverterMetrics>::failure(analysis.reason());
    } else {
      // A known frequency skips the search for crossings and passes an empty estimate. Zero, a
      // negative value or NaN fails the > 0 test, so the crossings are searched, and the value
      // still goes to measure as given.
      const CrossingEstimate crossings = fundamentalFrequency > 0.0
                                             ? CrossingEstimate{}
                                             : crossingEstimate(record, sampleInterval);
      result = analysis->measure(record, sampleInterval, fundamentalFrequency, crossings);
    }
  }
  // The lock is held again here, so a failure can now become a Python exception.
  return valueOf(std::move(result));
}

// (order, frequency, amplitude, dBc or None, above_floor).
py::tuple toneRow(const ToneLevel& t) {
  // Python gets None where the level is NaN, so a caller can test for it with "is None". Both
  // branches are wrapped in py::object because a conditional needs one common type.
  const py::object dbc =
      std::isnan(t.levelDbc) ? py::object(py::none()) : py::object(py::float_(t.levelDbc));
  // The number and order of entries are relied on elsewhere: __len__ and __getitem__ use the count
  // 5, and __repr__ takes the dBc entry at index 3. A new entry means changing all of them.
  return py::make_tuple(t.order, t.frequency, t.amplitude, dbc, t.aboveFloor);
}

// Chooses among three fits. Without a frequency, fitFrequency has no effect. With one, it decides
// whether the frequency is a starting point (true) or held fixed (false): 50 Hz with false fits
// only amplitude, offset and phase at exactly 50 Hz.
SineFit sineFit(const RealArray& x, double sampleInterval, std::optional<double> frequency,
                bool fitFrequency) {
  const std::span<const double> record(x.data, static_cast<std::size_t>(x.size));
  Result<SineFit> result = Result<SineFit>::failure("not fitted");
  {
    py::gil_scoped_release release;
    // This test must come first, since the other two branches dereference frequency.
    if (!frequency) {
      result = fitSine(record, sampleInterval);
    } else if (fitFrequency) {
      result = fitSine(record, sampleInterval, *frequency);
    } else {
      result = fitSineAtFrequency(record, sampleInterval, *frequency);
    }
  }
  return valueOf(std::move(result));
}

// Appended to the docstring of converter_metrics and to that of each single-figure function, so it
// must hold for all of them.
const char* kSettings =
    "sample_interval: seconds between samples. window: as for psd() (default the periodic\n"
    "7-term Blackman-Harris, 'blackman_harris7'; a record of few cycles gets the sine fit).\n"
    "highest_harmonic: harmonics 2 .. highest_harmonic (at most 50; 1 takes none).\n"
    "full_scale_range: the converter's range peak to peak in the record's unit (0: unknown).\n"
    "fundamental_frequency: hertz when known (always honoured); 0 finds it as scopedsp-measure\n"
    "does (crossings whose periods agree, else the spectrum and the fit).\n"
    "ValueError with the reason for a record too short, without a dominant tone, or settings\n"
    "out of range.";

}  // namespace

void bindConverter(py::module_& m) {
  py::class_<ToneLevel>(m, "ToneLevel", "One tone of a record.")
      .def_readonly("order", &ToneLevel::order, "1 for the fundamental, 2 ... for harmonics.")
      .def_readonly("bin", &ToneLevel::bin, "Position in bins, folded into 0 .. n/2.")
      .def_readonly("frequency", &ToneLevel::frequency, "Hertz, folded as bin.")
      .def_readonly("power", &ToneLevel::power, "Mean square in unit**2 (A**2 / 2).")
      .def_readonly("amplitude", &ToneLevel::amplitude, "Peak, sqrt(2 * power).")
      .def_readonly("level_dbc", &ToneLevel::levelDbc,
                    "dBc, the noise expected in its band taken off; NaN below the noise floor.")
      .def_readonly("above_floor", &ToneLevel::aboveFloor,
                    "Its power stands above three times the noise expected in its band.")
      // Also a tuple (order, frequency, amplitude, dBc or None, above_floor): the harmonic
      // table's row.
      .def("__len__", [](const ToneLevel&) { return 5; })
      .def("__getitem__",
           [](const ToneLevel& t, int i) -> py::object {
             // Counts from the end as a tuple does: -1 becomes 4 (above_floor) and -5 becomes 0,
             // while -6 becomes -1 and raises.
             const int at = i < 0 ? i + 5 : i;
             if (at < 0 || at >= 5) {
               throw py::index_error("a tone's row has 5 entries");
             }
             // A new row is built for each access; the entry is returned as an object of its own,
             // so it outlives the temporary tuple.
             return toneRow(t)[static_cast<std::size_t>(at)];
           })
      .def("__iter__", [](const ToneLevel& t) { return py::iter(toneRow(t)); })
      .def("__repr__", [](const ToneLevel& t) {
        // Taken from the row so that a NaN level prints as dbc=None, the same as indexing shows
        // it.
        const py::object dbc = toneRow(t)[3];
        return "ToneLevel(order=" + std::to_string(t.order) + ", frequency=" + reprOf(t.frequency) +
               ", amplitude=" + reprOf(t.amplitude) + ", dbc=" + py::repr(dbc).cast<std::string>() +
               ", above_floor=" + (t.aboveFloor ? "True" : "False") + ")";
      });

  py::class_<ConverterMetrics>(m, "ConverterMetrics", "The converter-test figures of one record.")
      .def_readonly("fundamental", &ConverterMetrics::fundamental)
      .def_property_readonly(
          "harmonics",
          [](const ConverterMetrics& c) {
            // Only the first harmonicCount entries belong to the result, so the rest must not be
            // shown. With a count of 5 the list holds orders 2 to 6. The entries are copies and do
            // not depend on the ConverterMetrics object.
            return std::vector<ToneLevel>(
                c.harmonics.begin(),
                c.harmonics.begin() + static_cast<std::ptrdiff_t>(c.harmonicCount));
          },
          "Harmonics 2 .. highest_harmonic in order; each also reads as the tuple (order,\n"
          "frequency, amplitude, dBc or None below the noise floor, above_floor).")
      .def_readonly("noise_power", &ConverterMetrics::noisePower,
                    "unit**2 over 0 .. fs/2, neither DC, fundamental nor harmonic.")
      .def_readonly("distortion_power", &ConverterMetrics::distortionPower,
                    "unit**2, the harmonics' powers summed.")
      .def_readonly("thd_db", &ConverterMetrics::thdDb,
                    "10 log10(distortion / fundamental power) in dB; -inf without harmonics.")
      .def_readonly("thd_percent", &ConverterMetrics::thdPercent,
                    "100 sqrt(distortion / fundamental power).")
      .def_readonly("snr_db", &ConverterMetrics::snrDb, "10 log10(fundamental / noise) in dB.")
      .def_readonly("sinad_db", &ConverterMetrics::sinadDb,
                    "10 log10(fundamental / (noise + distortion)) in dB.")
      .def_readonly("sfdr_dbc", &ConverterMetrics::sfdrDbc,
                    "Fundamental over the largest other component, in dBc.")
      .def_readonly("spur_frequency", &ConverterMetrics::spurFrequency,
                    "Hertz: the largest other component.")
      .def_readonly("enob", &ConverterMetrics::enob, "(SINAD - 1.76) / 6.02 bits.")
      .def_readonly("full_scale_enob", &ConverterMetrics::fullScaleEnob,
                    "Bits of a full-scale tone with the same noise; NaN without full_scale_range.")
      .def_property_readonly(
          "method", [](const ConverterMetrics& c) { return std::string(methodName(c.method)); },
          "'spectrum' or 'sine fit': how the figures were taken.")
      .def_readonly("cycles", &ConverterMetrics::cycles,
                    "Record length times the fundamental's frequency.")
      .def_readonly("warnings", &ConverterMetrics::warnings,
                    "What is doubtful about the figures, one sentence each.")
      .def("__repr__", [](const ConverterMetrics& c) {
        // Every name shown is an attribute: the fundamental's figures are under `fundamental`.
        return "ConverterMetrics(fundamental=" +
               py::repr(py::cast(c.fundamental)).cast<std::string>() +
               ", thd_db=" + reprOf(c.thdDb) + ", snr_db=" + reprOf(c.snrDb) +
               ", sinad_db=" + reprOf(c.sinadDb) + ", sfdr_dbc=" + reprOf(c.sfdrDbc) +
               ", enob=" + reprOf(c.enob) + ", method='" + methodName(c.method) +
               "', cycles=" + reprOf(c.cycles) +
               ", warnings=" + py::repr(py::cast(c.warnings)).cast<std::string>() + ")";
      });

  // The model is a cosine, so a record that starts at its positive peak has phase 0, and one that
  // starts at the offset and rises has phase -pi/2.
  py::class_<SineFit>(m, "SineFit",
                      "x[j] ~ offset + amplitude cos(2 pi frequency j sample_interval + phase).")
      .def_readonly("frequency", &SineFit::frequency, "Hertz.")
      .def_readonly("amplitude", &SineFit::amplitude, "Peak, the record's unit.")
      .def_readonly("offset", &SineFit::offset, "The record's unit.")
      .def_readonly("phase", &SineFit::phase, "Radians, -pi .. pi, at the first sample.")
      .def_readonly("residual_rms", &SineFit::residualRms, "RMS of x minus the fit.")
      .def_readonly("sinad_db", &SineFit::sinadDb, "10 log10((amplitude**2 / 2) / residual**2).")
      .def_readonly("enob", &SineFit::enob, "(sinad_db - 1.76) / 6.02 bits.")
      .def_readonly("iterations", &SineFit::iterations,
                    "Four-parameter steps taken; 0 for the three-parameter fit.")
      .def("__repr__", [](const SineFit& f) {
        // sinad_db and iterations are not printed; they can still be read as attributes.
        return "SineFit(frequency=" + reprOf(f.frequency) + ", amplitude=" + reprOf(f.amplitude) +
               ", offset=" + reprOf(f.offset) + ", phase=" + reprOf(f.phase) +
               ", residual_rms=" + reprOf(f.residualRms) + ", enob=" + reprOf(f.enob) + ")";
      });

  // Everything after sample_interval must be given by name. The joined docstring is a temporary
  // that lives until the call ends, which is enough because pybind11 copies it.
  m.def("converter_metrics", &converterMetrics, "x"_a, "sample_interval"_a = 1.0, py::kw_only(),
        "window"_a = "blackman_harris7", "highest_harmonic"_a = 6, "full_scale_range"_a = 0.0,
        "fundamental_frequency"_a = 0.0,
        (std::string("Fundamental, harmonics, THD, SNR, SINAD, SFDR and ENOB of x from one "
                     "windowed power\nspectrum, as ConverterMetrics.\n\n") +
         kSettings)
            .c_str());

  // One function per converter row of the registry (thd, snr, ...): the figure of
  // converter_metrics(...) as a float, NaN or an infinity where it has none.
  for (const MeasurementEntry& entry : measurements()) {
    // This filter has to come before the std::get below, which throws when the variant holds
    // another alternative. An entry of the converter family that is not a pattern must therefore
    // hold a ConverterFigure.
    if (entry.family != Family::converter || entry.isPattern()) {
      continue;
    }
    // Copied out of the entry and captured by value, so the registered function does not refer
    // back to the loop variable.
    const auto value = std::get<ConverterFigure>(entry.compute).value;
    m.def(
        std::string(entry.name).c_str(),
        [value](const RealArray& x, double sampleInterval, const py::object& window,
                int highestHarmonic, double fullScaleRange, double fundamentalFrequency) {
          // converterMetrics fills in its own settings and does not return them. This second set
          // carries only the full-scale range to the figure's function; its other fields keep
          // their defaults.
          ConverterTestSettings settings;
          settings.fullScaleRange = fullScaleRange;
          // Each call runs the whole analysis and keeps one number, so asking for thd and then snr
          // measures the record twice. One call of converter_metrics gives both.
          return value(converterMetrics(x, sampleInterval, window, highestHarmonic, fullScaleRange,
                                        fundamentalFrequency),
                       settings, 0);
        },
        "x"_a, "sample_interval"_a = 1.0, py::kw_only(), "window"_a = "blackman_harris7",
        "highest_harmonic"_a = 6, "full_scale_range"_a = 0.0, "fundamental_frequency"_a = 0.0,
        (std::string(entry.description) + " In " + unitWords(entry.unit, "x") +
         ", from converter_metrics(...).\n\n" + kSettings)
            .c_str());
  }

  // None is what stands for an unknown frequency here. A 0 is passed on to the fit as a frequency,
  // unlike fundamental_frequency in converter_metrics, where 0 asks for a search.
  m.def("fit_sine", &sineFit, "x"_a, "sample_interval"_a = 1.0, py::kw_only(),
        "frequency"_a = py::none(), "fit_frequency"_a = true,
        "Least-squares sine fit of x (IEEE 1057) as SineFit. Without frequency: four parameters\n"
        "started from the largest peak of the Hann spectrum. With frequency (hertz) and\n"
        "fit_frequency=True: four parameters started there (within about half a bin of the\n"
        "tone); fit_frequency=False: three parameters at that frequency. ValueError with the\n"
        "reason for fewer than 3 samples (16 without frequency), a frequency outside 0 .. fs/2,\n"
        "or a fit that does not settle.");
}

}  // namespace scopedsp::python
