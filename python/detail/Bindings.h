// The parts of the module, one function per C++ interface it exposes.
#pragma once

#include <pybind11/pybind11.h>

namespace scopedsp::python {

// scopedsp.signaldsp: the SignalDsp array API (windows, fft, doFFT, statistics, searches).
void bindSignalDsp(pybind11::module_& module);

// scopedsp.wavemeasure: the WaveMeasure measurements.
void bindWaveMeasure(pybind11::module_& module);

// scopedsp.rfft, irfft, fft, ifft: the any-length FFT plans.
void bindFft(pybind11::module_& module);

// scopedsp.amplitude_spectrum, power_spectrum, psd, welch, spectral_peaks, MeasurementWindow.
void bindSpectra(pybind11::module_& module);

}  // namespace scopedsp::python
