// Axis and tick maths of the plots: a range with round tick steps (1, 2 or 5 times a power of
// ten), the position of a value along it, and the text of its tick labels.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scopedsp::plot {

// Aim for about six intervals between tick labels, never more than kMaxTicks labels.
inline constexpr double kTargetIntervals = 6.0;
inline constexpr std::int32_t kMaxTicks = 64;

// An axis from low to high (low < high, both finite) with tick labels at the multiples of step
// that lie in the range; step is 1, 2 or 5 times 10^exponent.
struct Axis {
  double low = 0.0;
  double high = 1.0;
  double step = 1.0;
  std::int32_t exponent = 0;

  // Position of value between low (0) and high (1). Halving first keeps the difference finite
  // for a range that spans nearly all doubles.
  double fraction(double value) const {
    return (value * 0.5 - low * 0.5) / (high * 0.5 - low * 0.5);
  }
};

// The axis over [low, high] (finite, low < high) whose step is the round value nearest to a
// sixth of the range, but never below minimumStep (0 for no lower bound).
Axis makeAxis(double low, double high, double minimumStep);

// The value axis of a data range [lowest, highest] (finite, lowest <= highest): a margin of a
// twentieth of the range on each side, or, for a constant record, a tenth of the value (1 for
// values near zero); ends beyond the doubles are clamped to the largest finite ones.
Axis makeValueAxis(double lowest, double highest);

// Calls emit(value, position) for each tick of the axis in increasing order, position in 0 .. 1,
// at most kMaxTicks times.
template <class Emit>
void forEachTick(const Axis& axis, Emit emit);

// A tick label's text: fixed notation with as many decimals as the step needs, or exponent
// notation for very large or very fine values; zero is written "0", never "-0".
class TickLabel {
public:
  TickLabel(const Axis& axis, double value);
  std::string_view text() const { return {text_, size_}; }

private:
  char text_[400];
  std::size_t size_ = 0;
};

template <class Emit>
void forEachTick(const Axis& axis, Emit emit) {
  const double first = std::ceil(axis.low / axis.step);
  for (std::int32_t k = 0; k < kMaxTicks; ++k) {
    const double value = (first + k) * axis.step;
    if (value > axis.high) {
      break;
    }
    emit(value, axis.fraction(value));
  }
}

}  // namespace scopedsp::plot
