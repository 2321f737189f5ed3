// Pulse and transition measurements after IEEE 181: state levels from a histogram, reference
// levels, every transition and every cycle of a record with crossing instants interpolated
// between samples, record-wide values, phase and delay between two records, and statistics
// over all occurrences of each measurement.
//
// A record is a span of samples (any signal unit, called "V" below) taken every sampleInterval
// seconds; sample k lies at t_k = startTime + k * sampleInterval (seconds, record time).
//
// No exception leaves these functions: the sources are built with exceptions so that an
// allocation failure inside the standard containers is caught at each public function and
// returned as a failure ("out of memory"). An analysis owns everything it computed and keeps no
// reference to the samples; it is read-only once made, so threads may share it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/Result.h"

namespace scopedsp {

// Samples and their time base. t_k = startTime + k * sampleInterval, in seconds.
struct Record {
  std::span<const double> samples;
  double sampleInterval = 1.0;  // seconds between samples; must be positive and finite
  double startTime = 0.0;       // seconds: the time of samples[0]; must be finite
};

// How the two state levels are found.
enum class StateLevelMethod {
  // Histogram of 100 equal bins between the minimum and the maximum, split midway between the
  // lowest and the highest occupied bin. Each half's mode region is its tallest bin (the lowest
  // of equal ones) with the contiguous bins on either side, inside the half, that hold at least
  // half as many samples (the mode's full width at half maximum); each level is the mean of the
  // samples in its half's mode region, so a clean square wave gives its exact high and low, no
  // overshoot, and a straight edge's 10-90 % time is 0.8 of its length. The record has flat
  // states when in each half the tallest bin holds at least twice the half's mean count per
  // bin and the mode region at least a fifth of the half's samples, nine tenths of all samples
  // lie within half the amplitude between the two levels of them, and the halves' spread about
  // the levels (see StateLevels::noise) is at most 4 times the local fit's noise or a twelfth of
  // the amplitude. Without flat states (a sine, a triangle) both levels fall back to the
  // minimum and the maximum, which StateLevels says, and overshoot, undershoot, preshoot and
  // settling time are undefined.
  histogramMode,
  // The same split; each level is the mean of all the samples in its half.
  histogramMean,
  // low = minimum, high = maximum.
  minMax,
};

// The direction of a transition.
enum class Polarity { rising, falling };

// Reference levels in percent of the amplitude above the low state:
// level(p) = low + p / 100 * amplitude. Must satisfy 0 <= proximal < mesial < distal <= 100.
// The proximal level is the one nearer the low state for both polarities (20/50/80 is common).
struct ReferenceLevels {
  double proximal = 10.0;
  double mesial = 50.0;
  double distal = 90.0;
};

// A time gate [start, stop) in seconds of record time. The analysis then uses only the samples
// whose time lies inside: state levels, transitions, regions, cycles and record-wide values are
// all taken from those samples alone, so only occurrences wholly inside the gate count.
struct Gate {
  double start = 0.0;
  double stop = 0.0;

  // The gate of the samples first .. end - 1 of a record with this time base:
  // [startTime + first * dt, startTime + end * dt).
  static Gate ofSamples(const Record& record, std::size_t first, std::size_t end) noexcept;

  // The samples of record inside the gate, first .. end - 1: every k with
  // start <= startTime + k * sampleInterval < stop, the time computed so in doubles (a bound
  // written as a sample's time keeps that sample at the start and leaves it out at the stop).
  // first == end when none lies inside. The analysis keeps exactly these samples.
  struct Samples {
    std::size_t first = 0;
    std::size_t end = 0;
  };
  Samples samplesOf(const Record& record) const noexcept;
};

// What an analysis measures, and how.
struct PulseOptions {
  StateLevelMethod stateLevels = StateLevelMethod::histogramMode;
  ReferenceLevels levels{};
  // Half-width of the settling band around the final state, percent of the amplitude; must be
  // positive and below 100.
  double settlingBand = 2.0;
  // Restricts the analysis to a part of the record (none: the whole record).
  std::optional<Gate> gate;
  // The edges that delimit a period and a cycle (positive/negative widths and duties, cycle
  // mean and rms are taken per cycle).
  Polarity periodPolarity = Polarity::rising;
};

// Why an analysis refuses options, whatever the record: reference levels outside
// 0 <= proximal < mesial < distal <= 100, a settling band outside (0, 100), a gate bound that
// is not finite or a gate whose start is not before its stop; null when it accepts them.
const char* pulseOptionsProblem(const PulseOptions& options) noexcept;

// All occurrences of one measurement and their statistics, in the measurement's unit.
struct Statistics {
  // One value per occurrence, in time order (a record-wide value has one occurrence).
  std::vector<double> occurrences;
  // occurrences.size(); at least 1 (a measurement without occurrence is a failed Result).
  std::size_t count = 0;
  // The value a user reads: the mean, except for frequency, where it is 1 / (mean period).
  double value = 0.0;
  double mean = 0.0;
  double min = 0.0;
  double max = 0.0;
  // Sample standard deviation (divisor count - 1); 0 for a single occurrence.
  double stddev = 0.0;
  // What is doubtful about the figures ("the periods disagree: from 1.6 ms to 2.4 ms"); empty
  // when nothing is.
  std::vector<std::string> warnings;
};

// The two state levels of a record, in signal units.
struct StateLevels {
  double high = 0.0;
  double low = 0.0;
  double amplitude = 0.0;  // high - low; 0 for a constant record
  // The method that gave the levels (minMax after a fall-back).
  StateLevelMethod method = StateLevelMethod::histogramMode;
  // True when histogramMode found no flat states and the levels are min and max.
  bool fellBackToMinMax = false;
  // Why the levels are what they are when that is not plain: the fall-back ("no flat states:
  // the levels come from the extremes"), a constant record. Empty otherwise.
  std::string note;
  // The record's rms noise in signal units, estimated apart from the levels: with flat states
  // in the histogram, 1.4826 times the median absolute deviation of each half's samples from
  // its mode region's mean, pooled over the halves by their sample counts; without (a sine, a
  // triangle), from the residual of a local quadratic fit over five samples, x[k-2] - 4 x[k-1]
  // + 6 x[k] - 4 x[k+1] + x[k+2], its median absolute value over 0.6745 * sqrt(70), which a
  // smooth waveform hardly moves. 0 for a constant record.
  double noise = 0.0;
  // Whether both halves of the histogram hold a flat state (see histogramMode), whatever the
  // method.
  bool flatStates = false;
};

// The reference levels in signal units: level(p) = low + p / 100 * amplitude.
struct ReferenceValues {
  double proximal = 0.0;
  double mesial = 0.0;
  double distal = 0.0;
};

// One transition between the two states. The search runs between two thresholds: the
// proximal and the distal level, widened where they lie closer than 3 times the record's noise
// to mesial -+ 1.5 times the noise.
//   rising:  from the last sample at or below the lower threshold to the first sample at or
//            above the upper one after it, with no return below the lower one between;
//   falling: from the last sample at or above the upper threshold to the first sample at or
//            below the lower one after it, with no return above the upper one between.
// Noise around the mesial level cannot make a transition (hysteresis), so rising and falling
// transitions alternate. Each crossing instant is interpolated between the first pair of
// samples inside the transition that brackets the level:
// t = startTime + (k + (L - x_k) / (x_{k+1} - x_k)) * sampleInterval (k when x_k = x_{k+1}).
// Transitions are searched for only when the two states stand apart by at least 12 times the
// noise and are not a flat line toggling between adjacent codes (states no more than two code
// steps apart, the code step the smallest difference between distinct sample values, with at
// least a quarter of the runs of equal samples one sample long); otherwise there are none and
// noTransitionReason() says why.
struct Transition {
  Polarity polarity = Polarity::rising;
  std::size_t startSample = 0;  // record index of the sample the transition starts from
  std::size_t endSample = 0;    // record index of the sample it ends on
  double proximalTime = 0.0;    // seconds, record time: crossing of the proximal level
  double mesialTime = 0.0;      // crossing of the mesial level
  double distalTime = 0.0;      // crossing of the distal level
};

// The unit of a measurement (of this table and of measure/MeasurementRegistry.h); unitSymbol
// spells it for a record in a given signal unit.
enum class MeasurementUnit {
  signal,
  signalPerSecond,
  seconds,
  hertz,
  percent,
  degrees,
  decibel,         // dB
  decibelCarrier,  // dBc: relative to the fundamental
  bits,
  count,  // a number of things, no unit
  ratio,  // a fraction, no unit
};

// "V" for signal, "V/s" for signalPerSecond (with the record's own unit in place of "V"; an
// empty signal unit gives "" and "1/s"), "s", "Hz", "%", "deg", "dB", "dBc", "bits", and ""
// for a count or a ratio. Empty when memory runs out.
std::string unitSymbol(MeasurementUnit unit, std::string_view signalUnit);

// One measurement of the contract: its name, its unit, and whether it compares two records.
struct MeasurementInfo {
  std::string_view name;
  MeasurementUnit unit;
  bool betweenTwoRecords;
};

// Every measurement taken from PulseAnalysis (the record, pulse and pair rows of
// measure/MeasurementRegistry.h), in this order: maximum minimum peak_to_peak mean rms ac_rms high
// low amplitude period frequency rise_time fall_time rise_slew_rate fall_slew_rate positive_width
// negative_width positive_duty negative_duty overshoot undershoot preshoot settling_time
// cycle_mean cycle_rms delay phase.
std::span<const MeasurementInfo> measurementTable() noexcept;

// The analysis of one record: state levels, reference levels, transitions, and everything each
// measurement needs, made in a few passes over the samples. Each accessor then gives one
// measurement with all its occurrences, or the reason it has none.
class PulseAnalysis {
public:
  // Analyses a record. Fails, saying why, when the sample interval is not positive and finite,
  // the start time or a gate bound is not finite, the gate's start is not before its stop, the
  // reference levels or the settling band are out of range, no sample lies inside the gate (an
  // empty record), a sample inside it is NaN or infinite ("sample 12 is not finite"), the
  // samples span more than the largest double, or memory runs out (sums that would overflow
  // are taken scaled by a power of two). A constant record is analysed: both levels are its value,
  // amplitude 0, and it has no transitions; so has a record whose amplitude is so small against its
  // levels that the proximal and the distal level round to the same double.
  static Result<PulseAnalysis> analyze(const Record& record, const PulseOptions& options = {});
  // The same, with the samples' unit ("V", "A", or empty) for the quantities in the text of
  // reasons and warnings ("amplitude 3.9 mV"); without one they are plain numbers.
  static Result<PulseAnalysis> analyze(const Record& record, const PulseOptions& options,
                                       std::string_view unit);

  const StateLevels& stateLevels() const noexcept { return levels_; }
  const ReferenceValues& referenceValues() const noexcept { return references_; }
  const PulseOptions& options() const noexcept { return options_; }
  // Every transition inside the gate, in time order.
  std::span<const Transition> transitions() const noexcept { return transitions_; }
  // The analysed samples: indices first .. end - 1 of the record.
  std::size_t firstSample() const noexcept { return first_; }
  std::size_t endSample() const noexcept { return end_; }
  // The record's time base: sample k lies at startTime() + k * sampleInterval() seconds.
  double sampleInterval() const noexcept { return sampleInterval_; }
  double startTime() const noexcept { return startTime_; }
  // Why transitions were not searched for although the record is not constant ("the record's
  // two levels are not separated from its noise: amplitude 3.9 mV, noise 4.7 mV rms"); empty
  // when they were. Every measurement that needs a transition then fails with it.
  const std::string& noTransitionReason() const noexcept { return noTransitions_; }
  // What is doubtful about the record as a whole: the levels fell back to the extremes, the
  // periods disagree. Empty when nothing is.
  std::span<const std::string> warnings() const noexcept { return warnings_; }

  // ---- Record-wide, one occurrence each, over the analysed samples. Signal units.
  Result<Statistics> maximum() const;
  Result<Statistics> minimum() const;
  Result<Statistics> peakToPeak() const;  // maximum - minimum
  Result<Statistics> mean() const;
  Result<Statistics> rms() const;    // sqrt(mean of squares)
  Result<Statistics> acRms() const;  // rms about the mean: sqrt(mean of (x - mean)^2)
  // The state levels as measurements (one occurrence each).
  Result<Statistics> high() const;
  Result<Statistics> low() const;
  Result<Statistics> amplitude() const;

  // ---- Per transition. Fail with "no rising transition found" / "no falling transition found"
  // ("constant record: no transitions" when the amplitude is 0, noTransitionReason() when the
  // states are not separated; the same holds for every measurement below that needs a
  // transition).
  // Seconds: |distal instant - proximal instant| of each rising (falling) transition.
  Result<Statistics> riseTime() const;
  Result<Statistics> fallTime() const;
  // V/s: (distal level - proximal level) / rise (fall) time; positive for both polarities.
  Result<Statistics> riseSlewRate() const;
  Result<Statistics> fallSlewRate() const;
  // Percent of amplitude, one occurrence per transition of either polarity, never negative;
  // fail with "no transition found" (or "constant record: no transitions"), and with "no flat
  // states: the levels come from the extremes" when histogramMode fell back (also for
  // settlingTime).
  // The post-transition region runs from a transition's end sample to the next transition's
  // start sample (or the last analysed sample); the pre-transition region from the previous
  // transition's end sample (or the first analysed sample) to the transition's start sample.
  // overshoot:  largest excursion beyond the final state (above high after a rising
  //             transition, below low after a falling one) in the post-transition region;
  // undershoot: largest excursion back across the final state (below high after a rising
  //             transition, above low after a falling one) in the post-transition region,
  //             between its first and its last sample at or beyond the final state: the
  //             approach to the final state and the departure into the next transition are
  //             not excursions back across it (0 when the region never reaches the state);
  // preshoot:   largest excursion beyond the initial state against the direction of travel
  //             (below low before a rising transition, above high before a falling one) in the
  //             pre-transition region (which holds the ringing of the previous transition).
  Result<Statistics> overshoot() const;
  Result<Statistics> undershoot() const;
  Result<Statistics> preshoot() const;
  // Seconds from a transition's mesial instant to the instant after which the record stays
  // within +-settlingBand percent of amplitude around the final state, the entry into the band
  // interpolated like a crossing. The record has to stay inside until the next transition
  // leaves the band (its departure is not an excursion) or until the last analysed sample. A
  // transition that never settles has no occurrence; none at all fails with "no transition
  // settles within the band".
  Result<Statistics> settlingTime() const;

  // ---- Per cycle, from mesial instants. A cycle runs between two consecutive mesial instants
  // of options().periodPolarity and holds one transition of the other polarity.
  // Seconds between consecutive same-polarity mesial instants. Fails with "fewer than two rising
  // transitions" (or falling).
  Result<Statistics> period() const;
  // Hz: occurrences are 1 / each period, their mean, min, max and stddev are those of these
  // values, and value is 1 / (mean period). Both carry the warning "the periods disagree: from
  // A to B" when the longest and the shortest period differ by more than 20 % of the mean.
  Result<Statistics> frequency() const;
  // Seconds from each rising mesial instant to the next falling one (positive width) and from
  // each falling mesial instant to the next rising one (negative width). Fail with "no rising
  // transition followed by a falling one" (or the reverse).
  Result<Statistics> positiveWidth() const;
  Result<Statistics> negativeWidth() const;
  // Percent of each cycle's period spent above (below) the mesial level; the two add to 100 for
  // each cycle. Fail as period does.
  Result<Statistics> positiveDuty() const;
  Result<Statistics> negativeDuty() const;
  // Signal units: mean and rms of the samples whose time lies in each cycle [start, end).
  Result<Statistics> cycleMean() const;
  Result<Statistics> cycleRms() const;

  // The measurement of the table with this name; fails for an unknown name and for the
  // two-record measurements ("delay and phase compare two records").
  Result<Statistics> measure(std::string_view name) const;

private:
  friend class PulseAnalysisBuilder;

  PulseOptions options_;
  StateLevels levels_;
  ReferenceValues references_;
  std::vector<Transition> transitions_;
  std::size_t first_ = 0;
  std::size_t end_ = 0;
  double sampleInterval_ = 1.0;
  double startTime_ = 0.0;
  std::string noTransitions_;
  std::vector<std::string> warnings_;
  std::vector<std::string> periodWarnings_;
  double maximum_ = 0.0;
  double minimum_ = 0.0;
  double mean_ = 0.0;
  double rms_ = 0.0;
  double acRms_ = 0.0;
  // Per transition, in the order of transitions_.
  std::vector<double> overshoot_;
  std::vector<double> undershoot_;
  std::vector<double> preshoot_;
  std::vector<double> settling_;  // NaN where the transition does not settle
  // Per cycle: the mean and rms of its samples.
  std::vector<double> cycleMean_;
  std::vector<double> cycleRms_;
};

// Degrees, one occurrence per rising mesial instant of the first analysis: 360 * (nearest
// rising mesial instant of the second - that instant) / (mean rising period of the first),
// wrapped to (-180, 180]; positive when the second record lags. Fails when the first has fewer
// than two rising transitions or the second has none. Mean and stddev are those of the wrapped
// values (a phase near +-180 degrees spreads across the wrap).
Result<Statistics> phase(const PulseAnalysis& first, const PulseAnalysis& second);
// Seconds: each phase occurrence / 360 * the first's mean rising period, so a crossing missing
// at either end of a record cannot turn into a whole-period error. Fails as phase does.
Result<Statistics> delay(const PulseAnalysis& first, const PulseAnalysis& second);
// "delay" or "phase" by name; fails for any other name.
Result<Statistics> measureBetween(std::string_view name, const PulseAnalysis& first,
                                  const PulseAnalysis& second);

}  // namespace scopedsp
