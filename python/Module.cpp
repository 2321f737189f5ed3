// The module `scopedsp`: the library's operations on numpy arrays.
#include <pybind11/pybind11.h>

#include "detail/Bindings.h"

// Runs once, at the first import; an exception from any bind call makes that import fail. pybind11
// converts default argument values while a function is being defined, so a type used as a default
// must be registered by an earlier call. Check this before changing the order.
PYBIND11_MODULE(scopedsp, module) {
  // Every record is a numpy array: without numpy nothing here can be called, so say so at
  // import, naming the interpreter the module was built for (another one may have numpy).
  try {
    pybind11::module_::import("numpy");
  } catch (const pybind11::error_already_set&) {
    // Replaces whatever Python error the numpy import raised by an ImportError. The interpreter
    // macro must expand to a string literal, as it is joined to the text at compile time.
    throw pybind11::import_error(
        "scopedsp needs numpy (Debian: python3-numpy); this module was built "
        "for " SCOPEDSP_PYTHON_INTERPRETER);
  }
  module.doc() =
      "Signal processing and measurements for digital-oscilloscope records.\n\n"
      "Records are one-dimensional numpy arrays: float64 C-contiguous arrays are read in place,\n"
      "other real arrays are converted once. Results are new numpy arrays. Errors in the input\n"
      "raise TypeError or ValueError with the library's reason.\n\n"
      "Captures: read_capture, read_text_capture (Capture, Channel).\n"
      "Pulse measurements (IEEE 181): PulseAnalysis and rise_time, fall_time, frequency, period,\n"
      "overshoot, ... (measurement_names()), each as Statistics over all occurrences.\n"
      "Converter tests: converter_metrics, thd, snr, sinad, sfdr, enob, fit_sine.\n"
      "Fleets of captures: measure_file (the front panel's rows of one file), measure_files\n"
      "(many, on Dask), write_table.\n"
      "Transforms: rfft, irfft, fft, ifft (any length).\n"
      "Spectra: amplitude_spectrum, power_spectrum, psd, welch, spectral_peaks,\n"
      "MeasurementWindow.\n\n"
      "Submodules:\n"
      "  signaldsp    the SignalDsp array API with its exact results (windows, fft, do_fft,\n"
      "               statistics, level searches)\n"
      "  wavemeasure  the WaveMeasure scope measurements with their exact results\n";
  module.attr("__version__") = SCOPEDSP_VERSION;
  scopedsp::python::bindFft(module);
  scopedsp::python::bindSpectra(module);
  scopedsp::python::bindCapture(module);
  scopedsp::python::bindPulse(module);
  scopedsp::python::bindConverter(module);
  // Besides its C++ functions this runs Python source in the module's dict, so an error in that
  // source also surfaces at import.
  scopedsp::python::bindFleet(module);
  scopedsp::python::bindPickling(module);
  scopedsp::python::bindReport(module);
  scopedsp::python::bindTiming(module);
  // A submodule has a namespace of its own, so its fft does not replace the fft that bindFft has
  // put in the parent.
  pybind11::module_ signaldsp = module.def_submodule(
      "signaldsp", "The SignalDsp array API: results bit for bit those of the C++ library.");
  scopedsp::python::bindSignalDsp(signaldsp);
  pybind11::module_ wavemeasure = module.def_submodule(
      "wavemeasure", "The WaveMeasure measurements: results bit for bit those of the C++ library.");
  scopedsp::python::bindWaveMeasure(wavemeasure);
}
