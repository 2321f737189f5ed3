// The fundamental's starting estimates: the crossings' frequency and the coarse single-sine
// search below the spectrum's DC band.
#include "measure/Fundamental.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "detail/ToneRecurrence.h"
#include "internal/ArrayMemory.h"
#include "internal/MathConstants.h"
#include "measure/Transitions.h"

namespace scopedsp {

namespace {

constexpr std::size_t kCoarseLength = 4096;
constexpr double kGridBins = 0.2;
constexpr double kFinestBins = 0.01;

// The fit of c + a cos(w tau) + b sin(w tau) over tau = j - (n - 1) / 2: how much of the
// record's variance about its mean it takes, and its amplitude.
struct SingleSine {
  double explained = 0.0;
  double amplitude = 0.0;
};

SingleSine singleSine(std::span<const double> x, double w, double sum) {
  const std::size_t n = x.size();
  const double middle = 0.5 * static_cast<double>(n - 1);
  double c = 0.0;
  double s = 0.0;
  for (std::size_t start = 0; start < n; start += detail::kReseedSamples) {
    const std::size_t end = std::min(n, start + detail::kReseedSamples);
    detail::Rotor rotor(w, static_cast<long double>(start) - middle);
    for (std::size_t j = start; j < end; ++j) {
      c += x[j] * rotor.cos();
      s += x[j] * rotor.sin();
      rotor.advance();
    }
  }
  // Closed forms: sum cos(w tau) = D(w), sum cos^2 = (n + D(2w)) / 2, sum sin^2 = (n - D(2w)) /
  // 2, every other product sums to 0 (odd in tau).
  const auto dirichlet = [n](double a) {
    const double sx = std::sin(0.5 * a);
    return std::fabs(sx) < 1e-300 ? static_cast<double>(n)
                                  : std::sin(0.5 * a * static_cast<double>(n)) / sx;
  };
  const auto nn = static_cast<double>(n);
  const double d1 = dirichlet(w);
  const double d2 = dirichlet(2.0 * w);
  const double cc = 0.5 * (nn + d2);
  const double ss = 0.5 * (nn - d2);
  // The cosine and the offset share a 2 x 2 system; the sine stands alone.
  const double det = nn * cc - d1 * d1;
  if (!(det > 1e-12 * nn * cc) || !(ss > 1e-12 * nn)) {
    return {};
  }
  const double offset = (cc * sum - d1 * c) / det;
  const double a = (nn * c - d1 * sum) / det;
  const double b = s / ss;
  return {offset * sum + a * c + b * s - sum * sum / nn, std::hypot(a, b)};
}

}  // namespace

bool periodsAgree(const CrossingEstimate& crossings) noexcept {
  return crossings.frequency > 0.0 && std::isfinite(crossings.frequency) &&
         crossings.periodSpread <= kAgreeingPeriodSpread;
}

CrossingEstimate crossingEstimate(const PulseAnalysis& analysis) {
  CrossingEstimate estimate;
  try {
    const Result<Statistics> period = analysis.period();
    if (period && period->mean > 0.0 && std::isfinite(period->mean)) {
      estimate.frequency = 1.0 / period->mean;
      if (period->count >= 2) {
        estimate.periodSpread = period->stddev / period->mean;
      }
    }
  } catch (const std::exception&) {
    return CrossingEstimate{};
  }
  return estimate;
}

CrossingEstimate crossingEstimate(std::span<const double> record, double sampleInterval) {
  try {
    const Result<PulseAnalysis> analysis = PulseAnalysis::analyze({record, sampleInterval, 0.0});
    return analysis ? crossingEstimate(*analysis) : CrossingEstimate{};
  } catch (const std::exception&) {
    return CrossingEstimate{};
  }
}

namespace {

// The block means of a coarse search: kCoarseLength or so means of `block` samples each, and
// their sum.
struct BlockMeans {
  std::span<const double> means;
  std::size_t block = 1;
  double sum = 0.0;
  double n = 0.0;  // the record's length

  // The single-sine fit to the means at a frequency of `bins` bins of the record.
  SingleSine at(double bins) const {
    const double w = 2.0 * kPi * bins * static_cast<double>(block) / n;
    return singleSine(means, w, sum);
  }
};

// Fills means with the means of the consecutive blocks of `block` samples of record (as many as
// means holds); gives their sum.
double blockMeans(std::span<const double> record, std::size_t block, std::span<double> means) {
  double sum = 0.0;
  for (std::size_t i = 0; i < means.size(); ++i) {
    double total = 0.0;
    for (std::size_t j = i * block; j < (i + 1) * block; ++j) {
      total += record[j];
    }
    means[i] = total / static_cast<double>(block);
    sum += means[i];
  }
  return sum;
}

// The frequency in bins within [lo, hi] whose fit explains the most: a grid of kGridBins (the
// fit's main lobe spans two bins), then golden sections about the best point down to
// kFinestBins; best gets its fit.
double bestFrequency(const BlockMeans& fit, double lo, double hi, SingleSine& best) {
  double bestBins = lo;
  best = fit.at(lo);
  const auto steps = static_cast<int>(std::floor((hi - lo) / kGridBins + 1e-9));
  for (int step = 1; step <= steps; ++step) {
    const double bins = lo + kGridBins * step;
    const SingleSine tried = fit.at(bins);
    if (tried.explained > best.explained) {
      best = tried;
      bestBins = bins;
    }
  }
  constexpr double kGolden = 0.6180339887498949;
  double left = std::max(lo, bestBins - kGridBins);
  double right = std::min(hi, bestBins + kGridBins);
  while (right - left > kFinestBins) {
    const double a = right - kGolden * (right - left);
    const double b = left + kGolden * (right - left);
    if (fit.at(a).explained >= fit.at(b).explained) {
      right = b;
    } else {
      left = a;
    }
  }
  const double middle = 0.5 * (left + right);
  if (const SingleSine tried = fit.at(middle); tried.explained >= best.explained) {
    best = tried;
    bestBins = middle;
  }
  return bestBins;
}

}  // namespace

Result<CoarseTone> coarseTone(std::span<const double> record, double lo, double hi) {
  using R = Result<CoarseTone>;
  const std::size_t n = record.size();
  if (!(lo >= 0.25 && hi >= lo && hi <= 0.5 * static_cast<double>(n))) {
    return R::failure("the coarse search needs 0.25 <= lo <= hi <= n / 2 bins");
  }
  // Blocks of b samples pass tones well below 1 / (8 b) cycles a sample nearly whole; a search
  // reaching higher takes shorter blocks (near fs/2, the record itself).
  const auto highest = static_cast<std::size_t>(std::floor(static_cast<double>(n) / (8.0 * hi)));
  const std::size_t block =
      std::max<std::size_t>(1, std::min((n + kCoarseLength - 1) / kCoarseLength, highest));
  const std::size_t count = n / block;
  ScratchArray<double> memory(static_cast<std::int64_t>(count));
  if (!memory) {
    return R::failure("out of memory for the coarse search");
  }
  const std::span<double> means{memory.get(), count};
  const double sum = blockMeans(record, block, means);
  const BlockMeans fit{means, block, sum, static_cast<double>(n)};
  SingleSine best;
  const double bestBins = bestFrequency(fit, lo, hi, best);
  // A block mean of b samples passes a tone of f cycles a sample at sin(pi f b) / (b sin(pi f)).
  const double f = bestBins / static_cast<double>(n);
  const double gain = block == 1 ? 1.0
                                 : std::sin(kPi * f * static_cast<double>(block)) /
                                       (static_cast<double>(block) * std::sin(kPi * f));
  return CoarseTone{bestBins, best.amplitude / std::fabs(gain)};
}

}  // namespace scopedsp
