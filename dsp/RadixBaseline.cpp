// The two-lane passes of the any-length FFT: baseline instructions only, so they run on every
// processor.
#define SCOPEDSP_RADIX_TARGET
#include "detail/RadixKernels.h"

namespace scopedsp::radix_detail {

const PathKernels kBaselineKernels = pathKernels<2>();

}  // namespace scopedsp::radix_detail
