// scopedsp.amplitude_spectrum, power_spectrum, psd, welch, spectral_peaks and MeasurementWindow:
// the calibrated spectra of a record in its own units.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detail/Bindings.h"
#include "detail/KeptScratch.h"
#include "detail/NumpyArgs.h"
#include "detail/Results.h"
#include "dsp/MeasurementWindows.h"
#include "dsp/Spectra.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

// Computes calibrated spectra, Welch densities and spectral peaks of a numpy record and offers
// measurement windows as a Python class. A call bundles its arguments in SpectrumArgs, fetches a
// plan from a cache, allocates the output and runs the plan with the GIL released and a workspace.
// The outcome is a Result, which valueOf unwraps or raises once the GIL is held again. The caches
// are static and shared between calls, so they are used while the GIL is held, before or after the
// computation. The single-record spectra share one template, while Welch's method and the peak
// search have their own functions.
WindowChoice windowChoice(const py::object& window, bool symmetric) {
  return measurementWindowChoice(window, symmetric);
}

// What tells one cached plan from another, for both plan caches. An option that changes how a plan
// is made has to be a field here as well, or a call could be given a plan made for a different
// setting.
struct PlanKey {
  std::size_t length;
  WindowShape shape;
  WindowSymmetry symmetry;
  double beta;
  double overlap;
  Detrend detrend;
  // Compares every field, the doubles exactly: overlaps of 0.5 and 0.5000001 are two plans, and a
  // key holding a NaN matches nothing, not even itself.
  bool operator==(const PlanKey&) const = default;
};

// Returns shared ownership, so the caller's plan stays alive during a computation without the GIL
// even if another thread's call makes the cache drop it.
std::shared_ptr<const SpectrumPlan> spectrumPlan(std::size_t length, const WindowChoice& choice) {
  static PlanCache<PlanKey, SpectrumPlan> cache(8, kKeptPlanPoints);
  // Single-record plans have neither overlap nor detrending, so these two fields are fixed and do
  // not split the cache.
  return cache.get(
      PlanKey{length, choice.shape, choice.symmetry, choice.kaiserBeta, 0.0, Detrend::none},
      [&] { return SpectrumPlan::create(length, choice); }, length);
}

// Has a cache of its own because the plan type differs. The key holds the segment length and not
// the record length, so records of different lengths share a plan.
std::shared_ptr<const WelchPlan> welchPlan(std::size_t segment, double overlap,
                                           const WindowChoice& choice, Detrend detrend) {
  static PlanCache<PlanKey, WelchPlan> cache(8, kKeptPlanPoints);
  return cache.get(
      PlanKey{segment, choice.shape, choice.symmetry, choice.kaiserBeta, overlap, detrend},
      [&] { return WelchPlan::create(segment, overlap, choice, {}, detrend); }, segment);
}

// scipy.signal.welch's detrend argument: 'constant', 'linear', or False for none.
Detrend detrendOf(const py::object& detrend) {
  // Accepts the Python value False itself. True, 0 and None are not taken as "no detrending" and
  // end in the error below.
  if (py::isinstance<py::bool_>(detrend) && !detrend.cast<bool>()) {
    return Detrend::none;
  }
  // The names are compared exactly, so 'Linear' is refused like any other unknown string.
  if (py::isinstance<py::str>(detrend)) {
    const std::string name = detrend.cast<std::string>();
    if (name == "constant") {
      return Detrend::constant;
    }
    if (name == "linear") {
      return Detrend::linear;
    }
  }
  // repr works for an object of any type and shows a string in quotes, so 'False' given as text
  // can be told from the value False.
  throw py::value_error("detrend must be 'constant', 'linear' or False, got " +
                        py::repr(detrend).cast<std::string>());
}

// The frequencies in hertz of the bins of a spectrum of `length`-sample records, k / (length *
// sampleInterval) as SpectrumPlan::binFrequency gives them. The arrays of the last 8 (bins,
// length, interval) are kept (with the GIL held) and each call gets a copy of one, which costs
// less than the divisions.
py::array_t<double> binFrequencies(std::size_t bins, std::size_t length, double sampleInterval) {
  // The interval is compared exactly. length is needed beside bins because two lengths can share a
  // bin count: 8 and 9 samples both give 5 bins.
  struct Key {
    std::size_t bins;
    std::size_t length;
    double interval;
    bool operator==(const Key&) const = default;
  };
  struct Frequencies {
    std::vector<double> values;
  };
  static PlanCache<Key, Frequencies> cache(8, kKeptPlanPoints);
  const auto kept = cache.get(
      Key{bins, length, sampleInterval},
      [&] {
        Frequencies made{std::vector<double>(bins)};
        // The duration of the record in seconds: 8 samples at an interval of 0.5 last 4 s, so bins
        // 0 to 4 lie at 0, 0.25, 0.5, 0.75 and 1 hertz. Dividing k by it for each bin avoids the
        // extra rounding of multiplying by a stored reciprocal.
        const double step = static_cast<double>(length) * sampleInterval;
        for (std::size_t k = 0; k < bins; ++k) {
          made.values[k] = static_cast<double>(k) / step;
        }
        // Wrapped in a Result to give the cache the same kind of maker as the plans' create
        // functions.
        return Result<Frequencies>(std::move(made));
      },
      bins);
  // The caller gets an array of its own, so writing into it cannot alter the kept values that
  // later calls copy.
  py::array_t<double> frequencies = resultArray<double>(bins);
  std::copy(kept->values.begin(), kept->values.end(), frequencies.mutable_data());
  return frequencies;
}

// Called before a plan is looked up, so an empty record raises its own message and a length of 0
// does not reach the plan.
std::size_t recordLength(const RealArray& x) {
  if (x.size == 0) {
    throw py::value_error("the spectrum of an empty record: there are no samples");
  }
  return static_cast<std::size_t>(x.size);
}

// Translates the Python name by exact comparison. An unknown name raises and lists the accepted
// ones; there is no fallback scale.
AmplitudeScale amplitudeScale(const std::string& scale) {
  if (scale == "peak") {
    return AmplitudeScale::peak;
  }
  if (scale == "rms") {
    return AmplitudeScale::rms;
  }
  if (scale == "peak_db") {
    return AmplitudeScale::peakDb;
  }
  if (scale == "rms_db") {
    return AmplitudeScale::rmsDb;
  }
  throw py::value_error("unknown scale '" + scale + "'; expected peak, rms, peak_db or rms_db");
}

// The arguments every spectrum here takes: x, sample_interval and the keywords window and
// symmetric (the window converted when the plan is made, after the record is checked).
struct SpectrumArgs {
  // The members window and x are references to the arguments of the binding's lambda, so a
  // SpectrumArgs must not outlive that call or be stored.
  const RealArray& x;
  double sampleInterval;
  const py::object& window;
  bool symmetric;

  // Reads a Python object, so it has to be called with the GIL held, before the computation
  // starts.
  WindowChoice choice() const { return windowChoice(window, symmetric); }
};

// What a single-record spectrum computes with its plan into out.
using SpectrumRun = Result<std::span<double>> (*)(const SpectrumPlan& plan,
                                                  const SpectrumArgs& args, std::span<double> out,
                                                  SpectrumWorkspace& workspace);

// One of the single-record spectra: (frequencies, values) of the plan's computation `run`
// (a function, or a lambda that holds an option of its own).
// A sample interval that is not positive and finite raises ValueError (as psd and welch do): the
// frequencies of the bins would be negative, infinite or NaN.
template <typename Run>
py::tuple spectrum(const SpectrumArgs& args, Run run) {
  const std::size_t n = recordLength(args.x);
  // Written as a negated "greater than" so that NaN, for which each comparison is false, is
  // refused together with 0 and negative values. isfinite then catches infinity.
  if (!(args.sampleInterval > 0.0 && std::isfinite(args.sampleInterval))) {
    throw py::value_error("the sample interval must be positive and finite");
  }
  // The window argument is converted here, after the checks on record and interval, so their
  // errors come before one about the window.
  const auto plan = spectrumPlan(n, args.choice());
  py::array_t<double> values = resultArray<double>(plan->binCount());
  const std::span<double> out(values.mutable_data(), plan->binCount());
  // A placeholder that lets the result be declared outside the block below and outlive it. The
  // assignment in the block replaces it.
  Result<std::span<double>> result = Result<std::span<double>>::failure("not computed");
  {
    py::gil_scoped_release release;
    // Declared after the release and so destroyed before it: the workspace is both obtained and
    // given back without the GIL.
    KeptWorkspace workspace;
    // A run may read the record and the interval from args, but not args.window, which is a Python
    // object.
    result = run(*plan, args, out, workspace.get());
  }
  // Called for its effect: a failure is raised as a Python exception, which needs the GIL and
  // therefore stands outside the block. The span it returns is not needed, since it describes the
  // array already held in values.
  valueOf(std::move(result));
  // The frequencies are made last, so a failed computation does not spend time on them.
  return py::make_tuple(binFrequencies(plan->binCount(), n, args.sampleInterval), values);
}

// The record of args as a span (its length checked by spectrum()).
std::span<const double> recordOf(const SpectrumArgs& args) {
  return {args.x.data, static_cast<std::size_t>(args.x.size)};
}

// The segments of Welch's method: their length and overlap, and the detrending of each.
struct WelchSegments {
  // In samples. It also sets the number of bins, length / 2 + 1 rounded down: 256 samples give 129
  // bins.
  std::size_t length;
  // A fraction of the length, rounded to whole samples with halves going up: 0.5 of 256 is 128,
  // and 0.5 of 5 is 3. With 256 and 128 a record of 1000 samples holds 6 segments, the last one
  // starting at 640.
  double overlap;
  Detrend detrend;
};

// Makes no checks of its own. A record shorter than a segment or an unusable interval comes back
// from density as a failed Result.
py::tuple welch(const SpectrumArgs& args, const WelchSegments& segments) {
  const auto plan = welchPlan(segments.length, segments.overlap, args.choice(), segments.detrend);
  py::array_t<double> values = resultArray<double>(plan->binCount());
  const std::span<double> out(values.mutable_data(), plan->binCount());
  Result<std::span<double>> result = Result<std::span<double>>::failure("not computed");
  {
    py::gil_scoped_release release;
    KeptWorkspace workspace;
    result = plan->density(recordOf(args), args.sampleInterval, out, workspace.get());
  }
  // Must stay ahead of binFrequencies, which divides by the interval without testing it: a bad one
  // has raised by then.
  valueOf(std::move(result));
  // The bins follow from the segment length, so a longer record gives more averaging but no finer
  // frequencies.
  return py::make_tuple(binFrequencies(plan->binCount(), segments.length, args.sampleInterval),
                        values);
}

// Returns a vector, which pybind11/stl.h turns into a Python list of SpectralPeak objects.
std::vector<SpectralPeak> peaks(const SpectrumArgs& args, std::size_t count, double threshold) {
  const std::size_t n = recordLength(args.x);
  const auto plan = spectrumPlan(n, args.choice());
  // Allocated at its full size beforehand, because the plan writes into these elements and cannot
  // extend the vector.
  std::vector<SpectralPeak> found(count);
  Result<std::size_t> result = Result<std::size_t>::failure("not computed");
  {
    py::gil_scoped_release release;
    KeptWorkspace workspace;
    result = plan->peaks(recordOf(args), args.sampleInterval, threshold, found, workspace.get());
  }
  // The Result holds the number of peaks written. With a count of 8 and three maxima above the
  // threshold, the five unused elements are cut off here; a failure raises before the resize.
  found.resize(valueOf(std::move(result)));
  return found;
}

// This list of names is typed by hand, so a change to the names that windowChoice accepts has to
// be repeated here.
const char* kWindowArguments =
    "window: a name (cosine, hamming, hann, rectangular, kbd, kbd_hann, gauss,\n"
    "blackman_harris, blackman, nuttall, blackman_nuttall, lanczos, none, flat_top,\n"
    "blackman_harris7) or the pair ('kaiser', beta); symmetric=False gives the periodic form\n"
    "(denominator n), True the symmetric one (n - 1).";

// Returns a temporary whose c_str() is passed straight to def or init. It lasts until the end of
// that statement, and pybind11 has copied the text by then.
std::string documented(const std::string& text) {
  return text + "\n\n" + kWindowArguments;
}

// The power spectrum and the density: x, sample_interval, *, window, symmetric.
struct RecordSpectrum {
  const char* name;
  // A plain function pointer, so a row cannot carry an option. The amplitude spectrum has a scale
  // to remember and is bound separately for that reason.
  SpectrumRun run;
  const char* doc;
};
// The power row does not use the interval, the density row does. Worked numbers: an amplitude of 2
// on a bin gives a power of 2**2 / 2 = 2, and noise of variance 1 at an interval of 0.5 has a
// density of 1 over a band of 1 hertz, which adds up to the variance again.
constexpr RecordSpectrum kRecordSpectra[] = {
    {"power_spectrum",
     [](const SpectrumPlan& plan, const SpectrumArgs& args, std::span<double> out,
        SpectrumWorkspace& workspace) { return plan.power(recordOf(args), out, workspace); },
     "One-sided power spectrum of x in unit**2 per bin: (frequencies in hertz, "
     "powers). A cosine of\namplitude A on a bin gives A**2 / 2 there; with the "
     "rectangular window the bins sum to\nthe mean square of x. ValueError for an "
     "empty record or a\nsample_interval that is not positive and finite."},
    {"psd",
     [](const SpectrumPlan& plan, const SpectrumArgs& args, std::span<double> out,
        SpectrumWorkspace& workspace) {
       return plan.density(recordOf(args), args.sampleInterval, out, workspace);
     },
     "As scipy.signal.periodogram(x, 1 / sample_interval, window, detrend=False), "
     "but by default\nunder the module's Hann window (periodogram's is 'boxcar', "
     "here 'rectangular') and not\ndetrended (periodogram's default takes the mean "
     "off).\n\nOne-sided power spectral density of x in unit**2 / Hz: "
     "(frequencies in hertz, densities).\nWhite noise of variance s**2 gives 2 "
     "s**2 sample_interval on average. ValueError for an\nempty record or a "
     "sample_interval that is not positive and finite."},
};

void bindSpectralPeak(py::module_& m) {
  // Bound without a constructor and with read-only fields, so Python code receives peaks from
  // spectral_peaks but cannot build or change them.
  py::class_<SpectralPeak>(m, "SpectralPeak", "A peak of an amplitude spectrum.")
      .def_readonly("bin", &SpectralPeak::bin, "Refined position in bins (fractional).")
      .def_readonly("frequency", &SpectralPeak::frequency, "Frequency in hertz.")
      .def_readonly("amplitude", &SpectralPeak::amplitude,
                    "Peak amplitude in the record's unit, corrected for the window's scalloping.")
      .def("__repr__", [](const SpectralPeak& p) {
        // Python's float repr prints the shortest digits that give the same double back, where
        // std::to_string would stop at six decimals and show a small amplitude as zero.
        return "SpectralPeak(bin=" + py::repr(py::float_(p.bin)).cast<std::string>() +
               ", frequency=" + py::repr(py::float_(p.frequency)).cast<std::string>() +
               ", amplitude=" + py::repr(py::float_(p.amplitude)).cast<std::string>() + ")";
      });
}

void bindMeasurementWindow(py::module_& m) {
  // How the figures hang together, for the periodic Hann window of 4 points with weights 0, 0.5,
  // 1, 0.5: sum 2, sum of squares 1.5, coherent gain 2 / 4 = 0.5, noise bandwidth 4 * 1.5 / 2**2 =
  // 1.5 bins.
  py::class_<MeasurementWindow>(m, "MeasurementWindow",
                                "The weights of a measurement window and its calibration figures.")
      .def(py::init([](const py::object& window, std::size_t length, bool symmetric) {
             // create reports a bad length or beta as a failed Result, which valueOf raises, so no
             // half-made object reaches Python. A negative length is refused earlier, when
             // pybind11 converts it to size_t.
             return valueOf(MeasurementWindow::create(windowChoice(window, symmetric), length));
           }),
           "window"_a, "length"_a, py::kw_only(), "symmetric"_a = false,
           documented("The window of `length` points. ValueError for a length of 0, a Kaiser "
                      "beta outside 0 to 500,\nor memory that cannot be had.")
               .c_str())
      .def_property_readonly(
          "weights",
          [](py::object self) {
            // The getter takes self as a Python object and not as a C++ reference, because the
            // view below needs that object as its owner.
            const auto& w = self.cast<const MeasurementWindow&>();
            // Passing self as the base does two things: pybind11 refers to the weights and does
            // not copy them, and the array keeps the window alive for as long as the array itself
            // exists.
            py::array_t<double> view(static_cast<py::ssize_t>(w.size()), w.weights().data(), self);
            // pybind11 marks an array with such a base as writeable. Without clearing the flag,
            // Python code could write through the view into the weights of a window that is held
            // here as const.
            py::detail::array_proxy(view.ptr())->flags &=
                ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
            return view;
          },
          "The weights, a read-only view (no copy).")
      .def_property_readonly("sum", &MeasurementWindow::sum, "Sum of the weights.")
      .def_property_readonly("sum_of_squares", &MeasurementWindow::sumOfSquares,
                             "Sum of the squared weights.")
      .def_property_readonly("coherent_gain", &MeasurementWindow::coherentGain,
                             "Mean weight: the factor on a tone's on-bin amplitude (0.5 Hann).")
      .def_property_readonly("noise_bandwidth", &MeasurementWindow::noiseBandwidth,
                             "Equivalent noise bandwidth in bins: n sum(w**2) / sum(w)**2.")
      .def_property_readonly("main_lobe_half_width", &MeasurementWindow::mainLobeHalfWidth,
                             "Half the main lobe's width in bins, centre to first null.")
      .def("response", &MeasurementWindow::response, "offset"_a,
           "Amplitude response at `offset` bins from a tone relative to the response on it "
           "(1.0 at 0).")
      .def("__len__", &MeasurementWindow::size);
}

// The spectra of one record: the amplitude spectrum (with its scale) and kRecordSpectra.
void bindRecordSpectra(py::module_& m) {
  // For 1000 samples at an interval of 0.001 this gives 501 bins, 1 hertz apart, the last at 500
  // hertz.
  m.def(
      "amplitude_spectrum",
      [](const RealArray& x, double dt, const py::object& window, bool symmetric,
         const std::string& scale) {
        // Converted before spectrum() is entered, so an unknown scale is reported ahead of an
        // empty record, and the lambda that runs without the GIL holds a plain enum value.
        const AmplitudeScale chosen = amplitudeScale(scale);
        return spectrum(SpectrumArgs{x, dt, window, symmetric},
                        [chosen](const SpectrumPlan& plan, const SpectrumArgs& args,
                                 std::span<double> out, SpectrumWorkspace& workspace) {
                          return plan.amplitude(recordOf(args), chosen, out, workspace);
                        });
      },
      "x"_a, "sample_interval"_a = 1.0, py::kw_only(), "window"_a = "hann", "symmetric"_a = false,
      "scale"_a = "peak",
      documented(
          "One-sided amplitude spectrum of x: (frequencies in hertz, amplitudes), n // 2 + 1 bins\n"
          "of 1 / (n * sample_interval) hertz. scale 'peak': a cosine of amplitude A on a bin\n"
          "gives A (an offset c gives c at DC); 'rms': A / sqrt(2); 'peak_db', 'rms_db': 20 log10\n"
          "of those relative to 1 unit (-inf for an empty bin). Between bins a tone reads A times\n"
          "the window's response (spectral_peaks corrects it). ValueError for an empty record or\n"
          "a sample_interval that is not positive and finite.")
          .c_str());
  // The table's pointer is copied into the lambda, and both functions get the same arguments and
  // defaults, so a row supplies just a name, a computation and a text.
  for (const RecordSpectrum& row : kRecordSpectra) {
    m.def(
        row.name,
        [run = row.run](const RealArray& x, double dt, const py::object& window, bool symmetric) {
          return spectrum(SpectrumArgs{x, dt, window, symmetric}, run);
        },
        "x"_a, "sample_interval"_a = 1.0, py::kw_only(), "window"_a = "hann", "symmetric"_a = false,
        documented(row.doc).c_str());
  }
}

// Welch's averaged density and the spectral peaks, each with options of its own.
void bindWelchAndPeaks(py::module_& m) {
  m.def(
      "welch",
      [](const RealArray& x, double dt, std::size_t segmentLength, double overlap,
         const py::object& window, bool symmetric, const py::object& detrend) {
        // detrendOf runs while the arguments are being put together, so an unknown detrend raises
        // before a plan is looked up. The conversion reads a Python object and needs the GIL.
        return welch(SpectrumArgs{x, dt, window, symmetric},
                     WelchSegments{segmentLength, overlap, detrendOf(detrend)});
      },
      "x"_a, "sample_interval"_a = 1.0, py::kw_only(), "segment_length"_a = 256, "overlap"_a = 0.5,
      "window"_a = "hann", "symmetric"_a = false, "detrend"_a = "constant",
      documented(
          "As scipy.signal.welch(x, 1 / sample_interval, window, nperseg=segment_length,\n"
          "noverlap=int(overlap * segment_length + 0.5), detrend), with its defaults, but for an\n"
          "odd segment_length the default overlap of 0.5 overlaps (segment_length + 1) // 2\n"
          "samples where scipy's default overlaps segment_length // 2 (halves round up here, not\n"
          "to even as Python's round does).\n\n"
          "Welch's averaged power spectral density in unit**2 / Hz: (frequencies in hertz,\n"
          "densities), segment_length // 2 + 1 bins. Segments of segment_length samples start\n"
          "segment_length - int(overlap * segment_length + 0.5) samples apart, as many as fit.\n"
          "detrend: 'constant' takes each segment's mean off before the window, 'linear' its\n"
          "least-squares line, False nothing. ValueError for a record shorter than one\n"
          "segment, a segment length of 0, an overlap outside 0 to 0.95, an unknown detrend,\n"
          "or a sample_interval that is not positive and finite.")
          .c_str());
  // count is an upper limit and not a promise: the list holds as many peaks as were found, and a
  // count of 0 gives an empty one.
  m.def(
      "spectral_peaks",
      [](const RealArray& x, double dt, std::size_t count, double threshold,
         const py::object& window, bool symmetric) {
        return peaks(SpectrumArgs{x, dt, window, symmetric}, count, threshold);
      },
      "x"_a, "sample_interval"_a = 1.0, py::kw_only(), "count"_a = 8, "threshold"_a = 0.0,
      "window"_a = "hann", "symmetric"_a = false,
      documented(
          "The `count` largest local maxima of the amplitude spectrum above threshold (peak\n"
          "units), largest first, as SpectralPeak(bin, frequency in hertz, amplitude), each\n"
          "refined between bins by the window's own response, so an off-bin cosine of\n"
          "amplitude A reports A. DC and the last bin are never peaks; an empty list when none\n"
          "stands above the threshold. ValueError for an empty record.")
          .c_str());
}

}  // namespace

// SpectralPeak is registered before the function that returns it, so that the signature pybind11
// writes into the docstring of spectral_peaks can show the Python name and not the C++ type.
void bindSpectra(py::module_& m) {
  bindSpectralPeak(m);
  bindMeasurementWindow(m);
  bindRecordSpectra(m);
  bindWelchAndPeaks(m);
}

}  // namespace scopedsp::python
