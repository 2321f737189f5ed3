#include "FileMeasure.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "ChannelDetails.h"
#include "ChannelMeasure.h"
#include "Pictures.h"
#include "SegmentStatistics.h"
#include "SiFormat.h"
#include "io/Capture.h"

namespace scopedsp::cli {

namespace {

// The index of the channel a --channel argument names: a name first, then a 1-based number.
std::optional<std::size_t> findChannel(const Capture& capture, const std::string& wanted) {
  // Names win over numbers: if the first channel is called "2", the argument "2" picks it and not
  // the second channel. Among equal names the first one is taken.
  for (std::size_t i = 0; i < capture.channels.size(); ++i) {
    if (capture.channels[i].name == wanted) {
      return i;
    }
  }
  // Digits only and at most nine of them, so std::stoul can neither throw nor overflow.
  if (!wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos &&
      wanted.size() < 10) {
    const std::size_t number = std::stoul(wanted);
    // "2" gives index 1; "0" and numbers past the last channel name nothing.
    if (number >= 1 && number <= capture.channels.size()) {
      return number - 1;
    }
  }
  return std::nullopt;
}

// The samples [first, end) of a record of these samples that the gate keeps (all without one):
// the pulse analysis's own rule, Gate::samplesOf.
Gate::Samples gateRange(std::span<const double> samples, double startTime, double interval,
                        const Options& options) {
  if (!options.gate) {
    return {0, samples.size()};
  }
  return options.gate->samplesOf(Record{samples, interval, startTime});
}

// The interval --sample-interval gives, with the warning of a replaced time base. (The reader
// warns of a file without a time base; with an interval given, nothing is assumed.)
void applyTimeBase(Capture& capture, const Options& options, std::vector<std::string>& warnings) {
  if (!options.sampleInterval) {
    return;
  }
  if (!capture.statedTimeBase) {
    std::erase_if(warnings, [](const std::string& warning) {
      return warning.find("1 s per sample assumed") != std::string::npos;
    });
  } else {
    warnings.push_back("--sample-interval " + formatSi(*options.sampleInterval, "s") +
                       " is used in place of the file's own interval of " +
                       formatSi(capture.sampleInterval, "s"));
  }
  capture.sampleInterval = *options.sampleInterval;
}

// The units --unit gives; the problem when one names a channel the file does not have.
std::optional<std::string> applyUnits(Capture& capture, const Options& options) {
  for (const auto& [name, unit] : options.units) {
    const std::optional<std::size_t> index = findChannel(capture, name);
    if (!index) {
      return "--unit: no channel '" + name + "' (it has " +
             std::to_string(capture.channels.size()) + ")";
    }
    capture.channels[*index].unit = unit;
    for (Segment& segment : capture.segments) {
      segment.channels[*index].unit = unit;
    }
  }
  return std::nullopt;
}

// The channels of one segment (the capture's own for an ordinary file) and their time base.
struct SegmentView {
  const std::vector<Channel>* channels;
  double startTime;
};

// The selected channels of a segment, gated: their signals and reports (not yet measured);
// empty signals with an error when the gate holds no sample.
std::string gatherChannels(const SegmentView& view, const Capture& capture,
                           const std::vector<std::size_t>& selected, const Options& options,
                           std::vector<ChannelSignal>& signals,
                           std::vector<ChannelReport>& reports) {
  const std::vector<Channel>& channels = *view.channels;
  const Gate::Samples range =
      gateRange(channels.front().samples, view.startTime, capture.sampleInterval, options);
  if (range.first == range.end) {
    return "the gate holds no sample of the record";
  }
  for (const std::size_t index : selected) {
    const Channel& channel = channels[index];
    ChannelSignal signal;
    signal.samples =
        std::span<const double>(channel.samples).subspan(range.first, range.end - range.first);
    signal.sampleInterval = capture.sampleInterval;
    signal.startTime = view.startTime + static_cast<double>(range.first) * capture.sampleInterval;
    signal.unit = channel.unit;
    if (channel.codes.size() == channel.samples.size()) {
      signal.codes = std::span<const std::int32_t>(channel.codes)
                         .subspan(range.first, range.end - range.first);
      signal.codeBits = channel.codeBits;
      signal.codeScale = channel.scale;
    }
    signals.push_back(signal);

    ChannelReport channelReport;
    channelReport.name = channel.name;
    channelReport.unit = channel.unit;
    channelReport.samples = static_cast<std::int64_t>(signal.samples.size());
    channelReport.sampleInterval = signal.sampleInterval;
    channelReport.startTime = signal.startTime;
    channelReport.scale = describeScale(channel);
    channelReport.codes = describeCodes(channel.codeBits);
    channelReport.digital = channel.digital;
    reports.push_back(std::move(channelReport));
  }
  return {};
}

void measureChannels(const std::vector<ChannelSignal>& signals, std::vector<ChannelReport>& reports,
                     const Capture& capture, const Options& options,
                     const MeasureContext& context) {
  // The first channel's analysis is made once, for its own figures and for the later channels'
  // delay and phase.
  std::optional<AnalysedChannel> first;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    AnalysedChannel channel = analyseChannel(signals[i], options);
    reports[i].measurements = measureChannel(channel, first ? &*first : nullptr, options, context,
                                             reports[i].overlay, reports[i].warnings);
    if (i == 0) {
      first.emplace(std::move(channel));
    }
    if (capture.xUnit != "s") {
      withoutTimeAxis(reports[i].measurements, capture.xUnit);
    }
  }
}

// The channels options.channels names (every channel without it), or the message naming the one
// the capture does not have.
Result<std::vector<std::size_t>> selectChannels(const Capture& capture, const Options& options,
                                                const std::string& path) {
  std::vector<std::size_t> selected;
  if (options.channels.empty()) {
    for (std::size_t i = 0; i < capture.channels.size(); ++i) {
      selected.push_back(i);
    }
    return selected;
  }
  for (const std::string& wanted : options.channels) {
    const std::optional<std::size_t> index = findChannel(capture, wanted);
    if (!index) {
      std::string reason = path;
      reason.append(": no channel '").append(wanted).append("' (it has ");
      reason.append(std::to_string(capture.channels.size())).append(")");
      return Result<std::vector<std::size_t>>::failure(reason);
    }
    selected.push_back(*index);
  }
  return selected;
}

// The segments to measure (the capture itself for an ordinary file), with report.segment and
// the warning of a segmented file measured at its first segment; or the message for a segment
// the file does not have.
Result<std::vector<SegmentView>> segmentViews(const Capture& capture, const Options& options,
                                              FileReport& report) {
  using R = Result<std::vector<SegmentView>>;
  const std::string& path = report.path;
  std::vector<SegmentView> views;
  if (capture.segments.empty()) {
    if (options.segment > 1) {
      return R::failure(path + ": no segment " + std::to_string(options.segment) + " (it has 1)");
    }
    views.push_back({&capture.channels, capture.startTime});
    return views;
  }
  if (options.segment > report.segmentCount) {
    return R::failure(path + ": no segment " + std::to_string(options.segment) + " (it has " +
                      std::to_string(report.segmentCount) + ")");
  }
  for (std::size_t k = 0; k < capture.segments.size(); ++k) {
    const bool wanted = options.allSegments   ? true
                        : options.segment > 0 ? static_cast<std::int64_t>(k + 1) == options.segment
                                              : k == 0;
    if (wanted) {
      views.push_back({&capture.segments[k].channels, capture.segments[k].startTime});
    }
  }
  if (!options.allSegments) {
    report.segment = options.segment > 0 ? options.segment : 1;
  }
  if (!options.allSegments && options.segment == 0) {
    report.warnings.push_back("the file holds " + std::to_string(report.segmentCount) +
                              " segments; the first is measured (--segment K or all for the "
                              "others)");
  }
  return views;
}

// The report of segment k (from 0) of a segmented capture, its selected channels measured
// unless options.info; the message when its gate holds no sample.
Result<SegmentReport> segmentReport(const Capture& capture, std::size_t k,
                                    const std::vector<std::size_t>& selected,
                                    const Options& options, const MeasureContext& context) {
  const SegmentView view{&capture.segments[k].channels, capture.segments[k].startTime};
  SegmentReport segment;
  segment.index = static_cast<std::int64_t>(k + 1);
  segment.startTime = view.startTime;
  if (capture.segments[k].hasTriggerTime) {
    segment.triggerTime = capture.segments[k].triggerTime;
  }
  std::vector<ChannelSignal> signals;
  const std::string error =
      gatherChannels(view, capture, selected, options, signals, segment.channels);
  if (!error.empty()) {
    return Result<SegmentReport>::failure("segment " + std::to_string(k + 1) + ": " + error);
  }
  if (!options.info) {
    measureChannels(signals, segment.channels, capture, options, context);
  }
  return segment;
}

// The segments' part of the report of a segmented capture: the segment measured or, with
// --segment all or --info, every segment (and with --segment all the statistics across them).
// Empty when every segment could be gathered; else the error.
std::string reportSegments(const Capture& capture, const std::vector<std::size_t>& selected,
                           const Options& options, const MeasureContext& context,
                           FileReport& report) {
  if (capture.segments.empty()) {
    return {};
  }
  if (!options.allSegments && !options.info) {
    const auto k = static_cast<std::size_t>(report.segment - 1);
    SegmentReport segment{report.segment, capture.segments[k].startTime, std::nullopt,
                          report.channels};
    if (capture.segments[k].hasTriggerTime) {
      segment.triggerTime = capture.segments[k].triggerTime;
    }
    report.segments.push_back(std::move(segment));
    return {};
  }
  for (std::size_t k = 0; k < capture.segments.size(); ++k) {
    Result<SegmentReport> segment = segmentReport(capture, k, selected, options, context);
    if (!segment) {
      return segment.reason();
    }
    report.segments.push_back(std::move(*segment));
  }
  if (options.allSegments && !options.info) {
    summariseSegments(report);
  }
  return {};
}

}  // namespace

// The file's own time base is always read, so that a --sample-interval replacing it can say
// what it replaced (see applyTimeBase).
ReadOptions readOptionsOf(const Options&) {
  return ReadOptions{};
}

FileOutcome measureFile(const std::string& path, const Options& options,
                        const MeasureContext& context) {
  if (path == "-" && context.standardInput != nullptr) {
    const std::string& content = *context.standardInput;
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(content.data()),
                                           content.size());
    return measureCapture(path, readCaptureBytes(bytes, "standard input", readOptionsOf(options)),
                          options, context);
  }
  return measureCapture(path, readCapture(path, readOptionsOf(options)), options, context);
}

FileOutcome measureCapture(const std::string& path, Result<Capture> read, const Options& options,
                           const MeasureContext& context) {
  FileOutcome outcome;
  FileReport& report = outcome.report;
  report.path = path;
  if (!read) {
    report.error = read.reason();
    return outcome;
  }
  Capture& capture = *read;
  report.layout = capture.layout;
  report.metadata = capture.metadata;
  report.warnings = capture.warnings;
  applyTimeBase(capture, options, report.warnings);
  if (const std::optional<std::string> problem = applyUnits(capture, options)) {
    report.error = path + ": " + *problem;
    return outcome;
  }
  report.xUnit = capture.xUnit;
  report.segmentCount = std::max<std::int64_t>(1, std::ssize(capture.segments));
  const Result<std::vector<std::size_t>> selected = selectChannels(capture, options, path);
  if (!selected) {
    report.error = selected.reason();
    return outcome;
  }
  const Result<std::vector<SegmentView>> views = segmentViews(capture, options, report);
  if (!views) {
    report.error = views.reason();
    return outcome;
  }
  std::vector<ChannelSignal> signals;
  const std::string gateError =
      gatherChannels(views->front(), capture, *selected, options, signals, report.channels);
  if (!gateError.empty()) {
    report.error = path + ": " + gateError;
    return outcome;
  }
  if (!options.info) {
    measureChannels(signals, report.channels, capture, options, context);
  }
  if (const std::string error = reportSegments(capture, *selected, options, context, report);
      !error.empty()) {
    report.error = path + ": " + error;
    return outcome;
  }
  if (options.svgDirectory || options.htmlDirectory) {
    outcome.pictureError = savePictures(report, signals, options, context);
  }
  return outcome;
}

}  // namespace scopedsp::cli
