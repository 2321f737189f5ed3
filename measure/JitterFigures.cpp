// The figures of a clock's periods (period jitter, cycle to cycle, n-period error), its
// duty-cycle distortion, and the spectrum of a TIE sequence.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "detail/JitterMath.h"
#include "detail/OccurrenceStatistics.h"
#include "dsp/Spectra.h"

namespace scopedsp::jitter {

namespace {

// The occurrences' range, max - min.
double spread(const Statistics& statistics) {
  return statistics.max - statistics.min;
}

// The largest spectrum length taken (a data record's TIE on every bit).
constexpr std::size_t kLongestSpectrum = std::size_t{1} << 27;

}  // namespace

void periodFigures(std::span<const double> times, std::size_t stride,
                   std::span<const std::size_t> nPeriods, JitterAnalysis& analysis) {
  std::vector<double> periods;
  for (std::size_t i = 0; i + stride < times.size(); ++i) {
    periods.push_back(times[i + stride] - times[i]);
  }
  if (periods.size() < 2) {
    const char* reason = "fewer than two periods";
    analysis.periodJitter = Result<Statistics>::failure(reason);
    analysis.periodJitterRms = analysis.periodJitterPp = Result<double>::failure(reason);
  }
  double sum = 0.0;
  for (const double period : periods) {
    sum += period;
  }
  const double meanPeriod = periods.empty() ? 0.0 : sum / static_cast<double>(periods.size());
  if (periods.size() >= 2) {
    std::vector<double> deviations;
    deviations.reserve(periods.size());
    for (const double period : periods) {
      deviations.push_back(period - meanPeriod);
    }
    analysis.periodJitter = pulse::statisticsOf(std::move(deviations), "no period");
    analysis.periodJitterRms = analysis.periodJitter->stddev;
    analysis.periodJitterPp = spread(*analysis.periodJitter);
  }
  std::vector<double> differences;
  double largest = 0.0;
  for (std::size_t i = 0; i + stride < periods.size(); ++i) {
    differences.push_back(periods[i + stride] - periods[i]);
    largest = std::max(largest, std::abs(differences.back()));
  }
  analysis.cycleToCycle = pulse::statisticsOf(std::move(differences), "fewer than three periods");
  if (analysis.cycleToCycle) {
    analysis.cycleToCycleRms = analysis.cycleToCycle->stddev;
    analysis.cycleToCycleMax = largest;
  } else {
    analysis.cycleToCycleRms = analysis.cycleToCycleMax =
        Result<double>::failure(analysis.cycleToCycle.reason());
  }
  for (const std::size_t n : nPeriods) {
    const std::size_t reach = n * stride;
    std::vector<double> errors;
    for (std::size_t i = 0; i + reach < times.size(); ++i) {
      errors.push_back(times[i + reach] - times[i] - static_cast<double>(n) * meanPeriod);
    }
    NPeriodError entry;
    entry.n = n;
    if (errors.size() < 2) {
      entry.error = Result<Statistics>::failure("N = " + std::to_string(n) + " needs " +
                                                std::to_string(reach + 2) + " edges, " +
                                                std::to_string(times.size()) + " found");
    } else {
      entry.error = pulse::statisticsOf(std::move(errors), "no run");
    }
    analysis.nPeriodErrors.push_back(std::move(entry));
  }
}

Result<double> dutyCycleDistortion(std::span<const Edge> edges) {
  double positive = 0.0;
  double negative = 0.0;
  std::size_t positives = 0;
  std::size_t negatives = 0;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    if (edges[i].polarity == edges[i + 1].polarity) {
      continue;
    }
    const double width = edges[i + 1].time - edges[i].time;
    if (edges[i].polarity == Polarity::rising) {
      positive += width;
      ++positives;
    } else {
      negative += width;
      ++negatives;
    }
  }
  if (positives == 0 || negatives == 0) {
    return Result<double>::failure("no positive and negative width: both edge polarities needed");
  }
  return positive / static_cast<double>(positives) - negative / static_cast<double>(negatives);
}

Result<JitterSpectrum> tieSpectrum(std::span<const long long> indices, std::span<const double> tie,
                                   double period) {
  const auto length = static_cast<std::size_t>(indices.back() - indices.front()) + 1;
  if (length < 8) {
    return Result<JitterSpectrum>::failure("fewer than 8 clock periods: no jitter spectrum");
  }
  if (length > kLongestSpectrum) {
    return Result<JitterSpectrum>::failure("the TIE spans more than 2^27 clock periods");
  }
  std::vector<double> uniform(length);
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < tie.size(); ++i) {
    const long long gap = indices[i + 1] - indices[i];
    for (long long j = 0; j < gap; ++j) {
      const double value =
          tie[i] + (tie[i + 1] - tie[i]) * static_cast<double>(j) / static_cast<double>(gap);
      uniform[static_cast<std::size_t>(indices[i] - indices.front() + j)] = value;
      sum += value;
    }
  }
  uniform.back() = tie.back();
  sum += tie.back();
  const double mean = sum / static_cast<double>(length);
  for (double& value : uniform) {
    value -= mean;
  }
  auto plan = SpectrumPlan::create(length);
  if (!plan) {
    return Result<JitterSpectrum>::failure(plan.reason());
  }
  JitterSpectrum spectrum;
  spectrum.binWidth = 1.0 / (static_cast<double>(length) * period);
  spectrum.amplitudes.resize(plan->binCount());
  if (auto amplitudes = plan->amplitude(uniform, AmplitudeScale::peak, spectrum.amplitudes);
      !amplitudes) {
    return Result<JitterSpectrum>::failure(amplitudes.reason());
  }
  // A line stands at least ten times above the median bin (the noise floor): the five largest
  // local maxima above it, each refined between bins by the window's response.
  const std::vector<double>& bins = spectrum.amplitudes;
  std::vector<double> sorted = bins;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  const double threshold = 10.0 * sorted[sorted.size() / 2];
  std::vector<std::size_t> maxima;
  for (std::size_t k = 1; k + 1 < bins.size(); ++k) {
    if (bins[k] > threshold && bins[k] > bins[k - 1] && bins[k] >= bins[k + 1]) {
      maxima.push_back(k);
    }
  }
  const std::size_t kept = std::min<std::size_t>(5, maxima.size());
  std::partial_sort(maxima.begin(), maxima.begin() + static_cast<std::ptrdiff_t>(kept),
                    maxima.end(), [&](std::size_t a, std::size_t b) {
                      if (bins[a] != bins[b]) {
                        return bins[a] > bins[b];
                      }
                      return a < b;
                    });
  for (std::size_t i = 0; i < kept; ++i) {
    const RefinedTone tone = refinePeak(plan->window(), bins, maxima[i]);
    spectrum.lines.push_back({tone.bin * spectrum.binWidth, tone.amplitude});
  }
  return spectrum;
}

}  // namespace scopedsp::jitter
