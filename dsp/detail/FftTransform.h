// The vectorised FFT, written once for W lanes (2, 4 or 8 doubles per register): the driver
// that runs the pass plan (FftPassPlan.h) with the kernels of this folder.
//
// Included by one source file per instruction set, which defines SCOPEDSP_FFT_TARGET first (a
// target attribute, or nothing for the baseline). Everything here has internal linkage, so each
// of those files gets its own copy compiled for its instruction set.
//
// The results equal the plain loop bit for bit. A butterfly is the same expression on each lane:
//   tr = re[p]*wr - im[p]*wi,  ti = re[p]*wi + im[p]*wr,
//   re[p] = re[i] - tr,  im[p] = im[i] - ti,  re[i] = re[i] + tr,  im[i] = im[i] + ti,
// every product rounded on its own (the build never contracts a*b+c), the twiddle (1, 0)
// included, and each twiddle is the value the stage's recurrence gives for that group by the
// very same steps. What changes is only the order of butterflies that do not depend on each
// other.
#pragma once

#include <cstdint>

#include "FftBitReversal.h"
#include "FftPassPlan.h"
#include "FftPasses.h"
#include "FftPaths.h"
#include "FftTwiddles.h"
#include "FftVector.h"

namespace scopedsp::fft_detail {
namespace {

template <int W>
SCOPEDSP_FFT_TARGET void vectorTransform(double* re, double* im, std::int32_t m,
                                         std::int32_t inverse) {
  if (m < kSmallestVectorLog2) {
    plainTransform(re, im, m, inverse);
    return;
  }
  const std::int64_t n = std::int64_t{1} << m;
  const SplitArrays data{re, im};
  const std::int32_t blockLast = lastBlockStage(m);
  const PassPlan plan = planTransform(m);

  // Twiddles of stages 1 .. blockLast, each stage's recurrence run in full.
  alignas(64) double tableRe[std::int64_t{1} << kLargestBlockLog2];
  alignas(64) double tableIm[std::int64_t{1} << kLargestBlockLog2];
  const TwiddleTable table{tableRe, tableIm};
  for (std::int32_t top = blockLast; top >= 1; top -= 4) {
    fillTable(table, top, top >= 4 ? 4 : top);
  }
  FirstStageTwiddles<W> first;
  for (int k = 1; k < 8; ++k) {
    first.wr[k] = broadcast<W>(tableRe[k]);
    first.wi[k] = broadcast<W>(tableIm[k]);
  }
  const bool inverseSteps = inverse != 0;
  const int widePasses = plan.widePassCount;
  const std::int32_t lastStages = widePasses > 0 ? plan.widePasses[widePasses - 1] : 0;

  // The last wide pass's cursor starts are computed ahead, a few steps at each of the
  // 3 (8 / W) places per tile where the bit reversal offers them (about 2^(m-7) tile pairs).
  CursorStarts last;
  last.prepare(m - lastStages + 1, widePasses > 0 ? lastStages : 1);
  const std::int64_t places = ((n >> 7) > 0 ? (n >> 7) : 1) * 2 * 3 * (8 / W);
  const std::int64_t aheadSteps = (last.total + places - 1) / places;

  reverseAndFirstStages<W>(data, m, inverseSteps, first, last, aheadSteps);
  const std::int64_t blockSize = std::int64_t{1} << blockLast;
  for (std::int64_t base = 0; base < n; base += blockSize) {
    std::int32_t s = kFusedStages + 1;
    for (int p = 0; p < plan.blockPassCount; ++p) {
      const bool lastPass = widePasses == 0 && p + 1 == plan.blockPassCount;
      runTablePass<W>(plan.blockPasses[p], data, base, base + blockSize,
                      Pass{s, lastPass && inverseSteps}, table);
      s += plan.blockPasses[p];
    }
  }
  std::int32_t s = blockLast + 1;
  for (int p = 0; p < widePasses; ++p) {
    const bool lastPass = p + 1 == widePasses;
    CursorStarts starts;
    if (lastPass) {
      last.finish();
    } else {
      starts.prepare(s, plan.widePasses[p]);
      starts.finish();
    }
    runWidePass<W>(plan.widePasses[p], data, n, Pass{s, lastPass && inverseSteps},
                   lastPass ? last : starts);
    s += plan.widePasses[p];
  }
}

}  // namespace
}  // namespace scopedsp::fft_detail
