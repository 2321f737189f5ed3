// Least-squares sine fits of a record (IEEE 1057 / 1241): three parameters at a known
// frequency, four parameters with the frequency fitted too.
#pragma once

#include <cstddef>
#include <span>

#include "dsp/Result.h"

namespace scopedsp {

// The fitted x[j] ~ offset + amplitude cos(2 pi frequency j sampleInterval + phase), and what it
// leaves over.
struct SineFit {
  double frequency = 0.0;    // Hz
  double amplitude = 0.0;    // peak, record units (>= 0)
  double offset = 0.0;       // record units
  double phase = 0.0;        // radians, -pi ... pi, at the first sample
  double residualRms = 0.0;  // rms of x[j] minus the fit, record units
  // 10 log10((amplitude^2 / 2) / residualRms^2): everything that is not the sine counts as
  // noise and distortion. +inf for an exact fit.
  double sinadDb = 0.0;
  double enob = 0.0;   // (sinadDb - 1.76) / 6.02
  int iterations = 0;  // four-parameter steps taken; 0 for the three-parameter fit
};

// Three-parameter fit at `frequency` Hz: linear least squares for the cosine, sine and offset
// terms. Fails for fewer than 3 samples, a sample that is NaN or infinite, a sample interval that
// is not positive and finite, a frequency not strictly between 0 and half the sample rate, or a
// fit that has no single answer (a frequency whose cosine and sine the record cannot tell
// apart).
Result<SineFit> fitSineAtFrequency(std::span<const double> record, double sampleInterval,
                                   double frequency);

// Four-parameter fit: starts from `initialFrequency` Hz and refines amplitude, phase, offset
// and frequency by Gauss-Newton steps until the frequency moves by less than 1e-12 of a bin
// (at most 50 steps). Fails as fitSineAtFrequency, and when the steps do not settle or leave
// 0 ... fs/2. The start must lie within about half a bin of the tone.
Result<SineFit> fitSine(std::span<const double> record, double sampleInterval,
                        double initialFrequency);

// Four-parameter fit started from the record's spectrum: the largest peak above DC of its
// Hann-windowed spectrum, refined between bins. Fails also for fewer than 16 samples or a record
// without a peak.
Result<SineFit> fitSine(std::span<const double> record, double sampleInterval);

}  // namespace scopedsp
