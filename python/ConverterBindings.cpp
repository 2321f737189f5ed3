// scopedsp.converter_metrics, thd, snr, sinad, sfdr, enob and fit_sine: the converter-test
// figures of a record holding one dominant tone (IEEE 1241, 1057).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "detail/Bindings.h"
#include "detail/NumpyArgs.h"
#include "detail/Results.h"
#include "measure/ConverterMetrics.h"
#include "measure/SineFit.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

// A float as Python writes it (the shortest text that reads back to it).
std::string reprOf(double value) {
  return py::repr(py::float_(value)).cast<std::string>();
}

ConverterMetrics converterMetrics(const RealArray& x, double sampleInterval,
                                  const py::object& window, int highestHarmonic,
                                  double fullScaleRange, double fundamentalFrequency) {
  ConverterTestSettings settings;
  settings.window = measurementWindowChoice(window, false);
  settings.highestHarmonic = highestHarmonic;
  settings.fullScaleRange = fullScaleRange;
  settings.fundamentalFrequency = fundamentalFrequency;
  Result<ConverterMetrics> result = Result<ConverterMetrics>::failure("not measured");
  {
    py::gil_scoped_release release;
    result = measureConverter({x.data, static_cast<std::size_t>(x.size)}, sampleInterval, settings);
  }
  return valueOf(std::move(result));
}

SineFit sineFit(const RealArray& x, double sampleInterval, std::optional<double> frequency,
                bool fitFrequency) {
  const std::span<const double> record(x.data, static_cast<std::size_t>(x.size));
  Result<SineFit> result = Result<SineFit>::failure("not fitted");
  {
    py::gil_scoped_release release;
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

const char* kSettings =
    "sample_interval: seconds between samples. window: as for psd() (default the periodic\n"
    "4-term Blackman-Harris; 'blackman_harris7' for converters above about 14 bits).\n"
    "highest_harmonic: harmonics 2 .. highest_harmonic (at most 50; 1 takes none).\n"
    "full_scale_range: the converter's range peak to peak in the record's unit (0: unknown).\n"
    "fundamental_frequency: hertz when known, 0 takes the largest component above DC.\n"
    "ValueError with the reason for a record too short, without a dominant tone, or settings\n"
    "out of range.";

}  // namespace

void bindConverter(py::module_& m) {
  py::class_<ToneLevel>(m, "ToneLevel", "One tone of a record.")
      .def_readonly("order", &ToneLevel::order, "1 for the fundamental, 2 ... for harmonics.")
      .def_readonly("bin", &ToneLevel::bin, "Position in bins, folded into 0 .. n/2.")
      .def_readonly("frequency", &ToneLevel::frequency, "Hertz, folded as bin.")
      .def_readonly("power", &ToneLevel::power, "Mean square in unit**2 (A**2 / 2).")
      .def_readonly("amplitude", &ToneLevel::amplitude, "Peak, sqrt(2 * power).");

  py::class_<ConverterMetrics>(m, "ConverterMetrics", "The converter-test figures of one record.")
      .def_readonly("fundamental", &ConverterMetrics::fundamental)
      .def_property_readonly(
          "harmonics",
          [](const ConverterMetrics& c) {
            return std::vector<ToneLevel>(
                c.harmonics.begin(),
                c.harmonics.begin() + static_cast<std::ptrdiff_t>(c.harmonicCount));
          },
          "Harmonics 2 .. highest_harmonic in order.")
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
      .def("__repr__", [](const ConverterMetrics& c) {
        return "ConverterMetrics(frequency=" + reprOf(c.fundamental.frequency) +
               ", amplitude=" + reprOf(c.fundamental.amplitude) + ", thd_db=" + reprOf(c.thdDb) +
               ", snr_db=" + reprOf(c.snrDb) + ", sinad_db=" + reprOf(c.sinadDb) +
               ", sfdr_dbc=" + reprOf(c.sfdrDbc) + ", enob=" + reprOf(c.enob) + ")";
      });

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
        return "SineFit(frequency=" + reprOf(f.frequency) + ", amplitude=" + reprOf(f.amplitude) +
               ", offset=" + reprOf(f.offset) + ", phase=" + reprOf(f.phase) +
               ", residual_rms=" + reprOf(f.residualRms) + ", enob=" + reprOf(f.enob) + ")";
      });

  m.def("converter_metrics", &converterMetrics, "x"_a, "sample_interval"_a = 1.0, py::kw_only(),
        "window"_a = "blackman_harris", "highest_harmonic"_a = 6, "full_scale_range"_a = 0.0,
        "fundamental_frequency"_a = 0.0,
        (std::string("Fundamental, harmonics, THD, SNR, SINAD, SFDR and ENOB of x from one "
                     "windowed power\nspectrum, as ConverterMetrics.\n\n") +
         kSettings)
            .c_str());

  struct Figure {
    const char* name;
    double ConverterMetrics::*field;
    const char* what;
  };
  static constexpr Figure kFigures[] = {
      {"thd", &ConverterMetrics::thdDb,
       "Total harmonic distortion in dB: 10 log10(harmonics' power / fundamental power)."},
      {"snr", &ConverterMetrics::snrDb, "Signal-to-noise ratio in dB."},
      {"sinad", &ConverterMetrics::sinadDb, "Signal to noise and distortion in dB."},
      {"sfdr", &ConverterMetrics::sfdrDbc, "Spurious-free dynamic range in dBc."},
      {"enob", &ConverterMetrics::enob, "Effective number of bits: (SINAD - 1.76) / 6.02."},
  };
  for (const Figure& figure : kFigures) {
    const auto field = figure.field;
    m.def(
        figure.name,
        [field](const RealArray& x, double sampleInterval, const py::object& window,
                int highestHarmonic, double fullScaleRange, double fundamentalFrequency) {
          return converterMetrics(x, sampleInterval, window, highestHarmonic, fullScaleRange,
                                  fundamentalFrequency).*
                 field;
        },
        "x"_a, "sample_interval"_a = 1.0, py::kw_only(), "window"_a = "blackman_harris",
        "highest_harmonic"_a = 6, "full_scale_range"_a = 0.0, "fundamental_frequency"_a = 0.0,
        (std::string(figure.what) + " converter_metrics(...)." + "\n\n" + kSettings).c_str());
  }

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
