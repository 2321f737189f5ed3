/*
 * Chooses axis limits and a tick step of 1, 2 or 5 times a power of ten, and formats tick labels
 * to suit. The step's exponent is kept in the axis because TickLabel derives its number of digits
 * from it.
 */
#include "plot/PlotAxis.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace scopedsp::plot {

namespace {

double clampToFinite(double value) {
  if (value > DBL_MAX) {
    return DBL_MAX;
  }
  if (value < -DBL_MAX) {
    return -DBL_MAX;
  }
  return value;
}

}  // namespace

Axis makeAxis(double low, double high, double minimumStep) {
  Axis axis;
  axis.low = low;
  axis.high = high;
  // Halving before subtracting keeps the span finite even from -DBL_MAX to DBL_MAX.
  double rawStep = (high * 0.5 - low * 0.5) / (kTargetIntervals * 0.5);
  if (rawStep < minimumStep) {
    rawStep = minimumStep;
  }
  double exponent = std::floor(std::log10(rawStep));
  // A raw step of 0.03 has exponent -2 and mantissa 3, giving a step of 0.02.
  const double mantissa = rawStep / std::pow(10.0, exponent);
  double multiple = 10.0;
  if (mantissa < 1.5) {
    multiple = 1.0;
  } else if (mantissa < 3.5) {
    multiple = 2.0;
  } else if (mantissa < 7.5) {
    multiple = 5.0;
  }
  // Ten becomes 1 with the next exponent, so 0.08 yields step 0.1 and labels with one decimal, not
  // two.
  if (multiple == 10.0) {
    multiple = 1.0;
    exponent += 1.0;
  }
  // rawStep is a positive finite double, so the exponent lies within about -324 .. 308.
  axis.exponent = static_cast<std::int32_t>(exponent);
  axis.step = multiple * std::pow(10.0, exponent);
  return axis;
}

Axis makeValueAxis(double lowest, double highest) {
  const double largest =
      std::fabs(lowest) > std::fabs(highest) ? std::fabs(lowest) : std::fabs(highest);
  const double halfSpan = highest * 0.5 - lowest * 0.5;
  double margin = halfSpan * 0.1;
  // A flat record still needs a height: constant 5 gets 4.5 to 5.5, constant 0 gets -1 to 1.
  if (halfSpan <= largest * 1e-12 || halfSpan < 1e-300) {
    margin = largest > 1e-290 ? largest * 0.1 : 1.0;
  }
  return makeAxis(clampToFinite(lowest - margin), clampToFinite(highest + margin), 0.0);
}

TickLabel::TickLabel(const Axis& axis, double value) {
  if (value == 0.0) {
    value = 0.0;  // no "-0"
  }
  const double largest = std::fmax(std::fabs(axis.low), std::fabs(axis.high));
  const std::int32_t decimals = axis.exponent < 0 ? -axis.exponent : 0;
  std::to_chars_result end{};
  if (largest < 1e9 && decimals <= 9) {
    end = std::to_chars(text_, text_ + sizeof text_, value, std::chars_format::fixed, decimals);
  } else {
    // Enough digits to tell neighbouring ticks apart: limit 5e12 with step exponent 11 gives one.
    std::int32_t digits =
        static_cast<std::int32_t>(std::floor(std::log10(largest))) - axis.exponent;
    digits = digits < 0 ? 0 : (digits > 16 ? 16 : digits);
    end = std::to_chars(text_, text_ + sizeof text_, value, std::chars_format::scientific, digits);
  }
  size_ = static_cast<std::size_t>(end.ptr - text_);
}

}  // namespace scopedsp::plot
