// The jitter analysis of an edge list or an analysed record: edge selection, clock (bit)
// indices, the ideal clock, the TIE and every figure built on it.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "detail/JitterMath.h"
#include "detail/OccurrenceStatistics.h"
#include "measure/Jitter.h"

namespace scopedsp {

namespace {

using jitter::ClockLine;

// Why the options cannot be used, or empty.
std::string optionProblem(const JitterOptions& options) {
  // Each range test is a negated conjunction, so a NaN is refused as well: comparisons with NaN
  // are false.
  if (!(options.ber > 0.0 && options.ber < 0.5)) {
    return "the BER must lie in (0, 0.5)";
  }
  if (!(options.tailFraction > 0.0 && options.tailFraction < 0.5)) {
    return "the tail fraction must lie in (0, 0.5)";
  }
  // Zero passes, because assignIndices takes it as the request to estimate. An infinite rate would
  // make the unit interval zero.
  if (options.bitRate && !(*options.bitRate >= 0.0 && std::isfinite(*options.bitRate))) {
    return "the bit rate must be positive and finite (0 to estimate it)";
  }
  for (const std::size_t n : options.nPeriods) {
    if (n == 0) {
      return "an n-period error needs N of at least 1";
    }
  }
  return {};
}

// For a single polarity the two comparisons must agree: a falling selection with a falling edge
// gives false == false, which is true.
bool selected(EdgeSelection selection, Polarity polarity) {
  return selection == EdgeSelection::both ||
         (selection == EdgeSelection::rising) == (polarity == Polarity::rising);
}

// Indices of the used edges: consecutive for a clock, bit indices for data (with the unit
// interval given or estimated). Sets analysis.edgeIndices; fails when no UI can be had.
Result<double> assignIndices(const JitterOptions& options, JitterAnalysis& analysis) {
  const auto& times = analysis.edgeTimes;
  if (!analysis.data) {
    // Filled by push_back after a reserve: no pass that zeroes them first.
    analysis.edgeIndices.reserve(times.size());
    // A clock has one used edge per step, so position and index are the same number; a dropped
    // edge would shift all later indices.
    for (std::size_t i = 0; i < times.size(); ++i) {
      analysis.edgeIndices.push_back(static_cast<long long>(i));
    }
    // The zero only marks success: the caller tests the result and does not read the value.
    return 0.0;
  }
  double ui = 0.0;
  // The dereference relies on analysis.data, which analyze sets exactly when a bit rate is
  // present.
  if (*options.bitRate > 0.0) {
    ui = 1.0 / *options.bitRate;
  } else {
    auto estimate = jitter::estimateUnitInterval(times);
    if (!estimate) {
      return estimate;
    }
    ui = *estimate;
  }
  // Bit indices stay exact in a double (and the TIE spectrum's length in memory) below 2^40.
  if (!(ui > 0.0) || !((times.back() - times.front()) / ui < 0x1p40)) {
    // The negated tests also bring a NaN or zero interval here. As an example of the limit, a 1 ps
    // interval over 2 s would need 2e12 bits, and 2^40 is about 1.1e12.
    return Result<double>::failure("the unit interval " + std::to_string(ui) +
                                   " s gives more than 2^40 bits between the crossings");
  }
  analysis.edgeIndices = jitter::bitIndices(times, ui);
  return ui;
}

// The ideal time of every used edge and the TIE figures.
Result<bool> clockAndTie(const JitterOptions& options, JitterAnalysis& analysis) {
  // The line is fitted whatever the clock model is, since the period reported, and used to scale
  // the spectrum, is its slope even when a PLL supplies the ideal times.
  const ClockLine line = jitter::fitClockLine(analysis.edgeIndices, analysis.edgeTimes);
  analysis.period = line.slope;
  if (options.clock.kind == ClockModel::Kind::pll) {
    auto ideal = jitter::recoverClock(analysis.edgeIndices, analysis.edgeTimes, options.clock);
    if (!ideal) {
      return Result<bool>::failure(ideal.reason());
    }
    analysis.idealTimes = std::move(*ideal);
  } else {
    analysis.idealTimes.reserve(analysis.edgeTimes.size());
    for (std::size_t i = 0; i < analysis.edgeTimes.size(); ++i) {
      analysis.idealTimes.push_back(line.at(static_cast<double>(analysis.edgeIndices[i])));
    }
  }
  std::vector<double> tie;
  tie.reserve(analysis.edgeTimes.size());
  for (std::size_t i = 0; i < analysis.edgeTimes.size(); ++i) {
    // A positive error means the edge came later than its ideal time.
    tie.push_back(analysis.edgeTimes[i] - analysis.idealTimes[i]);
  }
  // The errors are moved into the statistics, so from here on they are read through its
  // occurrences. The list is not empty, as analyze requires three edges, and the result is
  // dereferenced without a test.
  analysis.tie = pulse::statisticsOf(std::move(tie), "no edge");
  analysis.tieRms = analysis.tie->stddev;
  analysis.tiePp = analysis.tie->max - analysis.tie->min;
  // tieSpectrum pairs errors[i] with edgeIndices[i], so the occurrences must still be in edge
  // order here.
  const std::vector<double>& errors = analysis.tie->occurrences;
  // A spectrum or dual-Dirac fit that cannot be had is stored as a failure with its own reason;
  // the analysis itself still succeeds.
  analysis.spectrum =
      options.spectrum ? jitter::tieSpectrum(analysis.edgeIndices, errors, analysis.period)
                       : Result<JitterSpectrum>::failure("the jitter spectrum was not asked for");
  analysis.dualDirac =
      jitter::fitDualDirac(errors, options.ber, options.tailFraction, options.minimumTailEdges);
  return true;
}

Result<JitterAnalysis> analyze(std::span<const Edge> edges, const JitterOptions& options) {
  if (const std::string problem = optionProblem(options); !problem.empty()) {
    return Result<JitterAnalysis>::failure(problem);
  }
  // One pass: every time finite, and whether they are in order.
  bool inOrder = true;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // A NaN time would break the strict weak ordering that the sort below needs, so this test
    // comes first.
    if (!std::isfinite(edges[i].time)) {
      return Result<JitterAnalysis>::failure("edge " + std::to_string(i) + " is not finite");
    }
    // Equal times count as ordered; only a step backwards forces the copy.
    inOrder = inOrder && (i == 0 || !(edges[i].time < edges[i - 1].time));
  }
  // Edges in time order: as given when they are (a pulse analysis gives them so), else a copy.
  const auto earlier = [](const Edge& a, const Edge& b) { return a.time < b.time; };
  std::vector<Edge> copy;
  std::span<const Edge> sorted = edges;
  if (!inOrder) {
    copy.assign(edges.begin(), edges.end());
    // The stable sort keeps edges of equal time in their given order, and with it their sequence
    // of polarities. The span then views the copy, which must live as long as it is used.
    std::stable_sort(copy.begin(), copy.end(), earlier);
    sorted = copy;
  }
  JitterAnalysis analysis;
  // The presence of a bit rate, even zero, is what makes the signal data rather than a clock.
  analysis.data = options.bitRate.has_value();
  // Unless told otherwise, data uses both polarities, as a bit boundary may show either, while a
  // clock uses one edge per period.
  analysis.edges =
      options.edges.value_or(analysis.data ? EdgeSelection::both : EdgeSelection::rising);
  analysis.edgeTimes.reserve(sorted.size());
  for (const Edge& edge : sorted) {
    if (selected(analysis.edges, edge.polarity)) {
      analysis.edgeTimes.push_back(edge.time);
    }
  }
  // With only two edges the fitted line would pass through both and every TIE would be zero.
  if (analysis.edgeTimes.size() < 3) {
    return Result<JitterAnalysis>::failure("3 edges needed, " +
                                           std::to_string(analysis.edgeTimes.size()) + " found");
  }
  const double span = analysis.edgeTimes.back() - analysis.edgeTimes.front();
  // A positive span is also what keeps the mean edge spacing in recoverClock from being zero,
  // where it is inverted to a rate.
  if (!(span > 0.0)) {
    return Result<JitterAnalysis>::failure("every edge at the same instant");
  }
  // Squares of the TIE and sums of them stay finite below this span.
  if (!(span < 1e150)) {
    return Result<JitterAnalysis>::failure("the edges span more than 1e150 s");
  }
  // The indices must be set before clockAndTie, which fits the clock line against them.
  if (auto ui = assignIndices(options, analysis); !ui) {
    return Result<JitterAnalysis>::failure(ui.reason());
  }
  if (auto tie = clockAndTie(options, analysis); !tie) {
    return Result<JitterAnalysis>::failure(tie.reason());
  }
  if (analysis.data) {
    const char* reason = "a data signal has no clock period";
    analysis.periodJitter = analysis.cycleToCycle = Result<Statistics>::failure(reason);
    analysis.periodJitterRms = analysis.periodJitterPp = analysis.cycleToCycleRms =
        analysis.cycleToCycleMax = analysis.dutyCycleDistortion = Result<double>::failure(reason);
    // One failed entry per requested N keeps the list in step with options.nPeriods.
    for (const std::size_t n : options.nPeriods) {
      analysis.nPeriodErrors.push_back({n, Result<Statistics>::failure(reason)});
    }
  } else {
    // With both polarities, edges of the same direction are two apart. Edges at 0, 4, 10 and 14 ns
    // give periods of 10 and 10 ns with stride 2, where stride 1 would give 4, 6 and 4.
    const std::size_t stride = analysis.edges == EdgeSelection::both ? 2 : 1;
    jitter::periodFigures(analysis.edgeTimes, stride, options.nPeriods, analysis);
    // This takes all sorted edges, not the selected times, because widths need both polarities
    // even when only rising edges are used.
    analysis.dutyCycleDistortion = jitter::dutyCycleDistortion(sorted);
  }
  return analysis;
}

}  // namespace

Result<JitterAnalysis> analyzeEdges(std::span<const Edge> edges, const JitterOptions& options) {
  return pulse::guarded<JitterAnalysis>([&] { return analyze(edges, options); });
}

std::vector<Edge> edgesOf(const PulseAnalysis& analysis) {
  std::vector<Edge> edges;
  try {
    edges.reserve(analysis.transitions().size());
    for (const Transition& transition : analysis.transitions()) {
      edges.push_back({transition.mesialTime, transition.polarity});
    }
  } catch (const std::exception&) {
    // An empty list stands for the failure; analyzeJitter rules out an analysis without
    // transitions beforehand, so it can report an empty list as lack of memory.
    edges.clear();
  }
  return edges;
}

Result<JitterAnalysis> analyzeJitter(const PulseAnalysis& analysis, const JitterOptions& options) {
  if (analysis.transitions().empty()) {
    return Result<JitterAnalysis>::failure(analysis.stateLevels().amplitude > 0.0
                                               ? "no transitions found"
                                               : "no transitions: the record is constant");
  }
  // Half the sample rate: a 1 ns sample interval allows at most 5e8 bit/s.
  const double nyquist = 0.5 / analysis.sampleInterval();
  if (options.bitRate && *options.bitRate > nyquist) {
    return Result<JitterAnalysis>::failure("the bit rate " + std::to_string(*options.bitRate) +
                                           " bit/s is above half the sample rate");
  }
  const std::vector<Edge> edges = edgesOf(analysis);
  if (edges.empty()) {
    return Result<JitterAnalysis>::failure("out of memory");
  }
  auto result = analyzeEdges(edges, options);
  // An estimated rate is known only once the analysis is done, so the limit is applied again to
  // the fitted period, in seconds per bit. A clock is exempt.
  if (result && result->data && 1.0 / result->period > nyquist) {
    return Result<JitterAnalysis>::failure("the estimated bit rate " +
                                           std::to_string(1.0 / result->period) +
                                           " bit/s is above half the sample rate");
  }
  return result;
}

Result<JitterAnalysis> analyzeJitter(const Record& record, const JitterOptions& options,
                                     const PulseOptions& pulseOptions) {
  auto pulse = PulseAnalysis::analyze(record, pulseOptions);
  if (!pulse) {
    return Result<JitterAnalysis>::failure(pulse.reason());
  }
  return analyzeJitter(*pulse, options);
}

}  // namespace scopedsp
