// Welch averaging: the densities of overlapping segments, each detrended and windowed, averaged
// bin by bin.
#include <cmath>
#include <complex>
#include <cstddef>
#include <span>
#include <utility>

#include "dsp/Spectra.h"

namespace scopedsp {

Result<WelchPlan> WelchPlan::create(std::size_t segmentLength, double overlap,
                                    const WindowChoice& choice, PlanThreads threads,
                                    Detrend detrend) {
  using R = Result<WelchPlan>;
  // Written as a negated range test so that a NaN overlap, for which both comparisons are false,
  // is refused too.
  if (!(overlap >= 0.0 && overlap <= 0.95)) {
    return R::failure("the overlap must lie in 0 ... 0.95");
  }
  if (detrend != Detrend::none && detrend != Detrend::constant && detrend != Detrend::linear) {
    return R::failure("unknown detrend");
  }
  Result<SpectrumPlan> segment = SpectrumPlan::create(segmentLength, choice, threads);
  if (!segment) {
    return R::failure(segment.reason());
  }
  // Rounded to the nearest sample, halves up: 0.5 of 1001 gives 501 shared samples and a step of
  // 500.
  const auto shared =
      static_cast<std::size_t>(std::llround(overlap * static_cast<double>(segmentLength)));
  // Rounding can make the whole segment shared: length 4 at 0.95 gives 3.8, hence 4, and a
  // difference of 0. The floor of 1 keeps segmentCount from dividing by zero.
  const std::size_t step = segmentLength - shared > 0 ? segmentLength - shared : 1;
  return WelchPlan(std::move(*segment), step, detrend);
}

// Counts whole segments only. With length 256 and step 128, a record of 1000 gives 1 + 744 / 128 =
// 6; the last one ends at 896 and the remaining 104 samples go unused. The length test comes first
// because the unsigned subtraction would wrap.
std::size_t WelchPlan::segmentCount(std::size_t recordLength) const noexcept {
  return recordLength < segmentLength() ? 0 : 1 + (recordLength - segmentLength()) / step_;
}

Result<std::span<double>> WelchPlan::density(std::span<const double> record, double sampleInterval,
                                             std::span<double> out) const {
  SpectrumWorkspace workspace;
  return density(record, sampleInterval, out, workspace);
}

// Every failure returns before out is touched, so the caller's previous contents survive it.
Result<std::span<double>> WelchPlan::density(std::span<const double> record, double sampleInterval,
                                             std::span<double> out,
                                             SpectrumWorkspace& workspace) const {
  using R = Result<std::span<double>>;
  const std::size_t segments = segmentCount(record.size());
  if (segments == 0) {
    return R::failure("the record is shorter than one segment");
  }
  if (out.size() != binCount()) {
    return R::failure("the output must hold segmentLength / 2 + 1 bins");
  }
  if (const char* fault = SpectrumPlan::intervalFault(sampleInterval)) {
    return R::failure(fault);
  }
  // One block for the call: the segment's transform scratch, then one segment's density and the
  // sums (binCount() doubles each, binCount() complex elements together). The sums build up
  // there, so that out is written only at the end.
  const std::size_t bins = binCount();
  std::complex<double>* scratch = workspace.take(segment_.scratchSize() + bins);
  if (scratch == nullptr) {
    return R::failure("out of memory for a segment's density");
  }
  // A std::complex<double> array may be accessed as pairs of doubles, so the bins extra elements
  // give 2 * bins doubles: one takes the first half, sums the second.
  double* const one = reinterpret_cast<double*>(scratch + segment_.scratchSize());
  double* const sums = one + bins;
  for (std::size_t k = 0; k < bins; ++k) {
    sums[k] = 0.0;
  }
  for (std::size_t s = 0; s < segments; ++s) {
    // Overwrites one on each pass; its storage starts just past the scratchSize() elements at the
    // front of the block.
    segment_.densityOf(record.subspan(s * step_, segmentLength()), detrend_, sampleInterval,
                       {one, bins}, scratch);
    for (std::size_t k = 0; k < bins; ++k) {
      sums[k] += one[k];
    }
  }
  for (std::size_t k = 0; k < bins; ++k) {
    out[k] = sums[k] / static_cast<double>(segments);
  }
  return out;
}

}  // namespace scopedsp
