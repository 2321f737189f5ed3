// Any-length real transform plan: direct evaluation until the fast plans are merged in.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <new>
#include <span>

#include "dsp/Result.h"

namespace scopedsp {

class RealFftPlan {
public:
  static Result<RealFftPlan> create(std::size_t n) {
    if (n == 0) {
      return Result<RealFftPlan>::failure("length 0");
    }
    RealFftPlan plan;
    plan.n_ = n;
    plan.twiddles_.reset(new (std::nothrow) std::complex<double>[n]);
    if (!plan.twiddles_) {
      return Result<RealFftPlan>::failure("out of memory");
    }
    for (std::size_t j = 0; j < n; ++j) {
      const double angle =
          -2.0 * 3.141592653589793 * static_cast<double>(j) / static_cast<double>(n);
      plan.twiddles_[j] = {std::cos(angle), std::sin(angle)};
    }
    return plan;
  }
  std::size_t size() const noexcept { return n_; }
  bool forward(std::span<const double> in, std::span<std::complex<double>> out) const {
    if (in.size() != n_ || out.size() != n_ / 2 + 1) {
      return false;
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
      std::complex<double> sum = 0.0;
      std::size_t m = 0;
      for (std::size_t j = 0; j < n_; ++j) {
        sum += in[j] * twiddles_[m];
        m += k;
        if (m >= n_) {
          m -= n_;
        }
      }
      out[k] = sum;
    }
    return true;
  }

private:
  std::size_t n_ = 0;
  std::unique_ptr<std::complex<double>[]> twiddles_;
};

}  // namespace scopedsp
