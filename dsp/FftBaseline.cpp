// The two-lane FFT path: baseline instructions only, so it runs on every processor.
#define SCOPEDSP_FFT_TARGET
#include "detail/FftTransform.h"

namespace scopedsp::fft_detail {

void baselineTransform(double* real, double* imag, std::int32_t m, std::int32_t inverse) {
  vectorTransform<2>(real, imag, m, inverse);
}

}  // namespace scopedsp::fft_detail
