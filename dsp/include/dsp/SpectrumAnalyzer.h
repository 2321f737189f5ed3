// SpectrumAnalyzerPlan: doFFT's spectrum analyser prepared once for a record length and a
// window, for records analysed over and over.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "dsp/Result.h"
#include "dsp/SignalDsp.h"

namespace scopedsp {

// Holds the window's weights, computed once, and the scratch of the transform, obtained once
// and reused by every run. A run gives bit for bit what SignalDsp::doFFT(out, in, window, count)
// gives for the same record: the record padded with zeros to the next power of two, the mean
// over all padded points removed, the window applied over the padded length, the unscaled
// forward transform, count magnitudes |X[k]| (a cosine of amplitude A at bin k gives A n / 2
// with n the padded length) and the fundamental as a fractional bin.
//
// A run writes the plan's scratch, so one plan is not for use from several threads at once:
// give each thread a plan of its own. Plans can be moved, not copied; a plan moved from may only
// be assigned to or destroyed.
class SpectrumAnalyzerPlan {
public:
  // A plan for records of count samples (1 .. 2^30) weighted by `window` (COSIN .. NOWIN).
  // Fails, saying why, for a count or a window outside those ranges, and when the weights or
  // the scratch (three arrays of the padded length) cannot be obtained.
  static Result<SpectrumAnalyzerPlan> create(std::int32_t count, WindowKind window);

  SpectrumAnalyzerPlan(SpectrumAnalyzerPlan&&) noexcept;
  SpectrumAnalyzerPlan& operator=(SpectrumAnalyzerPlan&&) noexcept;
  SpectrumAnalyzerPlan(const SpectrumAnalyzerPlan&) = delete;
  SpectrumAnalyzerPlan& operator=(const SpectrumAnalyzerPlan&) = delete;
  ~SpectrumAnalyzerPlan();

  // The record length the plan analyses, and the padded length n of its transform.
  std::int32_t count() const noexcept;
  std::int32_t transformLength() const noexcept;
  WindowKind window() const noexcept;
  // The window's weights over the padded length, as the window's builder writes them.
  std::span<const double> weights() const noexcept;

  // Analyses in[0 .. count - 1]: writes the count magnitudes to out[0 .. count - 1] and returns
  // the fundamental, findPeak over the first count / 2 magnitudes (0.0 when nothing stands out,
  // as for a constant record; NaN magnitudes, from a NaN or infinite sample, give 0.0 too). out
  // may be the input array. Fails, writing nothing, when in or out holds fewer than count
  // elements.
  Result<double> run(std::span<double> out, std::span<const double> in);

private:
  struct Storage;
  explicit SpectrumAnalyzerPlan(std::unique_ptr<Storage> storage) noexcept;

  std::unique_ptr<Storage> storage_;
};

}  // namespace scopedsp
