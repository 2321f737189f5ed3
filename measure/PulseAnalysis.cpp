// The analysis of one record: checks the record and the options, then in a few passes over the
// samples finds the extremes and sums, the state levels, the transitions, what lies between
// them (overshoot, undershoot, preshoot, settling) and the mean and rms of each cycle.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "detail/NoiseEstimate.h"
#include "detail/OccurrenceStatistics.h"
#include "detail/ReasonText.h"
#include "detail/SampleHistogram.h"
#include "detail/SampleScan.h"
#include "detail/TransitionSearch.h"
#include "measure/Transitions.h"

namespace scopedsp {

Gate Gate::ofSamples(const Record& record, std::size_t first, std::size_t end) noexcept {
  return Gate{record.startTime + static_cast<double>(first) * record.sampleInterval,
              record.startTime + static_cast<double>(end) * record.sampleInterval};
}

namespace {

using pulse::CrossingPositions;

// Extremes and sums of the analysed samples, in one pass with four partial sums.
struct SampleSums {
  double minimum = 0.0;
  double maximum = 0.0;
  double sum = 0.0;
  double squares = 0.0;
};

SampleSums sumSamples(std::span<const double> x) {
  std::array<double, 4> sums{};
  std::array<double, 4> squares{};
  double lowest = x[0];
  double highest = x[0];
  const std::size_t blocks = x.size() / 4 * 4;
  for (std::size_t i = 0; i < blocks; i += 4) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const double v = x[i + lane];
      sums[lane] += v;
      squares[lane] += v * v;
      lowest = v < lowest ? v : lowest;
      highest = v > highest ? v : highest;
    }
  }
  for (std::size_t i = blocks; i < x.size(); ++i) {
    const double v = x[i];
    sums[0] += v;
    squares[0] += v * v;
    lowest = v < lowest ? v : lowest;
    highest = v > highest ? v : highest;
  }
  SampleSums result;
  result.minimum = lowest;
  result.maximum = highest;
  result.sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  result.squares = (squares[0] + squares[1]) + (squares[2] + squares[3]);
  return result;
}

// The first index of the record at or after `time`, clipped to 0 .. count.
std::size_t firstIndexAtOrAfter(const Record& record, double time) {
  const std::size_t count = record.samples.size();
  const auto at = [&record](std::size_t k) {
    return record.startTime + static_cast<double>(k) * record.sampleInterval;
  };
  const double estimate = std::ceil((time - record.startTime) / record.sampleInterval);
  std::size_t k = 0;
  if (estimate >= static_cast<double>(count)) {
    k = count;
  } else if (estimate > 0.0) {
    k = static_cast<std::size_t>(estimate);
  }
  while (k > 0 && at(k - 1) >= time) {
    --k;
  }
  while (k < count && at(k) < time) {
    ++k;
  }
  return k;
}

const char* checkOptions(const Record& record, const PulseOptions& options) {
  if (!(record.sampleInterval > 0.0 && std::isfinite(record.sampleInterval))) {
    return "the sample interval must be positive and finite";
  }
  if (!std::isfinite(record.startTime)) {
    return "the start time must be finite";
  }
  return pulseOptionsProblem(options);
}

// Whether a value lies within `band` of `level`.
bool within(double x, double level, double band) {
  return std::abs(x - level) <= band;
}

}  // namespace

Gate::Samples Gate::samplesOf(const Record& record) const noexcept {
  const std::size_t first = firstIndexAtOrAfter(record, start);
  return {first, std::max(first, firstIndexAtOrAfter(record, stop))};
}

const char* pulseOptionsProblem(const PulseOptions& options) noexcept {
  const ReferenceLevels& levels = options.levels;
  if (!(0.0 <= levels.proximal && levels.proximal < levels.mesial &&
        levels.mesial < levels.distal && levels.distal <= 100.0)) {
    return "the reference levels must satisfy 0 <= proximal < mesial < distal <= 100";
  }
  if (!(options.settlingBand > 0.0 && options.settlingBand < 100.0)) {
    return "the settling band must be above 0 and below 100 percent";
  }
  if (options.gate) {
    if (!std::isfinite(options.gate->start) || !std::isfinite(options.gate->stop)) {
      return "the gate's bounds must be finite";
    }
    if (!(options.gate->start < options.gate->stop)) {
      return "the gate's start must be before its stop";
    }
  }
  return nullptr;
}

// Fills a PulseAnalysis pass by pass.
class PulseAnalysisBuilder {
public:
  static Result<PulseAnalysis> build(const Record& record, const PulseOptions& options,
                                     std::string_view unit) {
    if (const char* problem = checkOptions(record, options)) {
      return Result<PulseAnalysis>::failure(problem);
    }
    PulseAnalysis analysis;
    analysis.options_ = options;
    analysis.sampleInterval_ = record.sampleInterval;
    analysis.startTime_ = record.startTime;
    analysis.first_ = 0;
    analysis.end_ = record.samples.size();
    if (options.gate) {
      const Gate::Samples inside = options.gate->samplesOf(record);
      analysis.first_ = inside.first;
      analysis.end_ = inside.end;
    }
    if (analysis.first_ == analysis.end_) {
      return Result<PulseAnalysis>::failure(options.gate ? "no sample lies inside the gate"
                                                         : "the record is empty");
    }
    PulseAnalysisBuilder builder(
        analysis, record.samples.subspan(analysis.first_, analysis.end_ - analysis.first_), unit);
    if (const char* problem = builder.measureLevels()) {
      return Result<PulseAnalysis>::failure(problem);
    }
    // Levels so close that proximal and distal round to one double leave no hysteresis band: a
    // sample would be in both states, so there is no transition.
    if (analysis.levels_.amplitude > 0.0 && analysis.noTransitions_.empty() &&
        analysis.references_.proximal < analysis.references_.distal) {
      pulse::findTransitions(builder.x_, analysis.first_, analysis.references_,
                             builder.searchBand(), record.startTime, record.sampleInterval,
                             analysis.transitions_, builder.positions_);
      builder.measureRegions();
      builder.measureSettling();
      builder.measureCycles();
      builder.checkPeriods();
    }
    return analysis;
  }

private:
  PulseAnalysisBuilder(PulseAnalysis& analysis, std::span<const double> samples,
                       std::string_view unit)
      : a_(analysis), x_(samples), unit_(unit) {}

  // Extremes, sums, the histogram and the state and reference levels. Returns the failure, if
  // any.
  const char* measureLevels() {
    const SampleSums sums = sumSamples(x_);
    if (!std::isfinite(sums.sum) || !std::isfinite(sums.squares)) {
      for (std::size_t i = 0; i < x_.size(); ++i) {
        if (!std::isfinite(x_[i])) {
          reason_ = "sample " + std::to_string(a_.first_ + i) + " is not finite";
          return reason_.c_str();
        }
      }
    }
    if (!std::isfinite(sums.maximum - sums.minimum)) {
      return "the samples span more than the largest double";
    }
    const auto count = static_cast<double>(x_.size());
    a_.minimum_ = sums.minimum;
    a_.maximum_ = sums.maximum;
    // Finite samples whose sums overflow are summed again, scaled.
    const pulse::Moments moments =
        pulse::momentsOf(x_, 0, x_.size(), pulse::Sums{sums.sum, sums.squares}, magnitude());
    a_.rms_ = moments.rms;
    pulse::SampleHistogram histogram;
    histogram.minimum = sums.minimum;
    histogram.maximum = sums.maximum;
    if (sums.minimum < sums.maximum) {
      a_.mean_ = moments.mean;
      histogram.sumScale = pulse::sumScaleFor(magnitude(), x_.size());
      const double deviations = pulse::fillHistogram(x_, a_.mean_, histogram);
      a_.acRms_ =
          std::isfinite(deviations)
              ? std::sqrt(deviations / count)
              : pulse::scaledMoments(x_, 0, x_.size(), a_.mean_, sums.maximum - sums.minimum).rms;
    } else {
      a_.mean_ = sums.minimum;
      a_.acRms_ = 0.0;
    }
    const pulse::HistogramStates states = pulse::histogramStates(histogram);
    pulse::NoiseEstimate noise;
    if (sums.minimum < sums.maximum) {
      noise = pulse::estimateNoise(x_, histogram, states);
    }
    a_.levels_ = pulse::stateLevelsOf(histogram, states, noise.flat, a_.options_.stateLevels);
    a_.levels_.noise = noise.noise;
    // A level that is a mean sums its samples: near the largest double that sum overflows.
    if (!std::isfinite(a_.levels_.low) || !std::isfinite(a_.levels_.high) ||
        !std::isfinite(a_.levels_.noise)) {
      return "the samples' sums exceed the largest double";
    }
    if (sums.minimum < sums.maximum) {
      checkSeparation();
    }
    if (a_.levels_.fellBackToMinMax) {
      a_.warnings_.push_back(a_.levels_.note);
    }
    const auto level = [this](double percent) {
      return a_.levels_.low + percent / 100.0 * a_.levels_.amplitude;
    };
    a_.references_.proximal = level(a_.options_.levels.proximal);
    a_.references_.mesial = level(a_.options_.levels.mesial);
    a_.references_.distal = level(a_.options_.levels.distal);
    return nullptr;
  }

  // Whether the two states stand apart from the noise and from the quantisation: sets
  // noTransitions_ when they do not.
  void checkSeparation() {
    const StateLevels& levels = a_.levels_;
    const std::string_view unit = unit_;
    // The states must stand apart by this many times the rms noise.
    constexpr double kSeparation = 12.0;
    if (levels.amplitude < kSeparation * levels.noise) {
      a_.noTransitions_ = "the record's two levels are not separated from its noise: amplitude " +
                          pulse::quantityText(levels.amplitude, unit, 2) + ", noise " +
                          pulse::quantityText(levels.noise, unit, 2) + " rms";
      return;
    }
    if (const std::optional<double> step =
            pulse::quantisationStep(x_, levels.amplitude, a_.minimum_, a_.maximum_)) {
      a_.noTransitions_ =
          "the record's two levels are no more than two code steps apart (amplitude " +
          pulse::quantityText(levels.amplitude, unit, 2) + ", code step " +
          pulse::quantityText(*step, unit, 2) + "): a flat line toggling between codes";
    }
  }

  // The thresholds of the transition search: the proximal and the distal level, at least 3
  // times the noise apart about the mesial level.
  pulse::SearchBand searchBand() const {
    const ReferenceValues& references = a_.references_;
    const double half = 1.5 * a_.levels_.noise;
    return {std::min(references.proximal, references.mesial - half),
            std::max(references.distal, references.mesial + half)};
  }

  // The warning of disagreeing periods, on period and frequency and on the record.
  void checkPeriods() {
    const std::vector<Transition>& transitions = a_.transitions_;
    std::vector<double> periods;
    double previous = 0.0;
    bool started = false;
    for (const Transition& transition : transitions) {
      if (transition.polarity != a_.options_.periodPolarity) {
        continue;
      }
      if (started) {
        periods.push_back(transition.mesialTime - previous);
      }
      previous = transition.mesialTime;
      started = true;
    }
    if (periods.size() < 2) {
      return;
    }
    const auto [shortest, longest] = std::minmax_element(periods.begin(), periods.end());
    double sum = 0.0;
    for (const double period : periods) {
      sum += period;
    }
    // More than this share of the mean period between the longest and the shortest.
    constexpr double kDisagreement = 0.2;
    if (*longest - *shortest > kDisagreement * (sum / static_cast<double>(periods.size()))) {
      a_.periodWarnings_.push_back("the periods disagree: from " +
                                   pulse::quantityText(*shortest, "s", 3) + " to " +
                                   pulse::quantityText(*longest, "s", 3));
      a_.warnings_.push_back(a_.periodWarnings_.back());
    }
  }

  // Overshoot, undershoot and preshoot of every transition from the regions between
  // transitions. Region j runs from the end of transition j - 1 (or the first sample) to the
  // start of transition j (or the last sample): it is the post-transition region of j - 1 and
  // the pre-transition region of j.
  void measureRegions() {
    const std::vector<Transition>& transitions = a_.transitions_;
    const std::size_t count = transitions.size();
    const double high = a_.levels_.high;
    const double low = a_.levels_.low;
    const double amplitude = a_.levels_.amplitude;
    const double scale = 100.0 / amplitude;
    // Percent of the amplitude. Below an amplitude of about 1e-306, 100 / amplitude overflows
    // and a zero excursion would give NaN: the excursion is then divided by the amplitude.
    const bool finiteScale = std::isfinite(scale);
    const auto percent = [finiteScale, scale, amplitude](double excursion) {
      return finiteScale ? excursion * scale : excursion / amplitude * 100.0;
    };
    a_.overshoot_.assign(count, 0.0);
    a_.undershoot_.assign(count, 0.0);
    a_.preshoot_.assign(count, 0.0);
    for (std::size_t region = 0; region <= count; ++region) {
      // Sample indices from .. to - 1 of x_.
      const std::size_t from = region == 0 ? 0 : transitions[region - 1].endSample - a_.first_;
      const std::size_t to =
          region == count ? x_.size() : transitions[region].startSample - a_.first_ + 1;
      pulse::Extremes extremes{0.0, 0.0};
      if (region == 0) {
        extremes = pulse::extremesOf(x_, from, to);
      } else {
        // After a transition: the part between the first and the last sample at or beyond the
        // final state holds the excursions back across it.
        const bool rising = transitions[region - 1].polarity == Polarity::rising;
        const auto beyond = [rising, high, low](double x) { return rising ? x >= high : x <= low; };
        const std::size_t first = pulse::findForward(x_, from, to, beyond);
        if (first == to) {
          extremes = pulse::extremesOf(x_, from, to);
        } else {
          const std::size_t last = pulse::findBackward(x_, first, to, beyond);
          const pulse::Extremes between = pulse::extremesOf(x_, first, last + 1);
          extremes = between;
          for (const auto& [partFrom, partTo] : {std::pair{from, first}, std::pair{last + 1, to}}) {
            if (partFrom < partTo) {
              const pulse::Extremes part = pulse::extremesOf(x_, partFrom, partTo);
              extremes.lowest = std::min(extremes.lowest, part.lowest);
              extremes.highest = std::max(extremes.highest, part.highest);
            }
          }
          a_.undershoot_[region - 1] =
              percent(std::max(0.0, rising ? high - between.lowest : between.highest - low));
        }
        a_.overshoot_[region - 1] =
            percent(std::max(0.0, rising ? extremes.highest - high : low - extremes.lowest));
      }
      if (region < count) {
        const bool rising = transitions[region].polarity == Polarity::rising;
        a_.preshoot_[region] =
            percent(std::max(0.0, rising ? low - extremes.lowest : extremes.highest - high));
      }
    }
  }

  // The settling time of every transition (NaN where it does not settle).
  void measureSettling() {
    const std::vector<Transition>& transitions = a_.transitions_;
    const std::size_t count = transitions.size();
    const double band = a_.options_.settlingBand / 100.0 * a_.levels_.amplitude;
    a_.settling_.assign(count, std::numeric_limits<double>::quiet_NaN());
    const double offset = static_cast<double>(a_.first_);
    for (std::size_t j = 0; j < count; ++j) {
      const Transition& transition = transitions[j];
      const double final =
          transition.polarity == Polarity::rising ? a_.levels_.high : a_.levels_.low;
      const auto inside = [final, band](double x) { return within(x, final, band); };
      const auto outside = [final, band](double x) { return !within(x, final, band); };
      const std::size_t end = transition.endSample - a_.first_;
      // The window ends at the last sample inside the band before the next transition leaves
      // it, or at the last sample of the record, which then has to be inside.
      std::size_t windowEnd = x_.size() - 1;
      if (j + 1 < count) {
        const std::size_t next = transitions[j + 1].startSample - a_.first_;
        windowEnd = pulse::findBackward(x_, end, next + 1, inside);
        if (windowEnd == next + 1) {
          continue;
        }
      } else if (!inside(x_[windowEnd])) {
        continue;
      }
      // The last sample outside the band before the window's end, from the mesial bracket on.
      const double mesial = positions_[j].mesial - offset;
      const auto mesialSample = static_cast<std::size_t>(mesial);
      const std::size_t last = pulse::findBackward(x_, mesialSample, windowEnd, outside);
      double entry = mesial;
      if (last != windowEnd) {
        const double edge = x_[last] > final ? final + band : final - band;
        entry = pulse::crossingPosition(x_, last, edge);
      }
      a_.settling_[j] = std::max(0.0, entry - mesial) * a_.sampleInterval_;
    }
  }

  // The mean and rms of the samples in each cycle [mesial instant, next mesial instant of the
  // same polarity).
  void measureCycles() {
    const std::vector<Transition>& transitions = a_.transitions_;
    const double offset = static_cast<double>(a_.first_);
    std::size_t previous = transitions.size();
    for (std::size_t j = 0; j < transitions.size(); ++j) {
      if (transitions[j].polarity != a_.options_.periodPolarity) {
        continue;
      }
      if (previous < transitions.size()) {
        const auto from = static_cast<std::size_t>(std::ceil(positions_[previous].mesial - offset));
        const auto to = static_cast<std::size_t>(std::ceil(positions_[j].mesial - offset));
        const pulse::Moments moments =
            pulse::momentsOf(x_, from, to, pulse::sumsOf(x_, from, to), magnitude());
        a_.cycleMean_.push_back(moments.mean);
        a_.cycleRms_.push_back(moments.rms);
      }
      previous = j;
    }
  }

  // The largest magnitude of the samples (after measureLevels).
  double magnitude() const { return std::max(-a_.minimum_, a_.maximum_); }

  PulseAnalysis& a_;
  std::span<const double> x_;
  std::string_view unit_;
  std::vector<CrossingPositions> positions_;
  std::string reason_;
};

Result<PulseAnalysis> PulseAnalysis::analyze(const Record& record, const PulseOptions& options) {
  return analyze(record, options, {});
}

Result<PulseAnalysis> PulseAnalysis::analyze(const Record& record, const PulseOptions& options,
                                             std::string_view unit) {
  return pulse::guarded<PulseAnalysis>(
      [&record, &options, unit] { return PulseAnalysisBuilder::build(record, options, unit); });
}

}  // namespace scopedsp
