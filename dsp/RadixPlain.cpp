// The one-pair-at-a-time stages of the mixed-radix transform: the reference for the other paths.
#define SCOPEDSP_RADIX_TARGET
#include "detail/RadixKernels.h"

namespace scopedsp::radix_detail {

Split runStagesPlain(const Stage* stages, int count, Split data, Split work) {
  return runStages<1>(stages, count, data, work);
}

}  // namespace scopedsp::radix_detail
