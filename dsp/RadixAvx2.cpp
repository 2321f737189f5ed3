// The four-lane passes of the any-length FFT, compiled for AVX2; the plans call them only where
// the processor has AVX2.
#define SCOPEDSP_RADIX_TARGET __attribute__((target("avx2")))
#include "detail/RadixKernels.h"

namespace scopedsp::radix_detail {

const PathKernels kAvx2Kernels = pathKernels<4>();

}  // namespace scopedsp::radix_detail
