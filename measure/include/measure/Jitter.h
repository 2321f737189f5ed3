// Timing jitter of a clock or of NRZ data from its edge times: the time interval error of every
// edge against an ideal clock (a least-squares line or a software clock recovery loop), period
// and cycle-to-cycle jitter, the error of runs of N periods, duty-cycle distortion, the spectrum
// of the time interval error, and its random and deterministic parts by the dual-Dirac model
// with the total jitter at a bit error ratio.
//
// The edges are the interpolated mesial (50 %) crossings of the pulse analysis
// (measure/Transitions.h): its transitions have hysteresis between the proximal and the distal
// level, so noise near the mesial level makes no extra edge. Edge lists can also be given
// directly (analyzeEdges), which is how most known answers are checked.
//
// Times are in seconds. Every rms is a standard deviation about the mean (divisor count - 1).
// No exception leaves these functions: an allocation failure is returned as "out of memory".
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dsp/Result.h"
#include "measure/Transitions.h"

namespace scopedsp {

// Which edges a clock's jitter is taken on. Data signals use every crossing unless told.
enum class EdgeSelection { rising, falling, both };

// One edge: its mesial crossing instant (seconds) and its direction.
struct Edge {
  double time = 0.0;
  Polarity polarity = Polarity::rising;
};

// The ideal clock the edges are compared with.
struct ClockModel {
  enum class Kind { linearFit, pll };
  Kind kind = Kind::linearFit;
  // For Kind::pll: 1 (a proportional loop: tracks phase, keeps the fitted period) or 2 (a
  // proportional-integral loop: tracks phase and frequency).
  int order = 2;
  // For Kind::pll: the -3 dB corner of the loop's jitter transfer, Hz. Must be positive and at
  // most a tenth of the edge rate (the per-edge update follows the continuous loop only there).
  double loopBandwidth = 0.0;
  // For a second-order loop: its damping factor (positive; one so large that the per-edge
  // loop would be unstable is refused).
  double damping = 0.707;

  // The least-squares line through edge time against edge index (the default).
  static ClockModel linearFit() noexcept { return {}; }
  // A software clock recovery loop, started locked at the period and phase of the linear fit
  // over its first time constant (1 / loopBandwidth) of edges: no lock-in transient.
  static ClockModel pll(int order, double loopBandwidth, double damping = 0.707) noexcept {
    return {Kind::pll, order, loopBandwidth, damping};
  }
};

// Q(BER) = inverse standard normal CDF at 1 - ber: Q(1e-12) = 7.034. NaN outside (0, 0.5).
double qOfBer(double ber) noexcept;

// Options of the jitter analysis.
struct JitterOptions {
  // Edges used: empty means rising for a clock, both for data.
  std::optional<EdgeSelection> edges;
  // The ideal clock.
  ClockModel clock = ClockModel::linearFit();
  // Set for NRZ data: the bit rate in bit/s, or 0 to estimate it from the crossings. Unset: a
  // clock, whose consecutive selected edges are consecutive clock edges.
  std::optional<double> bitRate;
  // The N of each n-period error (each at least 1).
  std::vector<std::size_t> nPeriods{2, 10, 50};
  // Bit error ratio of the total jitter, in (0, 0.5).
  double ber = 1e-12;
  // The fewest edges the dual-Dirac tail fit accepts.
  std::size_t minimumTailEdges = 1000;
  // Fraction of the edges in each tail of the fit, in (0, 0.5).
  double tailFraction = 0.10;
  // Whether the jitter spectrum is taken (an FFT of the TIE sequence). The transform's plan of
  // a length up to 2^20 points is kept for the next spectrum of that length (one plan, shared
  // by the threads, and each thread's scratch up to 64 MB; a 499,999-point spectrum keeps
  // about 46 MB of it): the channels and records of one capture share a length, and the plan
  // of a length without small factors costs several transforms.
  bool spectrum = true;
};

// The dual-Dirac fit of the TIE distribution: each tail, over its outermost tailFraction of the
// edges, is fitted on a Q scale as rho * N(mu, sigma) (left: cumulative probability, right: the
// probability above), rho fitted too (a grid over (tail fraction, 1], then golden sections).
// A weight below 1 is kept only when its residual is at least four times smaller than that of
// rho = 1: on a purely Gaussian sample a free weight follows the order statistics' noise and
// turns it into deterministic jitter. Seconds except rho.
struct DualDirac {
  double muLeft = 0.0, sigmaLeft = 0.0, rhoLeft = 1.0;
  double muRight = 0.0, sigmaRight = 0.0, rhoRight = 1.0;
  double rj = 0.0;  // (sigmaLeft + sigmaRight) / 2: the random jitter, rms
  double dj = 0.0;  // muRight - muLeft: the deterministic jitter DJ(dd)
  double tj = 0.0;  // dj + 2 Q(ber) rj
  double ber = 1e-12;
  std::size_t tailEdges = 0;  // edges in each tail
};

// A periodic component of the jitter spectrum.
struct JitterLine {
  double frequency = 0.0;  // Hz
  double amplitude = 0.0;  // seconds, peak
};

// The amplitude spectrum of the TIE sequence, peak scaled (a sinusoidal TIE of amplitude A
// shows A), Hann window, the edge rate (bit rate for data, whose TIE is interpolated onto every
// bit) as its sample rate; bin k at k * binWidth Hz.
struct JitterSpectrum {
  double binWidth = 0.0;           // Hz
  std::vector<double> amplitudes;  // seconds, peak
  // Up to five largest local maxima, refined between bins, largest first.
  std::vector<JitterLine> lines;
};

// The n-period error for one N: t_{i + N} - t_i - N * mean period over every overlapping run.
struct NPeriodError {
  std::size_t n = 0;
  Result<Statistics> error = Result<Statistics>::failure("not computed");
};

// What analyzeEdges / analyzeJitter give. Each figure is there or says why it is not.
struct JitterAnalysis {
  EdgeSelection edges = EdgeSelection::rising;
  bool data = false;
  // Seconds: the clock period (the UI for data) from the linear fit.
  double period = 0.0;
  // Per used edge, in time order: its time, clock index (bit index for data) and ideal time.
  std::vector<double> edgeTimes;
  std::vector<long long> edgeIndices;
  std::vector<double> idealTimes;
  // TIE per edge (edge time - ideal time), seconds; stddev is tie_rms.
  Result<Statistics> tie = Result<Statistics>::failure("not computed");
  Result<double> tieRms = Result<double>::failure("not computed");
  Result<double> tiePp = Result<double>::failure("not computed");
  // period - mean period per period (clocks only); its stddev is period_jitter_rms.
  Result<Statistics> periodJitter = Result<Statistics>::failure("not computed");
  Result<double> periodJitterRms = Result<double>::failure("not computed");
  Result<double> periodJitterPp = Result<double>::failure("not computed");
  // period_{i+1} - period_i (same polarity), signed, per pair (clocks only).
  Result<Statistics> cycleToCycle = Result<Statistics>::failure("not computed");
  Result<double> cycleToCycleRms = Result<double>::failure("not computed");
  Result<double> cycleToCycleMax = Result<double>::failure("not computed");  // max |difference|
  std::vector<NPeriodError> nPeriodErrors;
  // Mean positive width - mean negative width, seconds, signed (clocks only; every edge).
  Result<double> dutyCycleDistortion = Result<double>::failure("not computed");
  Result<JitterSpectrum> spectrum = Result<JitterSpectrum>::failure("not computed");
  Result<DualDirac> dualDirac = Result<DualDirac>::failure("not computed");
};

// The jitter of an edge list (any order; sorted by time first). The selection of options.edges
// is applied; duty-cycle distortion uses every edge. Fails, saying why, for an option out of
// range, a non-finite edge time, edges that span 1e150 s or more (their statistics would
// overflow), fewer than 3 selected edges ("3 edges needed, 2 found"), a
// bit rate that cannot be estimated, or a PLL bandwidth above a tenth of the edge rate. Figures
// that do not apply (periods of data, a tail fit on fewer than minimumTailEdges edges) are
// failed Results inside a successful analysis.
Result<JitterAnalysis> analyzeEdges(std::span<const Edge> edges, const JitterOptions& options = {});

// The edges of a pulse analysis: the mesial instant and polarity of every transition.
std::vector<Edge> edgesOf(const PulseAnalysis& analysis);

// The jitter of an analysed record: analyzeEdges on its transitions, and for data a bit rate
// (given or estimated) at most half the sample rate. Fails also for a record without
// transitions ("no transitions: the record is constant" or the analysis's reason).
Result<JitterAnalysis> analyzeJitter(const PulseAnalysis& analysis,
                                     const JitterOptions& options = {});
// The same on a record, analysed with pulseOptions first.
Result<JitterAnalysis> analyzeJitter(const Record& record, const JitterOptions& options = {},
                                     const PulseOptions& pulseOptions = {});

}  // namespace scopedsp
