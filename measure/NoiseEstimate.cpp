// The noise estimate and the quantisation test.
#include "detail/NoiseEstimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace scopedsp::pulse {

namespace {

// The median of values (the upper one of an even count); reorders them. values is not empty.
double median(std::vector<double>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The scale from a median absolute deviation to the standard deviation of Gaussian noise.
constexpr double kMadToSigma = 1.482602218505602;

// The medians are taken over every stride-th sample (or residual) of a long record, about this
// many of them: ample for a robust spread, and a few milliseconds at most.
constexpr std::size_t kMedianSamples = 1 << 14;

std::size_t strideOf(std::size_t count) {
  return std::max<std::size_t>(1, count / kMedianSamples);
}

// The pooled robust spread of the halves about their mode levels, and the share of the samples
// within half the amplitude between the mode levels of them, over every stride-th sample.
struct FlatSpread {
  double noise = 0.0;
  double inside = 0.0;
};

FlatSpread flatStateSpread(std::span<const double> samples, const SampleHistogram& histogram,
                           const HistogramStates& states) {
  const BinOf binOf(histogram);
  const double margin = (states.highMode - states.lowMode) / 2.0;
  const double bottom = states.lowMode - margin;
  const double top = states.highMode + margin;
  const std::size_t stride = strideOf(samples.size());
  std::size_t inside = 0;
  std::vector<double> lower;
  std::vector<double> upper;
  lower.reserve(samples.size() / stride + 1);
  upper.reserve(samples.size() / stride + 1);
  for (std::size_t k = 0; k < samples.size(); k += stride) {
    const double x = samples[k];
    inside += bottom <= x && x <= top ? 1 : 0;
    if (binOf(x) < states.splitBin) {
      lower.push_back(std::abs(x - states.lowMode));
    } else {
      upper.push_back(std::abs(x - states.highMode));
    }
  }
  // Pooled relative to the larger spread, so that spreads near the largest double do not
  // overflow their squares.
  const double lowerSpread = lower.empty() ? 0.0 : kMadToSigma * median(lower);
  const double upperSpread = upper.empty() ? 0.0 : kMadToSigma * median(upper);
  const double larger = std::max(lowerSpread, upperSpread);
  const auto taken = static_cast<double>(lower.size() + upper.size());
  double pooled = 0.0;
  if (larger > 0.0) {
    const double a = lowerSpread / larger;
    const double b = upperSpread / larger;
    pooled = larger * std::sqrt((static_cast<double>(lower.size()) * a * a +
                                 static_cast<double>(upper.size()) * b * b) /
                                taken);
  }
  return {pooled, static_cast<double>(inside) / taken};
}

// 1 / (0.6745 * sqrt(70)): sqrt(70) is the norm of the residual's weights 1 -4 6 -4 1.
constexpr double kResidualToSigma = 1.0 / (0.6744897501960817 * 8.366600265340756);

// scale: a power of two that keeps the residuals of samples near the largest double finite.
double localFitNoise(std::span<const double> x, double scale) {
  if (x.size() < 5) {
    return 0.0;
  }
  const std::size_t stride = strideOf(x.size());
  std::vector<double> residuals;
  residuals.reserve((x.size() - 4) / stride + 1);
  for (std::size_t k = 2; k + 2 < x.size(); k += stride) {
    const double r = (scale * x[k - 2] + scale * x[k + 2]) -
                     4.0 * (scale * x[k - 1] + scale * x[k + 1]) + 6.0 * (scale * x[k]);
    residuals.push_back(std::abs(r));
  }
  return kResidualToSigma * median(residuals) / scale;
}

// Whether a quarter of the inner runs of equal samples are one sample long.
bool toggles(std::span<const double> x) {
  std::size_t runs = 0;
  std::size_t single = 0;
  std::size_t runStart = 0;
  bool first = true;
  for (std::size_t k = 1; k < x.size(); ++k) {
    if (x[k] != x[k - 1]) {
      if (!first) {
        ++runs;
        single += k - runStart == 1 ? 1 : 0;
      }
      first = false;
      runStart = k;
    }
  }
  return runs > 0 && 4 * single >= runs;
}

// The smallest difference between the distinct values (the samples lie in lowest .. highest),
// when it is at least minimum; 0 when a smaller one is found.
double codeStepAtLeast(std::span<const double> x, double minimum, double lowest, double highest) {
  // A few distinct values are kept sorted; more than fit in the range at a spacing of minimum
  // prove a smaller step without sorting the record (a noisy record after a few samples).
  const double fitting = (highest - lowest) / minimum + 2.0;
  constexpr double kKept = 64.0;
  std::vector<double> distinct;
  if (fitting < kKept) {
    for (const double v : x) {
      const auto at = std::lower_bound(distinct.begin(), distinct.end(), v);
      if (at == distinct.end() || *at != v) {
        distinct.insert(at, v);
        if (static_cast<double>(distinct.size()) > fitting) {
          return 0.0;
        }
      }
    }
  } else {
    distinct.assign(x.begin(), x.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  }
  double step = highest - lowest;
  for (std::size_t k = 1; k < distinct.size(); ++k) {
    step = std::min(step, distinct[k] - distinct[k - 1]);
  }
  return step >= minimum ? step : 0.0;
}

}  // namespace

NoiseEstimate estimateNoise(std::span<const double> samples, const SampleHistogram& histogram,
                            const HistogramStates& states) {
  // The residual's weights sum to 16 in magnitude: a sixteenth of the sums' scale keeps it
  // finite.
  const double fitted = localFitNoise(samples, histogram.sumScale / 16.0);
  if (!states.candidate) {
    return {fitted, false};
  }
  const FlatSpread spread = flatStateSpread(samples, histogram, states);
  // Nine tenths of the samples within half an amplitude of the states, and a spread about them
  // that noise explains (within 4 times the local fit's noise) or that is small enough for the
  // states to stand apart from it, a twelfth of the amplitude (what a settling edge or ringing
  // leaves: a first-order response settling over a third of each half period spreads its
  // states by some 5 %). A sine's halves spread by a fifth of its amplitude.
  constexpr double kInside = 0.9;
  constexpr double kSpreadOverFit = 4.0;
  constexpr double kSpreadOverAmplitude = 1.0 / 12.0;
  const double amplitude = states.highMode - states.lowMode;
  const bool flat =
      spread.inside >= kInside &&
      spread.noise <= std::max(kSpreadOverFit * fitted, kSpreadOverAmplitude * amplitude);
  return {flat ? spread.noise : fitted, flat};
}

std::optional<double> quantisationStep(std::span<const double> samples, double amplitude,
                                       double minimum, double maximum) {
  // Levels that are means of the samples near them can sit a rounding off the codes.
  constexpr double kTolerance = 1e-9;
  if (!(amplitude > 0.0)) {
    return std::nullopt;
  }
  const double step =
      codeStepAtLeast(samples, amplitude / 2.0 * (1.0 - kTolerance), minimum, maximum);
  if (step > 0.0 && toggles(samples)) {
    return step;
  }
  return std::nullopt;
}

}  // namespace scopedsp::pulse
