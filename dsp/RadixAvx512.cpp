// The eight-lane passes of the any-length FFT, compiled for AVX-512F; the plans call them only
// where the processor has AVX-512F.
#define SCOPEDSP_RADIX_TARGET __attribute__((target("avx512f")))
#include "detail/RadixKernels.h"

namespace scopedsp::radix_detail {

const PathKernels kAvx512Kernels = pathKernels<8>();

}  // namespace scopedsp::radix_detail
