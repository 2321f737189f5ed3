// Synthetic records with known transitions for the pulse and transition measurement tests:
// pulses with linear edges at chosen instants, first- and second-order step responses, and
// sines. Times are in samples unless a test scales them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace pulse_test {

inline constexpr double kPi = 3.141592653589793;

// One high pulse: 1 from `rise` to `fall` (positions in samples), 0 elsewhere, each edge a
// straight line `ramp` samples long centred on its instant (a step when ramp is 0). The 50 %
// crossings of the edges' straight lines are exactly rise and fall. Pulses may lie partly or
// wholly outside the record.
struct Pulse {
  double rise;
  double fall;
};

inline double edgeValue(double t, double instant, double ramp) {
  if (ramp == 0.0) {
    return t >= instant ? 1.0 : 0.0;
  }
  return std::clamp((t - instant) / ramp + 0.5, 0.0, 1.0);
}

inline std::vector<double> pulseTrain(std::size_t count, const std::vector<Pulse>& pulses,
                                      double ramp) {
  std::vector<double> record(count, 0.0);
  for (const Pulse& pulse : pulses) {
    const double from = std::max(0.0, std::floor(pulse.rise - ramp));
    const double to =
        std::clamp(std::ceil(pulse.fall + ramp) + 1.0, 0.0, static_cast<double>(count));
    for (auto i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(to); ++i) {
      const double t = static_cast<double>(i);
      record[i] = std::min(edgeValue(t, pulse.rise, ramp), 1.0 - edgeValue(t, pulse.fall, ramp));
    }
  }
  return record;
}

// Pulses of a periodic wave: rising at first + k * period, high for duty * period.
inline std::vector<Pulse> periodicPulses(double first, double period, double duty,
                                         std::size_t cycles) {
  std::vector<Pulse> pulses;
  for (std::size_t k = 0; k < cycles; ++k) {
    const double rise = first + static_cast<double>(k) * period;
    pulses.push_back({rise, rise + duty * period});
  }
  return pulses;
}

// Gaussian noise of standard deviation sigma added to every sample, from a fixed seed.
inline void addNoise(std::vector<double>& record, double sigma, unsigned seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, sigma);
  for (double& x : record) {
    x += normal(engine);
  }
}

// The unit step response of a first-order system with time constant tau (samples), the step
// at `step`; falling gives 1 minus it.
inline std::vector<double> firstOrderStep(std::size_t count, double step, double tau,
                                          bool falling) {
  std::vector<double> record(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) - step;
    const double rise = t < 0.0 ? 0.0 : 1.0 - std::exp(-t / tau);
    record[i] = falling ? 1.0 - rise : rise;
  }
  return record;
}

// The unit step response of a second-order system with damping zeta < 1 and natural angular
// frequency omega (radians per sample), the step at `step`.
inline double secondOrderResponse(double t, double zeta, double omega) {
  if (t < 0.0) {
    return 0.0;
  }
  const double root = std::sqrt(1.0 - zeta * zeta);
  return 1.0 - std::exp(-zeta * omega * t) / root * std::sin(omega * root * t + std::acos(zeta));
}

inline std::vector<double> secondOrderStep(std::size_t count, double step, double zeta,
                                           double omega) {
  std::vector<double> record(count);
  for (std::size_t i = 0; i < count; ++i) {
    record[i] = secondOrderResponse(static_cast<double>(i) - step, zeta, omega);
  }
  return record;
}

// offset + sin(2 pi (i + phase) / K): rising zero crossings at i = m K - phase.
inline std::vector<double> sine(std::size_t count, double samplesPerCycle, double phase,
                                double offset) {
  std::vector<double> record(count);
  for (std::size_t i = 0; i < count; ++i) {
    record[i] = offset + std::sin(2.0 * kPi * (static_cast<double>(i) + phase) / samplesPerCycle);
  }
  return record;
}

}  // namespace pulse_test
