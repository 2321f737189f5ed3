// Division by a power of two done as a multiplication, with the same bits.
#pragma once

#include <cmath>

namespace scopedsp {

// 1 / s when s is a power of two (of either sign) whose reciprocal is a double as well, else
// 0.0. For such an s, x / s and x * (1 / s) are the same real number x * 2^-k, rounded once by
// the same rule, so they are the same double for every x, zeros, infinities, subnormals and
// NaNs included; the multiplication costs a fraction of the division.
inline double exactReciprocal(double s) {
  int exponent = 0;
  if (std::fabs(std::frexp(s, &exponent)) != 0.5) {
    return 0.0;  // not a power of two, or zero, infinite or NaN
  }
  const double reciprocal = 1.0 / s;
  return std::isfinite(reciprocal) ? reciprocal : 0.0;
}

}  // namespace scopedsp
