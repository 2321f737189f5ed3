// Which implementation of the mixed-radix stages this processor runs.
#include "detail/RadixPaths.h"

namespace scopedsp::radix_detail {

bool radixAvx2Supported() {
#if SCOPEDSP_RADIX_X86_PATHS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

StagesRunner fastestStagesRunner() {
#if SCOPEDSP_RADIX_X86_PATHS
  if (radixAvx2Supported()) {
    return runStagesAvx2;
  }
#endif
  return runStagesBaseline;
}

}  // namespace scopedsp::radix_detail
