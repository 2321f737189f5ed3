// The converter metrics of one channel: fundamental, harmonic distortion, noise and dynamic
// range, from one windowed spectrum of the whole (gated) record.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ChannelMeasure.h"
#include "SpectralPlans.h"
#include "dsp/MeasurementWindows.h"
#include "measure/Fundamental.h"

namespace scopedsp::cli {

// Each converter row of the registry by name, with its value or the reason it has none, its
// family hN as h2 ... hN (dBc, N = options.harmonics). The window is options.window, the
// harmonics counted options.harmonics; with options.fullScale, enob is the full-scale figure.
// crossings are the pulse analysis's: a start for the fundamental when their periods agree
// (measure/Fundamental.h makes the whole choice). The plan comes from plans. One call per
// channel.
using SpectralFigures = std::map<std::string, Measurement, std::less<>>;
SpectralFigures measureSpectrum(const ChannelSignal& signal, const Options& options,
                                const CrossingEstimate& crossings, SpectralPlans& plans);

// "h2" ... for harmonic order 2 ... (the registry's family hN).
std::string harmonicName(int order);

// The window a --window name stands for (periodic), or nothing for an unknown name or one not
// offered for the converter figures; canonicalWindowName gives the name another spelling
// stands for ("blackman-harris-7": "blackman_harris7"), or nothing; spectralWindowNames the
// names there are, comma separated. Names and aliases are the window table's
// (dsp/WindowNames.h), shared with the Python module.
std::optional<WindowChoice> spectralWindow(std::string_view name);
std::optional<std::string_view> canonicalWindowName(std::string_view name);
std::string spectralWindowNames();

}  // namespace scopedsp::cli
