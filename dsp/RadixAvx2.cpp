// The four-lane stages of the mixed-radix transform, compiled for AVX2; the plans call them only
// where the processor has AVX2.
#define SCOPEDSP_RADIX_TARGET __attribute__((target("avx2")))
#include "detail/RadixKernels.h"

namespace scopedsp::radix_detail {

SCOPEDSP_RADIX_TARGET Split runStagesAvx2(const Stage* stages, int count, Split data, Split work) {
  return runStages<4>(stages, count, data, work);
}

}  // namespace scopedsp::radix_detail
