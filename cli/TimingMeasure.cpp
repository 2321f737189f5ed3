#include "TimingMeasure.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace scopedsp::cli {

namespace {

// The most hits a picture marks.
constexpr std::size_t kMarkedHits = 2000;

struct Rows {
  const Options& options;
  std::vector<Measurement> rows;

  bool wanted(const std::string& name) const {
    return options.only.empty() ||
           std::find(options.only.begin(), options.only.end(), name) != options.only.end();
  }
  void add(Measurement m, std::string name, std::string unit) {
    if (!wanted(name)) {
      return;
    }
    m.name = std::move(name);
    m.unit = std::move(unit);
    if (m.value && !std::isfinite(*m.value)) {
      Measurement refused;
      refused.name = m.name;
      refused.unit = m.unit;
      refused.reason = "the value is not finite";
      m = std::move(refused);
    }
    rows.push_back(std::move(m));
  }
  // A figure of the occurrences' statistics (their stddev, their range, ...).
  template <class Pick>
  void statistics(const std::string& name, const std::string& unit,
                  const Result<Statistics>& statistics, Pick pick) {
    Measurement m;
    if (!statistics) {
      m.reason = statistics.reason();
    } else {
      m.value = pick(*statistics);
      m.count = static_cast<std::int64_t>(statistics->count);
      m.mean = statistics->mean;
      m.min = statistics->min;
      m.max = statistics->max;
      m.stddev = statistics->stddev;
    }
    add(std::move(m), name, unit);
  }
  void scalar(const std::string& name, const std::string& unit, const Result<double>& value) {
    Measurement m;
    if (!value) {
      m.reason = value.reason();
    } else {
      // One occurrence, described as every record-wide figure is.
      m.value = *value;
      m.count = 1;
      m.mean = m.min = m.max = *value;
      m.stddev = 0.0;
    }
    add(std::move(m), name, unit);
  }
  // Every row of names, with the same reason.
  void absent(const std::vector<std::string>& names, const std::string& unit,
              const std::string& reason) {
    for (const std::string& name : names) {
      Measurement m;
      m.reason = reason;
      add(std::move(m), name, unit);
    }
  }
};

double stddevOf(const Statistics& s) {
  return s.stddev;
}
double rangeOf(const Statistics& s) {
  return s.max - s.min;
}

std::vector<std::string> jitterNames(const TimingOptions& timing) {
  std::vector<std::string> names{"tie_rms",
                                 "tie_pp",
                                 "period_jitter_rms",
                                 "period_jitter_pp",
                                 "cycle_to_cycle_rms",
                                 "cycle_to_cycle_max",
                                 "duty_cycle_distortion"};
  for (const std::size_t n : timing.nPeriods) {
    names.push_back("n_period_error_" + std::to_string(n));
  }
  names.insert(names.end(), {"rj_rms", "dj_dd", "tj"});
  return names;
}

const std::vector<std::string> kEyeNames{"eye_height",     "eye_width",        "eye_width_at_ber",
                                         "eye_amplitude",  "crossing_percent", "mask_hits",
                                         "mask_hit_ratio", "mask_margin"};

void jitterRows(const JitterAnalysis& jitter, Rows& rows) {
  rows.statistics("tie_rms", "s", jitter.tie, stddevOf);
  rows.statistics("tie_pp", "s", jitter.tie, rangeOf);
  rows.statistics("period_jitter_rms", "s", jitter.periodJitter, stddevOf);
  rows.statistics("period_jitter_pp", "s", jitter.periodJitter, rangeOf);
  rows.statistics("cycle_to_cycle_rms", "s", jitter.cycleToCycle, stddevOf);
  rows.statistics("cycle_to_cycle_max", "s", jitter.cycleToCycle,
                  [](const Statistics& s) { return std::max(std::abs(s.min), std::abs(s.max)); });
  rows.scalar("duty_cycle_distortion", "s", jitter.dutyCycleDistortion);
  for (const NPeriodError& entry : jitter.nPeriodErrors) {
    rows.statistics("n_period_error_" + std::to_string(entry.n), "s", entry.error, stddevOf);
  }
  const auto& fit = jitter.dualDirac;
  const auto part = [&](double DualDirac::*member) {
    return fit ? Result<double>((*fit).*member) : Result<double>::failure(fit.reason());
  };
  rows.scalar("rj_rms", "s", part(&DualDirac::rj));
  rows.scalar("dj_dd", "s", part(&DualDirac::dj));
  rows.scalar("tj", "s", part(&DualDirac::tj));
}

void eyeRows(const EyeAnalysis& eye, const std::string& unit, Rows& rows) {
  rows.scalar("eye_height", unit, eye.height);
  rows.scalar("eye_width", "s", eye.timing.width);
  rows.scalar("eye_width_at_ber", "s", eye.timing.widthAtBer);
  rows.scalar("eye_amplitude", unit, eye.amplitude);
  rows.scalar("crossing_percent", "%", eye.crossingPercent);
  rows.scalar("mask_hits", "", static_cast<double>(eye.maskHits));
  rows.scalar("mask_hit_ratio", "", eye.maskHitRatio);
  rows.scalar("mask_margin", "%", eye.maskMargin);
}

void describeEye(const EyeAnalysis& eye, const Options& options, const ChannelSignal& signal,
                 TimingPicture& picture) {
  picture.hasEye = true;
  picture.histogram = eye.histogram;
  picture.mask = options.timing.mask;
  picture.zeroLevel = eye.zeroLevel;
  picture.amplitude = eye.amplitude ? *eye.amplitude : 1.0;
  if (eye.timing.bathtub) {
    picture.bathtub = *eye.timing.bathtub;
  } else {
    picture.bathtubReason = eye.timing.bathtub.reason();
  }
  const JitterAnalysis& crossings = eye.crossings;
  for (const std::size_t j : eye.hitSamples) {
    if (picture.hits.size() == kMarkedHits) {
      break;
    }
    const double t = signal.startTime + static_cast<double>(j) * signal.sampleInterval;
    const double u = static_cast<double>(crossings.edgeIndices.front()) +
                     (t - crossings.idealTimes.front()) / eye.unitInterval;
    picture.hits.emplace_back(u - std::floor(u), signal.samples[j]);
  }
}

void describeFit(const Result<DualDirac>& fit, TimingPicture& picture) {
  if (fit) {
    picture.fit = *fit;
  } else {
    picture.fitReason = fit.reason();
  }
}

}  // namespace

std::vector<Measurement> measureTiming(const ChannelSignal& signal,
                                       const Result<PulseAnalysis>& analysis,
                                       const Options& options,
                                       std::shared_ptr<const TimingPicture>& picture) {
  const TimingOptions& timing = options.timing;
  Rows rows{options, {}};
  auto drawn = std::make_shared<TimingPicture>();
  const std::string unit = signal.unit.empty() ? std::string("V") : std::string(signal.unit);
  if (timing.jitter) {
    JitterOptions jitterOptions;
    jitterOptions.clock = timing.clock;
    jitterOptions.bitRate = timing.bitRate;
    jitterOptions.nPeriods = timing.nPeriods;
    jitterOptions.ber = timing.ber;
    jitterOptions.spectrum = options.htmlDirectory.has_value();  // only the report shows it
    const Result<JitterAnalysis> jitter = analysis
                                              ? analyzeJitter(*analysis, jitterOptions)
                                              : Result<JitterAnalysis>::failure(analysis.reason());
    if (jitter) {
      jitterRows(*jitter, rows);
      drawn->edgeTimes = jitter->edgeTimes;
      drawn->tie = jitter->tie->occurrences;
      describeFit(jitter->dualDirac, *drawn);
      if (jitter->spectrum) {
        drawn->spectrum = *jitter->spectrum;
      } else {
        drawn->spectrumReason = jitter->spectrum.reason();
      }
    } else {
      rows.absent(jitterNames(timing), "s", jitter.reason());
    }
  }
  if (timing.eye) {
    EyeOptions eyeOptions;
    eyeOptions.bitRate = timing.bitRate.value_or(0.0);
    eyeOptions.clock = timing.clock;
    eyeOptions.ber = timing.ber;
    eyeOptions.mask = timing.mask;
    const Record record{signal.samples, signal.sampleInterval, signal.startTime};
    const Result<EyeAnalysis> eye = analysis ? analyzeEye(record, *analysis, eyeOptions)
                                             : Result<EyeAnalysis>::failure(analysis.reason());
    if (eye) {
      eyeRows(*eye, unit, rows);
      describeEye(*eye, options, signal, *drawn);
      if (drawn->tie.empty()) {
        drawn->edgeTimes = eye->crossings.edgeTimes;
        drawn->tie = eye->crossings.tie->occurrences;
        describeFit(eye->crossings.dualDirac, *drawn);
        drawn->spectrumReason = timing.jitter ? "no jitter analysis (the table says why)"
                                              : "the jitter spectrum is taken with --jitter";
      }
    } else {
      rows.absent(kEyeNames, "", eye.reason());
    }
  }
  if (!drawn->tie.empty() || drawn->hasEye) {
    picture = std::move(drawn);
  }
  return std::move(rows.rows);
}

}  // namespace scopedsp::cli
