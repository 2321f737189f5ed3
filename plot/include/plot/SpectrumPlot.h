// The picture of a capture's spectra: one panel per channel, the amplitude in dB against
// frequency (a logarithmic axis when the fundamental lies below a fiftieth of the highest
// frequency shown, so that its harmonics would crowd the left of a linear one; else linear, in
// SI-prefixed hertz), the fundamental and the harmonics counted marked and numbered, the noise
// floor drawn, and a table of the tones' levels beside each panel.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string_view>

#include "plot/AtomicSave.h"
#include "plot/ChannelPlot.h"

namespace scopedsp::plot {

// A marked tone: order 1 for the fundamental, 2 ... for harmonics; frequency in Hz and level in
// the panel's dB.
struct ToneMark {
  double frequency = 0.0;
  double level = 0.0;
  std::int32_t order = 1;
};

// One channel's spectrum: points (frequency in Hz, ascending and > 0; level in dB, non-finite
// levels left out), the tones to mark, the noise floor (dB; NaN for none), the rows of its
// table, and a note said under the panel (why there are no tones, say). levelUnit names the dB
// ("dB re 1 V").
struct SpectrumTrace {
  std::string_view name;
  std::string_view levelUnit;
  std::span<const double> frequencies;
  std::span<const double> levels;
  std::span<const ToneMark> tones;
  double noiseFloor = std::numeric_limits<double>::quiet_NaN();
  std::span<const FigureRow> figures;
  std::string_view note;
};

// Writes the picture of traces, laid out like the channel picture (every text inside it, no two
// text boxes intersecting). A trace without points shows "no spectrum" and its note. Returns ok
// or writeFailed.
SaveStatus writeSpectrumPicture(std::FILE* out, const PictureText& text,
                                std::span<const SpectrumTrace> traces);

}  // namespace scopedsp::plot
