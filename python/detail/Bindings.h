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

// scopedsp.read_capture, read_text_capture, Capture, Channel.
void bindCapture(pybind11::module_& module);

// scopedsp.PulseAnalysis, Statistics and a function per pulse and transition measurement.
void bindPulse(pybind11::module_& module);

// scopedsp.converter_metrics, thd, snr, sinad, sfdr, enob and fit_sine.
void bindConverter(pybind11::module_& module);

// scopedsp.measure_file, measure_files, write_table and ROW_COLUMNS: the front panel's rows.
void bindFleet(pybind11::module_& module);
// scopedsp.jitter and scopedsp.eye.
void bindTiming(pybind11::module_& module);

// scopedsp.write_report: the interactive report of one capture (needs bindFleet first).
void bindReport(pybind11::module_& module);

// __reduce__ for the result objects (Capture, Channel, ...), so that they pickle.
void bindPickling(pybind11::module_& module);

}  // namespace scopedsp::python
