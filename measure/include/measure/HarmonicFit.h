// Least-squares fit of a tone and its harmonics (IEEE 1057, multi-harmonic form): an offset and
// the fundamental with harmonics 2 ... H at whole multiples of one frequency, which is refined
// inside the same fit. It resolves what a windowed spectrum cannot: records of one or two
// cycles, and tones whose harmonics are too close for the window's main lobe.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "dsp/Result.h"

namespace scopedsp {

// The highest harmonic order the converter figures and the fit take.
inline constexpr int kHighestHarmonicOrder = 50;

// One fitted term: amplitude * cos(2 pi order * frequency * j * sampleInterval + phase).
struct HarmonicTerm {
  int order = 0;
  double frequency = 0.0;  // Hz, order times the fundamental, folded into 0 ... fs/2
  double bins = 0.0;       // the same in bins of the record (cycles over its length)
  double amplitude = 0.0;  // peak, record units (>= 0); 0 when the term is not fitted
  double phase = 0.0;      // radians, -pi ... pi, at the first sample (of the unfolded term)
  // False for an order whose folded frequency lies within half a bin (1 / (2 n
  // sampleInterval)) of DC, fs/2 or a lower fitted order: the record cannot tell it from them,
  // so it is left out of the model.
  bool fitted = false;
};

struct HarmonicFit {
  double frequency = 0.0;         // Hz, the fundamental
  double bins = 0.0;              // the fundamental in bins of the record: the cycles it holds
  double radiansPerSample = 0.0;  // the fundamental, 2 pi frequency sampleInterval
  double offset = 0.0;            // record units
  // terms[0] is the fundamental, terms[k - 1] harmonic k, for k = 1 ... termCount.
  std::array<HarmonicTerm, kHighestHarmonicOrder> terms{};
  int termCount = 0;
  int fittedTerms = 0;  // terms with fitted set (the fundamental among them)
  int passes = 0;       // passes over the record the frequency refinement took
};

// How the refinement runs.
struct HarmonicFitOptions {
  // The highest harmonic fitted, 1 (the fundamental alone) ... kHighestHarmonicOrder.
  int highestHarmonic = 6;
  // Passes over the record at most; each is one Gauss-Newton step in the frequency with all
  // the amplitudes solved jointly. A start within a few hundredths of a bin settles in 3.
  int mostPasses = 20;
};

// Fits x[j] ~ offset + sum over k of a_k cos(2 pi k f t_j) + b_k sin(2 pi k f t_j), starting
// from startFrequency (Hz, within about a quarter of a bin of the tone) and refining f until a
// step moves it by less than 1e-6 of a bin or the passes run out. Fails for fewer than 16
// samples or fewer than four per unknown, a sample that is not finite, a sample interval that
// is not positive and finite, a start outside half a bin ... fs/2 less half a bin, options out
// of range, a model the record cannot determine (no tone: a zero or constant record), or a
// frequency that leaves 0 ... fs/2 while refined, or scratch memory that cannot be had.
Result<HarmonicFit> fitHarmonics(std::span<const double> record, double sampleInterval,
                                 double startFrequency, const HarmonicFitOptions& options = {});

// As fitHarmonics, the start given in bins of the record (cycles over its length, startFrequency
// times the record's duration): the same fit where frequencies in hertz would overflow the
// doubles (a sample interval near the smallest doubles).
Result<HarmonicFit> fitHarmonicsFromBins(std::span<const double> record, double sampleInterval,
                                         double startBins, const HarmonicFitOptions& options = {});

// The fitted model at sample j (the offset and every fitted term), for residuals: writes
// record[j] - model into residual (record.size() values) and returns the mean square of the
// residual after every term and after the offset and the fundamental alone.
struct FitResiduals {
  double afterAll = 0.0;          // mean square, record units squared
  double afterFundamental = 0.0;  // mean square of record - offset - fundamental
};
Result<FitResiduals> fitResiduals(std::span<const double> record, double sampleInterval,
                                  const HarmonicFit& fit, std::span<double> residual);

}  // namespace scopedsp
