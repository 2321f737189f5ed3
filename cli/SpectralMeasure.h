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

namespace scopedsp::cli {

inline constexpr std::string_view kSpectralMeasurementNames[] = {"fundamental_frequency",
                                                                 "fundamental_amplitude",
                                                                 "thd",
                                                                 "thd_percent",
                                                                 "snr",
                                                                 "sinad",
                                                                 "sfdr",
                                                                 "enob"};

// Each spectral measurement by name, with its value or the reason it has none. The window is
// options.window, the harmonics counted options.harmonics; with options.fullScale, enob is the
// full-scale figure. fundamentalHint (Hz, 0 for none) is the frequency the pulse analysis
// found: the fundamental is then sought there rather than at the largest component, which in
// a record of few periods of a pulse train can be a harmonic. The plan comes from plans.
using SpectralFigures = std::map<std::string, Measurement, std::less<>>;
SpectralFigures measureSpectrum(const ChannelSignal& signal, const Options& options,
                                double fundamentalHint, SpectralPlans& plans);

// The window a --window name stands for (periodic), or nothing for an unknown name; and the
// names there are, comma separated. The names are those of the Python module
// ("blackman_harris7"); canonicalWindowName gives the name another spelling stands for
// ("blackman-harris-7"), or nothing for an unknown one.
std::optional<WindowChoice> spectralWindow(std::string_view name);
std::optional<std::string_view> canonicalWindowName(std::string_view name);
// The name another spelling of a window stands for ("blackman-harris-7": "blackman_harris7"),
// or name itself; the Python module reads its window names through it too.
std::string_view windowAlias(std::string_view name);
std::string spectralWindowNames();

}  // namespace scopedsp::cli
