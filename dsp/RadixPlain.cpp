// The one-pair-at-a-time passes of the any-length FFT: the reference for the other paths.
#define SCOPEDSP_RADIX_TARGET
#include "detail/RadixKernels.h"

namespace scopedsp::radix_detail {

const PathKernels kPlainKernels = pathKernels<1>();

}  // namespace scopedsp::radix_detail
