/*
 * Turns one channel's pulse analysis into its jitter and eye rows and collects on the way what the
 * pictures draw. measureTiming runs the jitter analysis first and the eye analysis second, each
 * when its option is set. Both results go through the registry's entries, whose compute functions
 * give the statistics that Rows filters, checks and stores. A failed analysis still gives its
 * rows, without values but with the reason. The two analyses share one TimingPicture, and their
 * order matters: the eye fills in the TIE only when the jitter analysis left it empty.
 */
#include "TimingMeasure.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "MeasurementNames.h"

namespace scopedsp::cli {

namespace {

// The most hits a picture marks.
constexpr std::size_t kMarkedHits = 2000;

// Collects the rows of one call. It refers to the caller's options, so it must not outlive them.
struct Rows {
  const Options& options;
  std::vector<Measurement> rows;

  bool wanted(const std::string& name) const {
    // An empty --only list means that no filter was given, so it lets every name through.
    return options.only.empty() ||
           std::find(options.only.begin(), options.only.end(), name) != options.only.end();
  }
  void add(Measurement m, std::string name, std::string unit) {
    if (!wanted(name)) {
      return;
    }
    m.name = std::move(name);
    m.unit = std::move(unit);
    // A NaN or infinite value costs the row its statistics too: the fresh Measurement carries just
    // the name, the unit and the reason. They are copied from m, since the parameters have been
    // moved from by now.
    if (m.value && !std::isfinite(*m.value)) {
      Measurement refused;
      refused.name = m.name;
      refused.unit = m.unit;
      refused.reason = "the value is not finite";
      m = std::move(refused);
    }
    rows.push_back(std::move(m));
  }
  // A figure of the registry: its value and the statistics of the occurrences it summarises.
  void figure(const std::string& name, const std::string& unit,
              const Result<Statistics>& statistics) {
    Measurement m;
    // Without statistics the value stays unset, and the reason explains the missing figure.
    if (!statistics) {
      m.reason = statistics.reason();
    } else {
      m.value = statistics->value;
      m.count = static_cast<std::int64_t>(statistics->count);
      m.mean = statistics->mean;
      m.min = statistics->min;
      m.max = statistics->max;
      m.stddev = statistics->stddev;
    }
    add(std::move(m), name, unit);
  }
};

// A row of family's registry rows, with the N of its family (0 for a plain row).
struct TimingRow {
  // Points into the registry, so the list that measurements() gives must outlive the row.
  const MeasurementEntry* entry;
  std::string name;
  std::size_t number;
};

// The rows of family (jitter or eye) in registry order, n_period_error_N once per N of nPeriods.
std::vector<TimingRow> timingRows(Family family, const std::vector<std::size_t>& nPeriods) {
  std::vector<TimingRow> rows;
  for (const MeasurementEntry& entry : measurements()) {
    if (entry.family != family) {
      continue;
    }
    if (!entry.isPattern()) {
      rows.push_back({&entry, std::string(entry.name), 0});
      continue;
    }
    // One pattern entry becomes a row for each N, at the entry's own place in the order. With 2,
    // 10 and 50 it gives three rows, with an empty list none.
    for (const std::size_t n : nPeriods) {
      rows.push_back({&entry, patternName(entry, n), n});
    }
  }
  return rows;
}

// The N of every n_period_error_N: those of --n-periods, then those --only names besides.
std::vector<std::size_t> nPeriodsOf(const Options& options) {
  // A name in --only may ask for an N that --n-periods lacks, and it has to be analysed to have a
  // figure. With --n-periods 2,10 and --only n_period_error_5 the result is 2, 10, 5; an N already
  // in the list is not added again.
  std::vector<std::size_t> nPeriods = options.timing.nPeriods;
  for (const std::string& name : options.only) {
    const MeasurementEntry* entry = findMeasurement(name);
    if (entry == nullptr || entry->family != Family::jitter || !entry->isPattern()) {
      continue;
    }
    const std::size_t n = patternNumber(*entry, name);
    if (std::find(nPeriods.begin(), nPeriods.end(), n) == nPeriods.end()) {
      nPeriods.push_back(n);
    }
  }
  return nPeriods;
}

void jitterRows(const JitterAnalysis& jitter, const std::string& signalUnit, Rows& rows) {
  // The N are taken from the analysis and not from the options, so compute is asked only for those
  // that have a result.
  std::vector<std::size_t> computed;
  for (const NPeriodError& entry : jitter.nPeriodErrors) {
    computed.push_back(entry.n);
  }
  for (const TimingRow& row : timingRows(Family::jitter, computed)) {
    // std::get throws if the entry holds another kind of function, so each registry entry of the
    // jitter family must hold a JitterFigure. The eye rows need an EyeFigure in the same way.
    const JitterFigure compute = std::get<JitterFigure>(row.entry->compute);
    rows.figure(row.name, unitText(row.entry->unit, signalUnit), compute(jitter, row.number));
  }
}

void eyeRows(const EyeAnalysis& eye, const std::string& signalUnit, Rows& rows) {
  for (const TimingRow& row : timingRows(Family::eye, {})) {
    const EyeFigure compute = std::get<EyeFigure>(row.entry->compute);
    rows.figure(row.name, unitText(row.entry->unit, signalUnit), compute(eye));
  }
}

// Every row of family, with the same reason.
void absentRows(Family family, const std::vector<std::size_t>& nPeriods,
                const std::string& signalUnit, const std::string& reason, Rows& rows) {
  for (const TimingRow& row : timingRows(family, nPeriods)) {
    // Going through figure keeps the names, units and --only filter the same as for rows that have
    // values.
    rows.figure(row.name, unitText(row.entry->unit, signalUnit),
                Result<Statistics>::failure(reason));
  }
}

// Copies the eye into the picture and turns the hit samples into points on the unit interval.
void describeEye(const EyeAnalysis& eye, const Options& options, const ChannelSignal& signal,
                 TimingPicture& picture) {
  picture.hasEye = true;
  picture.histogram = eye.histogram;
  picture.mask = options.timing.mask;
  picture.zeroLevel = eye.zeroLevel;
  // The mask's heights are fractions of the amplitude. When that is not known, a factor of 1 draws
  // them as plain signal units above zeroLevel.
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
    // Counts unit intervals from the first edge's ideal time and keeps the fraction as the phase.
    // With that edge at index 0 and 1 ns, and an interval of 1 ns, a hit at 3.25 ns has u = 2.25
    // and phase 0.25. A hit at 0.75 ns has u = -0.25, and floor brings it to 0.75, where cutting
    // off the decimals would leave it negative.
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
  const std::string unit(signal.unit);
  const std::vector<std::size_t> nPeriods = nPeriodsOf(options);
  if (timing.jitter) {
    JitterOptions jitterOptions;
    jitterOptions.clock = timing.clock;
    jitterOptions.bitRate = timing.bitRate;
    jitterOptions.nPeriods = nPeriods;
    jitterOptions.ber = timing.ber;
    jitterOptions.spectrum = options.htmlDirectory.has_value();  // only the report shows it
    // A failed pulse analysis is passed on as a failed jitter analysis, so its reason reaches
    // every jitter row.
    const Result<JitterAnalysis> jitter = analysis
                                              ? analyzeJitter(*analysis, jitterOptions)
                                              : Result<JitterAnalysis>::failure(analysis.reason());
    if (jitter) {
      jitterRows(*jitter, unit, rows);
      drawn->edgeTimes = jitter->edgeTimes;
      drawn->tie = jitter->tie->occurrences;
      describeFit(jitter->dualDirac, *drawn);
      if (jitter->spectrum) {
        drawn->spectrum = *jitter->spectrum;
      } else {
        drawn->spectrumReason = jitter->spectrum.reason();
      }
    } else {
      absentRows(Family::jitter, nPeriods, unit, jitter.reason(), rows);
    }
  }
  if (timing.eye) {
    EyeOptions eyeOptions;
    // Unset and auto both become 0 here, whereas the jitter options above keep the two apart.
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
      // The jitter analysis was not asked for or gave no TIE, so the TIE picture uses the eye's
      // own crossings. They come without a spectrum, and the reason depends on whether --jitter
      // was given.
      if (drawn->tie.empty()) {
        drawn->edgeTimes = eye->crossings.edgeTimes;
        drawn->tie = eye->crossings.tie->occurrences;
        describeFit(eye->crossings.dualDirac, *drawn);
        drawn->spectrumReason = timing.jitter ? "no jitter analysis (the table says why)"
                                              : "the jitter spectrum is taken with --jitter";
      }
    } else {
      absentRows(Family::eye, {}, unit, eye.reason(), rows);
    }
  }
  // With nothing to draw, the caller's pointer is left as it was.
  if (!drawn->tie.empty() || drawn->hasEye) {
    picture = std::move(drawn);
  }
  return std::move(rows.rows);
}

}  // namespace scopedsp::cli
