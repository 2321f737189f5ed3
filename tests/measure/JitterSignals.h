// Generated clocks and data for the jitter and eye tests: edge lists with known jitter, sampled
// clocks with raised-cosine edges, and PRBS7 NRZ through a first-order low-pass filter. The
// random numbers come from std::mt19937_64 (its output is fixed by the standard) through
// Box-Muller, so every compiler gives the same signals.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "measure/Jitter.h"

namespace scopedsp::test {

// Standard normal deviates, reproducible on every standard library.
class Gaussian {
public:
  explicit Gaussian(std::uint64_t seed) : engine_(seed) {}
  double operator()() {
    if (hasSpare_) {
      hasSpare_ = false;
      return spare_;
    }
    const double u1 = (static_cast<double>(engine_() >> 11) + 0.5) * 0x1.0p-53;
    const double u2 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    const double radius = std::sqrt(-2.0 * std::log(u1));
    spare_ = radius * std::sin(2.0 * std::numbers::pi * u2);
    hasSpare_ = true;
    return radius * std::cos(2.0 * std::numbers::pi * u2);
  }

private:
  std::mt19937_64 engine_;
  double spare_ = 0.0;
  bool hasSpare_ = false;
};

// The rising edges of a clock of `period` seconds: t_n = n period + offset(n) + sigma g_n.
template <class Offset>
std::vector<Edge> risingEdges(std::size_t count, double period, double sigma, std::uint64_t seed,
                              Offset offset) {
  Gaussian gauss(seed);
  std::vector<Edge> edges;
  edges.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) * period;
    edges.push_back({t + offset(t) + sigma * gauss(), Polarity::rising});
  }
  return edges;
}

// The 127-bit PRBS7 sequence (x^7 + x^6 + 1) repeated to `count` bits, seed 0x7f.
inline std::vector<int> prbs7(std::size_t count) {
  std::vector<int> bits(count);
  unsigned state = 0x7f;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned bit = ((state >> 6) ^ (state >> 5)) & 1U;
    state = ((state << 1) | bit) & 0x7fU;
    bits[i] = static_cast<int>(bit);
  }
  return bits;
}

// NRZ levels 0 / 1 of `bits`, `samplesPerUi` samples per bit, through the first-order low-pass
// y' = (x - y) / tau (tau in UI), solved exactly between samples (the input is constant there),
// starting settled at the first bit, plus Gaussian noise of `noise` (in amplitude units).
inline std::vector<double> filteredNrz(const std::vector<int>& bits, std::size_t samplesPerUi,
                                       double tau, double noise, std::uint64_t seed) {
  Gaussian gauss(seed);
  std::vector<double> samples;
  samples.reserve(bits.size() * samplesPerUi);
  const double decay = std::exp(-1.0 / (static_cast<double>(samplesPerUi) * tau));
  double y = bits.front();
  for (const int bit : bits) {
    for (std::size_t s = 0; s < samplesPerUi; ++s) {
      samples.push_back(y + noise * gauss());
      y = bit + (y - bit) * decay;
    }
  }
  return samples;
}

constexpr double kSineClockFrequency = 10e6;
constexpr double kSineClockPeriod = 1.0 / kSineClockFrequency;

// A sine clock of `periods` periods: around its rising crossing n T and its falling crossing
// (n + 1/2) T, each quarter period on either side is sin(2 pi f (t - shift)) with that
// crossing's own shift (Gaussian of sigma plus a sinusoid of pjAmplitude at pjFrequency), so
// each crossing lies exactly where its shift puts it.
inline std::vector<double> jitteredSine(std::size_t periods, double sampleInterval, double sigma,
                                        std::uint64_t seed, double pjAmplitude = 0.0,
                                        double pjFrequency = 0.0) {
  test::Gaussian gauss(seed);
  std::vector<double> shifts(2 * periods + 2);
  for (std::size_t m = 0; m < shifts.size(); ++m) {
    const double t = static_cast<double>(m) * kSineClockPeriod / 2;
    shifts[m] = sigma * gauss() + pjAmplitude * std::sin(2 * std::numbers::pi * pjFrequency * t);
  }
  const auto count = static_cast<std::size_t>(
      std::llround(static_cast<double>(periods) * kSineClockPeriod / sampleInterval));
  std::vector<double> samples(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) * sampleInterval;
    // Half periods centred on the crossings: crossing m at m T / 2.
    const auto m = static_cast<std::size_t>(std::floor(t / (kSineClockPeriod / 2) + 0.5));
    samples[k] = std::sin(2 * std::numbers::pi * kSineClockFrequency * (t - shifts[m]));
  }
  return samples;
}

}  // namespace scopedsp::test
