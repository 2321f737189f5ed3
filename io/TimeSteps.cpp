#include "detail/TimeSteps.h"

namespace scopedsp::io_detail {

void TimeSteps::keep(double step) noexcept {
  // When the store is full, every second kept step goes and the stride doubles: the store
  // fills at step 65536 * stride, a multiple of the doubled stride, so that step is kept too.
  if (keptCount_ == kKeptSteps) {
    for (std::size_t i = 0; i < kKeptSteps / 2; ++i) {
      kept_[i] = kept_[2 * i];
    }
    keptCount_ = kKeptSteps / 2;
    stride_ *= 2;
  }
  kept_[keptCount_++] = step;
  untilKept_ = stride_;
}

double TimeSteps::median() noexcept {
  if (keptCount_ == 0) {
    return 0.0;
  }
  double* const begin = kept_.get();
  double* const end = begin + keptCount_;
  const std::size_t half = keptCount_ / 2;
  std::nth_element(begin, begin + half, end);
  const double upper = begin[half];
  if (keptCount_ % 2 != 0) {
    return upper;
  }
  const double lower = *std::max_element(begin, begin + half);
  return lower + (upper - lower) / 2;
}

}  // namespace scopedsp::io_detail
