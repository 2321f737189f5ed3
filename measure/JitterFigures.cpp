// The figures of a clock's periods (period jitter, cycle to cycle, n-period error), its
// duty-cycle distortion, and the spectrum of a TIE sequence.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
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
// The longest spectrum whose plan (and, per thread, scratch) is kept for the next call: a plan
// of a length without small factors costs as much as several transforms, and the analyses of
// the channels, segments or records of one capture share a length. Longer ones are built for
// the call and given back, so that no large block stays held.
constexpr std::size_t kLongestKept = std::size_t{1} << 20;

// The plan of `length`: the one kept when it has that length, else a new one (kept in its place
// when it is not too long). Plans are read-only, so threads share them.
Result<std::shared_ptr<const SpectrumPlan>> spectrumPlan(std::size_t length) {
  using R = Result<std::shared_ptr<const SpectrumPlan>>;
  static std::mutex mutex;
  static std::shared_ptr<const SpectrumPlan> kept;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (kept && kept->length() == length) {
      return R(kept);
    }
  }
  auto plan = SpectrumPlan::create(length);
  if (!plan) {
    return R::failure(plan.reason());
  }
  auto shared = std::make_shared<const SpectrumPlan>(std::move(*plan));
  if (length <= kLongestKept) {
    const std::lock_guard<std::mutex> lock(mutex);
    kept = shared;
  }
  return R(std::move(shared));
}

// The amplitude spectrum of `record` by `plan`, into `out`: with this thread's kept scratch for
// a plan short enough to keep, else with scratch taken for the call (the same bits either way).
Result<std::span<double>> amplitudes(const SpectrumPlan& plan, std::span<const double> record,
                                     std::span<double> out) {
  if (plan.length() > kLongestKept) {
    return plan.amplitude(record, AmplitudeScale::peak, out);
  }
  // Scratch above 4 Mi complex values (64 MB) is given back after the call.
  constexpr std::size_t kMostKeptScratch = std::size_t{1} << 22;
  thread_local SpectrumWorkspace workspace;
  auto result = plan.amplitude(record, AmplitudeScale::peak, out, workspace);
  if (workspace.capacity() > kMostKeptScratch) {
    workspace.release();
  }
  return result;
}

}  // namespace

namespace {

// The n-period error of one N over the sorted times (reach = N * stride).
NPeriodError nPeriodError(std::span<const double> times, std::size_t n, std::size_t stride,
                          double meanPeriod) {
  const std::size_t reach = n * stride;
  NPeriodError entry;
  entry.n = n;
  if (reach >= times.size() || times.size() - reach < 2) {
    entry.error = Result<Statistics>::failure("N = " + std::to_string(n) + " needs " +
                                              std::to_string(reach + 2) + " edges, " +
                                              std::to_string(times.size()) + " found");
    return entry;
  }
  std::vector<double> errors;
  errors.reserve(times.size() - reach);
  const double span = static_cast<double>(n) * meanPeriod;
  for (std::size_t i = 0; i + reach < times.size(); ++i) {
    errors.push_back(times[i + reach] - times[i] - span);
  }
  entry.error = pulse::statisticsOf(std::move(errors), "no run");
  return entry;
}

}  // namespace

// Every period is t_{i+stride} - t_i, computed where it is used (each time the same
// difference), so no list of periods is kept beside the figures' own occurrences; those are
// filled after a reserve, without a pass that zeroes them first.
void periodFigures(std::span<const double> times, std::size_t stride,
                   std::span<const std::size_t> nPeriods, JitterAnalysis& analysis) {
  const std::size_t count = times.size() > stride ? times.size() - stride : 0;
  const auto period = [&](std::size_t i) { return times[i + stride] - times[i]; };
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    sum += period(i);
  }
  const double meanPeriod = count == 0 ? 0.0 : sum / static_cast<double>(count);
  if (count < 2) {
    const char* reason = "fewer than two periods";
    analysis.periodJitter = Result<Statistics>::failure(reason);
    analysis.periodJitterRms = analysis.periodJitterPp = Result<double>::failure(reason);
  } else {
    std::vector<double> deviations;
    deviations.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      deviations.push_back(period(i) - meanPeriod);
    }
    analysis.periodJitter = pulse::statisticsOf(std::move(deviations), "no period");
    analysis.periodJitterRms = analysis.periodJitter->stddev;
    analysis.periodJitterPp = spread(*analysis.periodJitter);
  }
  std::vector<double> differences;
  differences.reserve(count > stride ? count - stride : 0);
  double largest = 0.0;
  for (std::size_t i = 0; i + stride < count; ++i) {
    differences.push_back(period(i + stride) - period(i));
    largest = std::max(largest, std::abs(differences.back()));
  }
  // One difference has no spread: its standard deviation, 0, would read as a perfect clock.
  analysis.cycleToCycle =
      differences.size() < 2
          ? Result<Statistics>::failure("fewer than three periods")
          : pulse::statisticsOf(std::move(differences), "fewer than three periods");
  if (analysis.cycleToCycle) {
    analysis.cycleToCycleRms = analysis.cycleToCycle->stddev;
    analysis.cycleToCycleMax = largest;
  } else {
    analysis.cycleToCycleRms = analysis.cycleToCycleMax =
        Result<double>::failure(analysis.cycleToCycle.reason());
  }
  analysis.nPeriodErrors.reserve(analysis.nPeriodErrors.size() + nPeriods.size());
  for (const std::size_t n : nPeriods) {
    analysis.nPeriodErrors.push_back(nPeriodError(times, n, stride, meanPeriod));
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
  auto found = spectrumPlan(length);
  if (!found) {
    return Result<JitterSpectrum>::failure(found.reason());
  }
  const SpectrumPlan& plan = **found;
  JitterSpectrum spectrum;
  spectrum.binWidth = 1.0 / (static_cast<double>(length) * period);
  spectrum.amplitudes.resize(plan.binCount());
  if (auto taken = amplitudes(plan, uniform, spectrum.amplitudes); !taken) {
    return Result<JitterSpectrum>::failure(taken.reason());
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
    const RefinedTone tone = refinePeak(plan.window(), bins, maxima[i]);
    spectrum.lines.push_back({tone.bin * spectrum.binWidth, tone.amplitude});
  }
  return spectrum;
}

}  // namespace scopedsp::jitter
