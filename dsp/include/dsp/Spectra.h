// Calibrated one-sided spectra of a record in its own units: amplitude, power, power spectral
// density, Welch-averaged density, and a list of refined spectral peaks.
//
// A record x[0 .. n-1] sampled every `sampleInterval` seconds is windowed by w and transformed,
// X[k] = sum w[j] x[j] exp(-2 pi i j k / n), for bins k = 0 .. n/2 (n/2 + 1 bins, bin k at
// k / (n * sampleInterval) Hz). One-sided: every bin but DC (k = 0) and, for even n, Nyquist
// (k = n/2) carries the negative frequency's share as well (doubled in power); DC and Nyquist
// are not doubled.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

#include "dsp/FftPlan.h"
#include "dsp/MeasurementWindows.h"
#include "dsp/PlanThreads.h"
#include "dsp/Result.h"

namespace scopedsp {

// How amplitude bins are given. peak: a cosine of amplitude A on a bin gives A there (an offset
// c gives c at DC). rms: A / sqrt(2) (DC and Nyquist bins as in peak). The Db forms are
// 20 log10 of those relative to 1 unit (an empty bin gives -infinity).
enum class AmplitudeScale { peak, rms, peakDb, rmsDb };

// One peak of an amplitude spectrum.
struct SpectralPeak {
  double bin;        // refined position, in bins (fractional)
  double frequency;  // Hz: bin / (n * sampleInterval)
  double amplitude;  // peak units, corrected for the window's scalloping between bins
};

// A tone located between bins: its position in (fractional) bins and its amplitude corrected for
// the window's scalloping.
struct RefinedTone {
  double bin;
  double amplitude;
};

// Refines the local maximum at bin k (1 <= k < amplitudes.size() - 1) of an amplitude spectrum
// taken under `window` (any linear amplitude scale: peak, rms or unscaled magnitudes): finds the
// offset d in 0 ... 0.5 bin at which the window's response ratio response(1 - d) / response(d)
// equals the ratio of k's larger neighbour to k, and returns k +- d (towards that neighbour) and
// amplitudes[k] / response(d). For a clean tone under Hann the position is within 0.01 bin; a
// k at either end of the span is returned unrefined.
RefinedTone refinePeak(const MeasurementWindow& window, std::span<const double> amplitudes,
                       std::size_t k);

// Scratch memory for the calls of SpectrumPlan and WelchPlan, owned by the caller and reused
// from call to call, so that repeated calls take no new memory and touch no fresh pages. It grows
// to the largest call it has served (about 1.5 times the record length in complex elements, for
// a Welch plan its segment length) and keeps that size until release() or its end. One workspace
// serves one call at a time: give each thread its own, while the plans stay shared and
// read-only. A default-made workspace holds nothing; any plan of any length may use it.
class SpectrumWorkspace {
public:
  SpectrumWorkspace() noexcept = default;
  SpectrumWorkspace(SpectrumWorkspace&&) noexcept = default;
  SpectrumWorkspace& operator=(SpectrumWorkspace&&) noexcept = default;

  // Complex elements held now (0 until a call has needed some).
  std::size_t capacity() const noexcept { return capacity_; }
  // Gives the memory back; the next call takes it anew.
  void release() noexcept {
    memory_.reset();
    capacity_ = 0;
  }

private:
  friend class SpectrumPlan;
  friend class WelchPlan;
  // At least `count` elements (the memory held, or a new block when it is smaller); null when a
  // new block cannot be had (the old one is kept).
  std::complex<double>* take(std::size_t count) noexcept;

  std::unique_ptr<std::complex<double>[]> memory_;
  std::size_t capacity_ = 0;
};

// What is taken off each record (each Welch segment) before it is windowed, as scipy.signal's
// detrend argument. none: nothing. constant: the mean of the samples (their sum in index order
// divided by the count). linear: the least-squares line a + b (j - (n - 1) / 2), a being that
// mean and b = sum (j - (n - 1) / 2) x[j] / sum (j - (n - 1) / 2)^2 (0 for one sample).
enum class Detrend { none, constant, linear };

// The spectra of records of one length under one window. The window and the transform plan are
// built once; the plan is read-only while used (safe to share between threads). Every call takes
// its scratch memory for the call and fails, writing nothing, when it cannot get it; the
// overloads with a SpectrumWorkspace take it from there instead (same bits), growing it when it
// is too small.
class SpectrumPlan {
public:
  // Records of `length` samples windowed by `choice` (default periodic Hann). Fails for a
  // length of 0, a window that cannot be built, a window whose weights sum to zero (a symmetric
  // Hann or cosine window of 2 points), or memory that cannot be had.
  //
  // `threads` (default 1: the calling thread alone) lets the window and then the transform plan
  // be built on that many threads (MeasurementWindow::create, RealFftPlan::create). The plan is
  // bit for bit the same for every count; a thread that cannot be started leaves its work to
  // the calling thread.
  static Result<SpectrumPlan> create(std::size_t length, const WindowChoice& choice = {},
                                     PlanThreads threads = {});

  std::size_t length() const noexcept { return window_.size(); }
  std::size_t binCount() const noexcept { return window_.size() / 2 + 1; }
  const MeasurementWindow& window() const noexcept { return window_; }
  // Frequency in Hz of a (fractional) bin: bin / (length * sampleInterval).
  double binFrequency(double bin, double sampleInterval) const noexcept {
    return bin / (static_cast<double>(length()) * sampleInterval);
  }

  // Amplitude spectrum: |X[k]| * 2 / sum(w) (DC, Nyquist: |X[k]| / sum(w)) in `scale`. A cosine
  // of amplitude A exactly on bin k gives A at k in peak scale; between bins it gives A times
  // the window's response at the offset (use peaks() for the corrected amplitude). Writes out,
  // which must hold binCount() values, and returns it. Fails when record.size() != length() or
  // out.size() != binCount().
  Result<std::span<double>> amplitude(std::span<const double> record, AmplitudeScale scale,
                                      std::span<double> out) const;
  // Power spectrum in unit^2 per bin: |X[k]|^2 * 2 / sum(w)^2 (DC, Nyquist: not doubled). A
  // cosine of amplitude A on a bin gives A^2 / 2 there; its power over the main lobe sums to
  // A^2 / 2 times the noise bandwidth. With the rectangular window the bins sum to the record's
  // mean square (Parseval). Same sizes and failures as amplitude().
  Result<std::span<double>> power(std::span<const double> record, std::span<double> out) const;
  // Power spectral density in unit^2 / Hz: |X[k]|^2 * 2 * sampleInterval / sum(w^2) (DC,
  // Nyquist: not doubled). White noise of variance s^2 gives 2 s^2 * sampleInterval on average;
  // a cosine of amplitude A gives a lobe whose bins times the bin width sum to A^2 / 2. Fails
  // also for a sampleInterval that is not positive and finite.
  Result<std::span<double>> density(std::span<const double> record, double sampleInterval,
                                    std::span<double> out) const;
  // The out.size() largest local maxima of the amplitude spectrum above `threshold` (peak
  // units), largest first, bins 1 .. binCount() - 2 (DC and the last bin are never peaks). Each
  // is refined between bins by matching the ratio of its larger neighbour to it against the
  // window's own response (better than 0.01 bin for a clean tone under Hann) and its amplitude
  // divided by the response at that offset, so an off-bin cosine of amplitude A reports A.
  // Returns how many it wrote (0 when none stands above the threshold). Fails as density().
  Result<std::size_t> peaks(std::span<const double> record, double sampleInterval, double threshold,
                            std::span<SpectralPeak> out) const;

  // The same four with the caller's workspace.
  Result<std::span<double>> amplitude(std::span<const double> record, AmplitudeScale scale,
                                      std::span<double> out, SpectrumWorkspace& workspace) const;
  Result<std::span<double>> power(std::span<const double> record, std::span<double> out,
                                  SpectrumWorkspace& workspace) const;
  Result<std::span<double>> density(std::span<const double> record, double sampleInterval,
                                    std::span<double> out, SpectrumWorkspace& workspace) const;
  Result<std::size_t> peaks(std::span<const double> record, double sampleInterval, double threshold,
                            std::span<SpectralPeak> out, SpectrumWorkspace& workspace) const;

private:
  friend class WelchPlan;
  SpectrumPlan(MeasurementWindow window, RealFftPlan fft)
      : window_(std::move(window)), fft_(std::move(fft)) {}
  // Complex elements of scratch one transform needs: the bins and the transform's own scratch.
  std::size_t scratchSize() const noexcept { return binCount() + fft_.scratchSize(); }
  // (|X[k]|^2 * scale) * doubling (doubling 1 at DC and, even n, Nyquist) of the record,
  // detrended and windowed, into out (binCount() values), with scratchSize() elements of scratch.
  void scaledPowers(std::span<const double> record, Detrend detrend, double scale, double doubling,
                    std::span<double> out, std::complex<double>* scratch) const;
  // The amplitude spectrum of a record of the right length into out, unchecked.
  void amplitudeOf(std::span<const double> record, AmplitudeScale scale, std::span<double> out,
                   std::complex<double>* scratch) const;
  // The density of a record of the right length into out (binCount() values), unchecked.
  void densityOf(std::span<const double> record, Detrend detrend, double sampleInterval,
                 std::span<double> out, std::complex<double>* scratch) const;
  // The checks of every call; the reason, or null when the interval or the sizes fit.
  static const char* intervalFault(double sampleInterval) noexcept;
  const char* sizeFault(std::span<const double> record, std::span<double> out) const noexcept;

  MeasurementWindow window_;
  RealFftPlan fft_;
};

// Welch's averaged power spectral density: segments of segmentLength samples, each starting
// `step` samples after the one before (step = segmentLength - round(overlap * segmentLength)),
// as many as fit in the record, each windowed and its density taken as SpectrumPlan::density,
// and the densities averaged bin by bin. Before it is windowed each segment loses its mean
// (Detrend::constant, the default, as scipy.signal.welch), its least-squares line (linear) or
// nothing (none: a record's offset then shows at DC). Default window periodic Hann, overlap 50 %.
class WelchPlan {
public:
  // Fails for a segment length of 0, an overlap outside 0 ... 0.95 (or NaN), or a window or
  // plan that cannot be built. `threads` as for SpectrumPlan::create: the same plan for every
  // count, built on up to that many threads.
  static Result<WelchPlan> create(std::size_t segmentLength, double overlap = 0.5,
                                  const WindowChoice& choice = {}, PlanThreads threads = {},
                                  Detrend detrend = Detrend::constant);

  std::size_t segmentLength() const noexcept { return segment_.length(); }
  std::size_t step() const noexcept { return step_; }
  std::size_t binCount() const noexcept { return segment_.binCount(); }
  Detrend detrend() const noexcept { return detrend_; }
  // Segments a record of recordLength samples gives: 1 + (recordLength - segmentLength) / step,
  // 0 when the record is shorter than one segment.
  std::size_t segmentCount(std::size_t recordLength) const noexcept;

  // Averaged density in unit^2 / Hz, binCount() values, bin k at k / (segmentLength *
  // sampleInterval) Hz. White noise of variance s^2 gives 2 s^2 * sampleInterval on average; a
  // cosine of amplitude A gives a lobe whose bins times the bin width sum to A^2 / 2.
  // Fails, writing nothing, for a record shorter than one segment, out.size() != binCount(), a
  // sampleInterval that is not positive and finite, or scratch memory that cannot be had.
  Result<std::span<double>> density(std::span<const double> record, double sampleInterval,
                                    std::span<double> out) const;
  // The same with the caller's workspace.
  Result<std::span<double>> density(std::span<const double> record, double sampleInterval,
                                    std::span<double> out, SpectrumWorkspace& workspace) const;

private:
  WelchPlan(SpectrumPlan segment, std::size_t step, Detrend detrend)
      : segment_(std::move(segment)), step_(step), detrend_(detrend) {}

  SpectrumPlan segment_;
  std::size_t step_;
  Detrend detrend_;
};

}  // namespace scopedsp
