// Cosines and sines of a tone at successive samples by angle addition instead of a library sine
// per term and sample: each block of kReseedSamples samples starts from angles computed in long
// double and steps by a complex rotation, so the rounding a rotation adds (about 1e-16 a step)
// stays below 1e-12 of the amplitude.
#pragma once

#include <cmath>
#include <cstddef>

namespace scopedsp::detail {

inline constexpr std::size_t kReseedSamples = 2048;

// The 2 pi remainder of `angle`, taken in long double so that the angle of a late sample keeps
// its fraction of a turn.
inline double reducedAngle(long double angle) {
  constexpr long double kTurn = 6.283185307179586476925286766559L;
  const long double turns = angle / kTurn;
  // Rounded by a conversion (the library's rounding call saves and restores the floating-point
  // environment, which costs more than the rest); beyond 2^62 turns by the library.
  const long double whole =
      std::fabs(turns) < 4.0e18L
          ? static_cast<long double>(static_cast<long long>(turns + (turns < 0.0L ? -0.5L : 0.5L)))
          : std::nearbyint(turns);
  return static_cast<double>(angle - kTurn * whole);
}

// cos and sin of omega * (first + i) + phase for i = 0, 1, ...: value() then advance().
class Rotor {
public:
  Rotor() = default;
  // omega in rad per sample, first the position of the first sample (any origin), phase added
  // to every angle.
  Rotor(long double omega, long double first, long double phase = 0.0L)
      : re_(std::cos(reducedAngle(omega * first + phase))),
        im_(std::sin(reducedAngle(omega * first + phase))),
        stepRe_(std::cos(reducedAngle(omega))),
        stepIm_(std::sin(reducedAngle(omega))) {}
  double cos() const { return re_; }
  double sin() const { return im_; }
  void advance() {
    const double re = re_ * stepRe_ - im_ * stepIm_;
    im_ = re_ * stepIm_ + im_ * stepRe_;
    re_ = re;
  }

private:
  double re_ = 1.0;
  double im_ = 0.0;
  double stepRe_ = 1.0;
  double stepIm_ = 0.0;
};

}  // namespace scopedsp::detail
