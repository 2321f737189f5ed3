// Which implementation of the any-length FFT's passes this processor runs.
#include "detail/RadixPaths.h"

namespace scopedsp::radix_detail {

bool radixAvx2Supported() {
#if SCOPEDSP_RADIX_X86_PATHS
  // Fills in the processor data the check reads, which a call made before static constructors run
  // could otherwise find unset.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool radixAvx512Supported() {
#if SCOPEDSP_RADIX_X86_PATHS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}

const PathKernels& fastestKernels() {
#if SCOPEDSP_RADIX_X86_PATHS
  // Widest first: a processor with AVX-512F also has AVX2, so testing AVX2 first would leave the
  // eight-lane kernels unused.
  if (radixAvx512Supported()) {
    return kAvx512Kernels;
  }
  if (radixAvx2Supported()) {
    return kAvx2Kernels;
  }
#endif
  return kBaselineKernels;
}

}  // namespace scopedsp::radix_detail
