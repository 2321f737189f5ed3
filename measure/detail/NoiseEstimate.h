// The noise of a record, estimated apart from its levels, and the quantisation test of its two
// states. Internal to the measurement library.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "SampleHistogram.h"

namespace scopedsp::pulse {

// The rms noise of the samples in signal units, and whether the histogram's candidate states
// (see HistogramStates) are flat states. The candidates are flat when nine tenths of the samples
// lie within half the amplitude between the two mode levels of them, and the samples' spread
// about them is what noise explains: 1.4826 times the median absolute deviation of each half's
// samples (those of the bins below states.splitBin, and the others) from its mode level, pooled
// over the halves by their sample counts, is at most 4 times the local fit's noise or a
// twelfth of the amplitude. The noise is that spread with flat states; without, the residual
// of a local quadratic fit over five samples, x[k-2] - 4 x[k-1] + 6 x[k] - 4 x[k+1] + x[k+2],
// whose median absolute value divided by 0.6745 * sqrt(70) is the rms of white noise; a smooth
// waveform hardly moves it (a sine at 10 samples per period gives about 1 % of its amplitude).
// That is 0 for fewer than five samples. The medians and the share within half the amplitude
// are taken over every k-th sample (or residual) with k = max(1, count / 16384): all of them
// up to 32767 samples. Throws
// std::bad_alloc when memory runs out.
struct NoiseEstimate {
  double noise = 0.0;
  bool flat = false;
};
NoiseEstimate estimateNoise(std::span<const double> samples, const SampleHistogram& histogram,
                            const HistogramStates& states);

// The record's code step when its two states are no more than two code steps apart and the
// samples toggle between codes as a quantised flat line does; nothing otherwise. The code step
// is the smallest difference between distinct sample values; the samples toggle when at least
// a quarter of the runs of equal consecutive samples (the first and the last run left out) are
// a single sample long. A clean two-valued square wave, whose runs are its half periods, does
// not toggle. minimum and maximum are the samples' extremes. Throws std::bad_alloc when memory
// runs out.
std::optional<double> quantisationStep(std::span<const double> samples, double amplitude,
                                       double minimum, double maximum);

}  // namespace scopedsp::pulse
