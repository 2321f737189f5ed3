// PulseAnalysis::analyze on arbitrary records (raw numbers, or pulse trains with noise and
// ringing) of up to 1500 samples, with any sample interval, start time, state-level method,
// reference levels, settling band, gate (by samples or by arbitrary bounds) and period polarity,
// then every measurement of measurementTable() by name, phase, delay and measureBetween against
// a second record. Checked: the analysis succeeds exactly when the options are valid, some sample
// lies in the gate, every sample inside is finite and their span is a double, and otherwise says
// why (naming the first non-finite sample); the analysed samples are those whose time lies in
// the gate; the record-wide values are those of the samples; the levels are ordered inside the
// samples' range; the transitions are the alternations of the samples between the search's
// thresholds (the proximal and the distal level, widened to mesial -+ 1.5 times the noise), or
// none with a reason when the levels do not stand apart from the noise, each starting and
// ending where its definition says, with its instants in
// order inside it; every measurement is a value or a non-empty reason, its statistics agree with
// its occurrences (count, extremes, mean between them, stddev >= 0), its occurrences have the
// count and the sign the measurement's definition gives, and the duties of a cycle add to 100.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "measure/Transitions.h"

namespace {

using scopedsp::Gate;
using scopedsp::Polarity;
using scopedsp::PulseAnalysis;
using scopedsp::PulseOptions;
using scopedsp::Record;
using scopedsp::Statistics;
using scopedsp::Transition;

constexpr std::int32_t kMaxCount = 1500;
constexpr double kEpsilon = 2.220446049250313e-16;
// Values up to this size keep sums of squares of the samples finite in a double; a long double
// with a wider exponent holds them for any double.
constexpr double kModerate = 1e150;
constexpr bool kWideLongDouble = std::numeric_limits<long double>::max_exponent > 2048;

// A pulse train: two levels, edges that are steps or short ramps, and noise of up to a chosen
// fraction of the amplitude on every sample; one input byte per sample.
std::vector<double> pulseTrain(fuzz::Input& in, std::int32_t count) {
  const double low = in.integer(-200, 200) * 0.25;
  const double high = low + in.integer(0, 400) * 0.25;
  const double noise = in.integer(0, 60) * 0.01 * (high - low);
  const std::int32_t ramp = in.integer(0, 6);
  std::vector<double> x(static_cast<std::size_t>(count));
  bool up = in.byte() % 2 == 0;
  double level = up ? high : low;
  std::int32_t rampLeft = 0;
  for (double& sample : x) {
    const std::uint8_t b = in.byte();
    if (b < 12) {
      up = !up;
      rampLeft = ramp;
    }
    const double target = up ? high : low;
    if (rampLeft > 0) {
      level += (target - level) / rampLeft;
      --rampLeft;
    } else {
      level = target;
    }
    sample = level + (static_cast<double>(b % 17) - 8.0) / 8.0 * noise;
  }
  return x;
}

double sampleTime(const Record& record, std::size_t k) {
  return record.startTime + static_cast<double>(k) * record.sampleInterval;
}

bool optionsValid(const Record& record, const PulseOptions& options) {
  const auto& l = options.levels;
  bool valid = record.sampleInterval > 0.0 && std::isfinite(record.sampleInterval) &&
               std::isfinite(record.startTime) && 0.0 <= l.proximal && l.proximal < l.mesial &&
               l.mesial < l.distal && l.distal <= 100.0 && options.settlingBand > 0.0 &&
               options.settlingBand < 100.0;
  if (options.gate) {
    valid = valid && std::isfinite(options.gate->start) && std::isfinite(options.gate->stop) &&
            options.gate->start < options.gate->stop;
  }
  return valid;
}

// The statistics of any measurement agree with its occurrences.
void checkStatistics(const Statistics& s, std::string_view name) {
  FUZZ_CHECK(s.count >= 1);
  FUZZ_CHECK(s.count == s.occurrences.size());
  bool finite = true;
  double lowest = s.occurrences.front();
  double highest = lowest;
  double largestMagnitude = 0.0;
  for (const double v : s.occurrences) {
    finite = finite && std::isfinite(v);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    largestMagnitude = std::max(largestMagnitude, std::fabs(v));
  }
  if (!finite) {
    return;
  }
  FUZZ_CHECK(s.min == lowest);
  FUZZ_CHECK(s.max == highest);
  if (std::isfinite(s.mean)) {
    const double slack = 2.0 * kEpsilon * static_cast<double>(s.count) * largestMagnitude;
    FUZZ_CHECK(s.min - slack <= s.mean && s.mean <= s.max + slack);
  }
  FUZZ_CHECK(!(s.stddev < 0.0));
  if (s.count == 1) {
    FUZZ_CHECK(s.stddev == 0.0);
  }
  if (name != "frequency") {
    FUZZ_CHECK(fuzz::sameValue(s.value, s.mean));
  }
}

// The alternations of the samples between at-or-below proximal and at-or-above distal: the
// polarities the transitions must have.
std::vector<Polarity> alternations(std::span<const double> x, double proximal, double distal) {
  std::vector<Polarity> polarities;
  int state = 0;  // -1 low, +1 high, 0 not yet known
  for (const double v : x) {
    const int now = v <= proximal ? -1 : (v >= distal ? 1 : 0);
    if (now != 0 && state != 0 && now != state) {
      polarities.push_back(now > 0 ? Polarity::rising : Polarity::falling);
    }
    if (now != 0) {
      state = now;
    }
  }
  return polarities;
}

void checkTransitions(const Record& record, const PulseAnalysis& a) {
  // The search's thresholds: the reference levels, at least 3 times the noise apart.
  scopedsp::ReferenceValues r = a.referenceValues();
  const double noise = a.stateLevels().noise;
  r.proximal = std::min(r.proximal, r.mesial - 1.5 * noise);
  r.distal = std::max(r.distal, r.mesial + 1.5 * noise);
  const std::span<const Transition> transitions = a.transitions();
  const std::span<const double> x = record.samples;
  for (std::size_t j = 0; j < transitions.size(); ++j) {
    const Transition& t = transitions[j];
    FUZZ_CHECK(a.firstSample() <= t.startSample && t.startSample < t.endSample &&
               t.endSample < a.endSample());
    if (j > 0) {
      FUZZ_CHECK(t.polarity != transitions[j - 1].polarity);
      FUZZ_CHECK(transitions[j - 1].endSample <= t.startSample);
    }
    const bool rising = t.polarity == Polarity::rising;
    // Starts at the last sample on the initial side, ends on the first at the final side, and
    // stays strictly between the two levels in between.
    FUZZ_CHECK(rising ? x[t.startSample] <= r.proximal : x[t.startSample] >= r.distal);
    FUZZ_CHECK(rising ? x[t.endSample] >= r.distal : x[t.endSample] <= r.proximal);
    for (std::size_t k = t.startSample + 1; k < t.endSample; ++k) {
      FUZZ_CHECK(x[k] > r.proximal && x[k] < r.distal);
    }
    const double begin = sampleTime(record, t.startSample);
    const double end = sampleTime(record, t.endSample);
    const double first = rising ? t.proximalTime : t.distalTime;
    const double last = rising ? t.distalTime : t.proximalTime;
    FUZZ_CHECK(begin <= first && first <= t.mesialTime && t.mesialTime <= last && last <= end);
  }
  const double amplitude = a.stateLevels().amplitude;
  // Levels closer than 12 times the noise are not separated: no transition, and a reason.
  FUZZ_CHECK(!(amplitude > 0.0 && amplitude < 12.0 * noise) || !a.noTransitionReason().empty());
  if (!(r.proximal < r.distal) || !a.noTransitionReason().empty()) {
    // No hysteresis band between the levels, or levels not separated: no transition.
    FUZZ_CHECK(transitions.empty());
  } else {
    const std::vector<Polarity> expected = alternations(
        x.subspan(a.firstSample(), a.endSample() - a.firstSample()), r.proximal, r.distal);
    FUZZ_CHECK(expected.size() == transitions.size());
    for (std::size_t j = 0; j < expected.size(); ++j) {
      FUZZ_CHECK(expected[j] == transitions[j].polarity);
    }
  }
}

std::size_t countOf(const PulseAnalysis& a, Polarity polarity) {
  return static_cast<std::size_t>(
      std::count_if(a.transitions().begin(), a.transitions().end(),
                    [polarity](const Transition& t) { return t.polarity == polarity; }));
}

// Every measurement by name: a value or a reason, consistent statistics, and what each one's
// definition says about its occurrences.
void checkMeasurements(const PulseAnalysis& a, std::span<const double> gated) {
  const std::size_t rising = countOf(a, Polarity::rising);
  const std::size_t falling = countOf(a, Polarity::falling);
  const std::size_t periodEdges = countOf(a, a.options().periodPolarity);
  const std::size_t transitions = a.transitions().size();
  const double lowest = *std::min_element(gated.begin(), gated.end());
  const double highest = *std::max_element(gated.begin(), gated.end());
  for (const scopedsp::MeasurementInfo& info : scopedsp::measurementTable()) {
    const std::string_view name = info.name;
    const auto result = a.measure(name);
    if (info.betweenTwoRecords) {
      FUZZ_CHECK(!result.ok() && result.reason() == "delay and phase compare two records");
      continue;
    }
    if (!result) {
      FUZZ_CHECK(!result.reason().empty());
    } else {
      checkStatistics(*result, name);
    }
    std::size_t expected = 1;
    if (name == "rise_time" || name == "rise_slew_rate") {
      expected = rising;
    } else if (name == "fall_time" || name == "fall_slew_rate") {
      expected = falling;
    } else if (name == "overshoot" || name == "undershoot" || name == "preshoot") {
      // Undefined without flat states.
      expected = a.stateLevels().fellBackToMinMax ? 0 : transitions;
    } else if (name == "period" || name == "frequency" || name == "positive_duty" ||
               name == "negative_duty" || name == "cycle_mean" || name == "cycle_rms") {
      expected = periodEdges >= 2 ? periodEdges - 1 : 0;
    } else if (name == "positive_width" || name == "negative_width") {
      const Polarity from = name == "positive_width" ? Polarity::rising : Polarity::falling;
      const bool firstFrom = transitions > 0 && a.transitions().front().polarity == from;
      expected = firstFrom ? transitions / 2 : (transitions > 0 ? (transitions - 1) / 2 : 0);
    } else if (name == "settling_time") {
      FUZZ_CHECK(!result || result->count <= transitions);
      if (result) {
        for (const double v : result->occurrences) {
          FUZZ_CHECK(v >= 0.0);
        }
      }
      continue;
    }
    FUZZ_CHECK(result.ok() == (expected > 0));
    if (!result) {
      continue;
    }
    FUZZ_CHECK(result->count == expected);
    const std::vector<double>& v = result->occurrences;
    if (name == "maximum") {
      FUZZ_CHECK(v[0] == highest);
    } else if (name == "minimum") {
      FUZZ_CHECK(v[0] == lowest);
    } else if (name == "peak_to_peak") {
      FUZZ_CHECK(fuzz::sameValue(v[0], highest - lowest));
    } else if (name == "high" || name == "low" || name == "amplitude") {
      const scopedsp::StateLevels& levels = a.stateLevels();
      FUZZ_CHECK(v[0] ==
                 (name == "high" ? levels.high : (name == "low" ? levels.low : levels.amplitude)));
    } else if (name == "cycle_mean" || name == "cycle_rms") {
      // A mean of some of the samples, up to the rounding of its sum, and the rms of the same
      // samples, which lies between |mean| and the largest magnitude.
      const double magnitude = std::max(std::fabs(lowest), std::fabs(highest));
      const double slack = 2.0 * kEpsilon * static_cast<double>(gated.size()) * magnitude;
      const auto means = a.cycleMean();
      const auto rms = a.cycleRms();
      FUZZ_CHECK(means.ok() && rms.ok() && means->count == v.size() && rms->count == v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        const double m = means->occurrences[i];
        const double r = rms->occurrences[i];
        FUZZ_CHECK(lowest - slack <= m && m <= highest + slack);
        // Squares below the smallest normal double lose their precision: the floor covers them.
        FUZZ_CHECK(r >= 0.0 && std::fabs(m) - 2.0 * slack - 1e-150 <= r && r <= magnitude + slack);
      }
    } else if (name == "positive_duty" || name == "negative_duty") {
      const auto other = a.measure(name == "positive_duty" ? "negative_duty" : "positive_duty");
      FUZZ_CHECK(other.ok() && other->count == v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (std::isfinite(v[i])) {
          FUZZ_CHECK(v[i] >= -1e-9 && v[i] <= 100.0 + 1e-9);
          FUZZ_CHECK(std::fabs(v[i] + other->occurrences[i] - 100.0) <= 1e-9);
        }
      }
    } else if (name == "frequency") {
      const auto period = a.period();
      FUZZ_CHECK(period.ok() && period->count == v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        FUZZ_CHECK(fuzz::sameValue(v[i], 1.0 / period->occurrences[i]));
      }
      FUZZ_CHECK(fuzz::sameValue(result->value, 1.0 / period->mean));
    } else if (name != "mean") {
      // Times, rates, percentages and rms values are never negative.
      for (const double m : v) {
        FUZZ_CHECK(!(m < 0.0));
      }
    }
  }
  const auto unknown = a.measure("no_such_measurement");
  FUZZ_CHECK(!unknown.ok() && unknown.reason().find("no_such_measurement") != std::string::npos);
}

// Record-wide values against the samples themselves.
void checkRecordWide(const PulseAnalysis& a, std::span<const double> gated) {
  const double lowest = *std::min_element(gated.begin(), gated.end());
  const double highest = *std::max_element(gated.begin(), gated.end());
  const scopedsp::StateLevels& levels = a.stateLevels();
  // A level is a bin centre, a mean of samples or an extreme: never outside the samples' range.
  FUZZ_CHECK(lowest <= levels.low && levels.low <= levels.high && levels.high <= highest);
  FUZZ_CHECK(levels.amplitude >= 0.0);
  FUZZ_CHECK(levels.amplitude == levels.high - levels.low);
  if (levels.fellBackToMinMax) {
    FUZZ_CHECK(levels.method == scopedsp::StateLevelMethod::minMax && !levels.note.empty());
  }
  if (levels.method == scopedsp::StateLevelMethod::minMax) {
    FUZZ_CHECK(levels.low == lowest && levels.high == highest);
  }
  if (lowest == highest) {
    FUZZ_CHECK(a.transitions().empty());
    const auto rise = a.riseTime();
    FUZZ_CHECK(!rise && rise.reason() == "constant record: no transitions");
  }
  // low + p / 100 * amplitude for p in 0 ... 100: in order, and inside the levels up to the
  // rounding of the sum.
  const scopedsp::ReferenceValues& r = a.referenceValues();
  const double rounding = 2.0 * kEpsilon * std::max(std::fabs(levels.low), std::fabs(levels.high));
  FUZZ_CHECK(levels.low - rounding <= r.proximal && r.proximal <= r.mesial &&
             r.mesial <= r.distal && r.distal <= levels.high + rounding);

  // Sums of squares of samples up to the largest double need a long double of wider range.
  if (!(std::max(std::fabs(lowest), std::fabs(highest)) <= kModerate) && !kWideLongDouble) {
    return;
  }
  long double sum = 0.0L;
  long double squares = 0.0L;
  for (const double v : gated) {
    sum += v;
    squares += static_cast<long double>(v) * v;
  }
  const auto n = static_cast<long double>(gated.size());
  const double magnitude = std::max(std::fabs(lowest), std::fabs(highest));
  // Squares below the smallest normal double lose their precision: the floor covers them.
  const double slack = 4.0 * kEpsilon * static_cast<double>(gated.size()) * magnitude + 1e-150;
  const auto mean = a.mean();
  const auto rms = a.rms();
  const auto acRms = a.acRms();
  FUZZ_CHECK(mean && rms && acRms);
  FUZZ_CHECK(std::fabs(mean->value - static_cast<double>(sum / n)) <= slack);
  FUZZ_CHECK(std::fabs(rms->value - static_cast<double>(std::sqrt(squares / n))) <= slack);
  // sqrt(mean of (x - mean)^2) lies between 0 and the rms.
  FUZZ_CHECK(acRms->value >= 0.0 && acRms->value <= rms->value + slack);
}

// Phase, delay and measureBetween against a second analysis.
void checkBetween(const PulseAnalysis& first, const PulseAnalysis& second) {
  const auto phase = scopedsp::phase(first, second);
  const auto delay = scopedsp::delay(first, second);
  std::vector<double> instants;
  for (const Transition& t : first.transitions()) {
    if (t.polarity == Polarity::rising) {
      instants.push_back(t.mesialTime);
    }
  }
  const bool possible = instants.size() >= 2 && countOf(second, Polarity::rising) >= 1;
  FUZZ_CHECK(phase.ok() == possible && delay.ok() == possible);
  if (!possible) {
    FUZZ_CHECK(!phase.reason().empty() && phase.reason() == delay.reason());
  } else {
    checkStatistics(*phase, "phase");
    checkStatistics(*delay, "delay");
    FUZZ_CHECK(phase->count == instants.size() && delay->count == instants.size());
    const double period =
        (instants.back() - instants.front()) / static_cast<double>(instants.size() - 1);
    for (std::size_t i = 0; i < instants.size(); ++i) {
      const double degrees = phase->occurrences[i];
      if (std::isfinite(degrees)) {
        FUZZ_CHECK(degrees > -180.0 && degrees <= 180.0);
        FUZZ_CHECK(fuzz::sameValue(delay->occurrences[i], degrees / 360.0 * period));
      }
    }
  }
  for (const std::string_view name : {"delay", "phase"}) {
    const auto byName = scopedsp::measureBetween(name, first, second);
    const auto& direct = name == "delay" ? delay : phase;
    FUZZ_CHECK(byName.ok() == direct.ok());
    if (byName) {
      FUZZ_CHECK(byName->count == direct->count);
      FUZZ_CHECK(fuzz::sameValues(byName->occurrences.data(), direct->occurrences.data(),
                                  static_cast<std::int32_t>(direct->count)));
    }
  }
  const auto other = scopedsp::measureBetween("rise_time", first, second);
  FUZZ_CHECK(!other.ok() && !other.reason().empty());
}

// The analysis of one record: fails exactly as its declaration says, else is checked in full.
// Returns whether it was made.
bool checkAnalysis(const Record& record, const PulseOptions& options,
                   scopedsp::Result<PulseAnalysis>& made) {
  if (!optionsValid(record, options)) {
    FUZZ_CHECK(!made.ok() && !made.reason().empty());
    return false;
  }
  // The samples whose time lies in the gate: a contiguous run, as the times only grow.
  std::size_t first = 0;
  std::size_t end = record.samples.size();
  if (options.gate) {
    first = end;
    for (std::size_t k = 0; k < record.samples.size(); ++k) {
      const double t = sampleTime(record, k);
      if (t >= options.gate->start && t < options.gate->stop) {
        first = std::min(first, k);
        end = k + 1;
      }
    }
    if (first == record.samples.size()) {
      end = first;
    }
  }
  if (first == end) {
    FUZZ_CHECK(!made.ok() && !made.reason().empty());
    return false;
  }
  const std::span<const double> gated = record.samples.subspan(first, end - first);
  for (std::size_t k = 0; k < gated.size(); ++k) {
    if (!std::isfinite(gated[k])) {
      FUZZ_CHECK(!made.ok());
      FUZZ_CHECK(made.reason() == "sample " + std::to_string(first + k) + " is not finite");
      return false;
    }
  }
  const double lowest = *std::min_element(gated.begin(), gated.end());
  const double highest = *std::max_element(gated.begin(), gated.end());
  if (!std::isfinite(highest - lowest)) {
    FUZZ_CHECK(!made.ok() && !made.reason().empty());
    return false;
  }
  if (!made && made.reason() == "the samples' sums exceed the largest double") {
    // Only mean levels sum samples, and only samples near the largest double overflow a sum.
    FUZZ_CHECK(options.stateLevels == scopedsp::StateLevelMethod::histogramMean);
    const double magnitude = std::max(std::fabs(lowest), std::fabs(highest));
    FUZZ_CHECK(magnitude * static_cast<double>(gated.size()) > 1.7976931348623157e308);
    return false;
  }
  if (!made) {
    std::fprintf(stderr, "unexpected failure: %s\n", made.reason().c_str());
  }
  FUZZ_CHECK(made.ok());
  const PulseAnalysis& a = *made;
  FUZZ_CHECK(a.firstSample() == first && a.endSample() == end);
  FUZZ_CHECK(a.sampleInterval() == record.sampleInterval && a.startTime() == record.startTime);
  checkRecordWide(a, gated);
  checkTransitions(record, a);
  checkMeasurements(a, gated);
  return true;
}

double choose(fuzz::Input& in, double usual) {
  return in.byte() < 170 ? usual : in.number();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int32_t count = in.integer(0, kMaxCount);
  Record record;
  const std::uint8_t timeBase = in.byte();
  record.sampleInterval = timeBase < 120 ? in.integer(1, 1000) * 1e-9 : in.number();
  record.startTime = timeBase % 4 == 0 ? in.number() : in.integer(-1000, 1000) * 1e-6;

  PulseOptions options;
  options.stateLevels = static_cast<scopedsp::StateLevelMethod>(in.byte() % 3);
  const std::uint8_t levels = in.byte();
  if (levels < 64) {
    options.levels = {20.0, 50.0, 80.0};
  } else if (levels < 128) {
    options.levels = {static_cast<double>(in.integer(0, 100)),
                      static_cast<double>(in.integer(0, 100)),
                      static_cast<double>(in.integer(0, 100))};
  } else if (levels < 160) {
    options.levels = {in.number(), in.number(), in.number()};
  }
  options.settlingBand = choose(in, in.integer(1, 30) * 0.5);
  options.periodPolarity = in.byte() % 2 == 0 ? Polarity::rising : Polarity::falling;

  const bool train = in.byte() < 160;
  const std::vector<double> samples = train ? pulseTrain(in, count) : in.numbers(count);
  record.samples = samples;
  const std::uint8_t gate = in.byte();
  if (gate >= 128 && gate < 224) {
    const auto a = static_cast<std::size_t>(in.integer(0, count + 2));
    const auto b = static_cast<std::size_t>(in.integer(0, count + 2));
    options.gate = Gate::ofSamples(record, std::min(a, b), std::max(a, b));
  } else if (gate >= 224) {
    options.gate = Gate{in.number(), in.number()};
  }

  auto made = PulseAnalysis::analyze(record, options);
  if (!checkAnalysis(record, options, made)) {
    return 0;
  }
  // A second record: the first one delayed by a few samples, or any other.
  std::vector<double> second = samples;
  const std::uint8_t kind = in.byte();
  if (kind < 160) {
    const auto shift = static_cast<std::size_t>(in.integer(0, 64)) % second.size();
    std::rotate(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(shift), second.end());
  } else {
    second = train ? pulseTrain(in, count) : in.numbers(count);
  }
  Record other = record;
  other.samples = second;
  auto otherMade = PulseAnalysis::analyze(other, options);
  if (checkAnalysis(other, options, otherMade)) {
    checkBetween(*made, *otherMade);
  }

  for (const auto unit :
       {scopedsp::MeasurementUnit::signal, scopedsp::MeasurementUnit::signalPerSecond,
        scopedsp::MeasurementUnit::seconds, scopedsp::MeasurementUnit::hertz,
        scopedsp::MeasurementUnit::percent, scopedsp::MeasurementUnit::degrees}) {
    FUZZ_CHECK(!scopedsp::unitSymbol(unit, "V").empty());
  }
  FUZZ_CHECK(scopedsp::unitSymbol(scopedsp::MeasurementUnit::signalPerSecond, "") == "1/s");
  return 0;
}
