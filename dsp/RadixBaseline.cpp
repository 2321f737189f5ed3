// The two-lane stages of the mixed-radix transform: baseline instructions only, so they run on
// every processor.
#define SCOPEDSP_RADIX_TARGET
#include "detail/RadixKernels.h"

namespace scopedsp::radix_detail {

Split runStagesBaseline(const Stage* stages, int count, Split data, Split work) {
  return runStages<2>(stages, count, data, work);
}

}  // namespace scopedsp::radix_detail
