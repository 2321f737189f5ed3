#include "FileMeasure.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "ChannelMeasure.h"
#include "io/Capture.h"
#include "plot/ChannelPlot.h"

namespace scopedsp::cli {

namespace {

// The index of the channel a --channel argument names: a name first, then a 1-based number.
std::optional<std::size_t> findChannel(const Capture& capture, const std::string& wanted) {
  for (std::size_t i = 0; i < capture.channels.size(); ++i) {
    if (capture.channels[i].name == wanted) {
      return i;
    }
  }
  if (!wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos &&
      wanted.size() < 10) {
    const std::size_t number = std::stoul(wanted);
    if (number >= 1 && number <= capture.channels.size()) {
      return number - 1;
    }
  }
  return std::nullopt;
}

// The samples [first, last) that the gate keeps: times start + i * interval within [t0, t1].
struct SampleRange {
  std::size_t first = 0;
  std::size_t last = 0;
};

SampleRange gateRange(const Capture& capture, const Options& options) {
  const std::size_t count = capture.sampleCount();
  if (!options.gateStart) {
    return {0, count};
  }
  const double interval = capture.sampleInterval;
  // A millionth of a sample of slack: a gate end written as a sample's time includes it.
  constexpr double kSlack = 1e-6;
  const double firstIndex = std::ceil((*options.gateStart - capture.startTime) / interval - kSlack);
  const double lastIndex = std::floor((*options.gateEnd - capture.startTime) / interval + kSlack);
  const double total = static_cast<double>(count);
  const double first = std::fmax(firstIndex, 0.0);
  const double last = std::fmin(lastIndex + 1.0, total);
  if (!(first < last)) {
    return {0, 0};
  }
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

std::string pictureName(const std::string& path) {
  return std::filesystem::path(path).filename().string() + ".svg";
}

std::string savePicture(const FileReport& report, const std::vector<ChannelSignal>& signals,
                        const std::string& directory) {
  std::vector<std::vector<plot::LevelLine>> levels(signals.size());
  std::vector<plot::Trace> traces;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    const ChannelReport& channel = report.channels[i];
    for (const auto& [value, label] : channel.overlay.levels) {
      levels[i].push_back({value, label});
    }
    plot::Trace trace;
    trace.name = channel.name;
    trace.unit = channel.unit;
    trace.values = signals[i].samples;
    trace.startTime = signals[i].startTime;
    trace.sampleInterval = signals[i].sampleInterval;
    trace.levels = levels[i];
    trace.markers = channel.overlay.crossings;
    traces.push_back(trace);
  }
  const std::string target = (std::filesystem::path(directory) / pictureName(report.path)).string();
  int errorNumber = 0;
  const plot::SaveStatus status = plot::saveAtomically(
      target.c_str(),
      [&](std::FILE* out) { return plot::writeChannelPicture(out, report.path, traces); },
      errorNumber);
  switch (status) {
    case plot::SaveStatus::ok:
      return {};
    case plot::SaveStatus::outOfMemory:
      return target + ": out of memory while drawing the picture";
    case plot::SaveStatus::cannotCreate:
    case plot::SaveStatus::writeFailed:
    case plot::SaveStatus::renameFailed:
      break;
  }
  return target + ": cannot write the picture: " +
         (errorNumber != 0 ? std::strerror(errorNumber) : "unknown error");
}

}  // namespace

ReadOptions readOptionsOf(const Options& options) {
  ReadOptions readOptions;
  if (options.sampleInterval) {
    readOptions.sampleInterval = *options.sampleInterval;
  }
  return readOptions;
}

FileOutcome measureFile(const std::string& path, const Options& options,
                        const MeasureContext& context) {
  return measureCapture(path, readCapture(path, readOptionsOf(options)), options, context);
}

FileOutcome measureCapture(const std::string& path, const Result<Capture>& read,
                           const Options& options, const MeasureContext& context) {
  FileOutcome outcome;
  FileReport& report = outcome.report;
  report.path = path;
  if (!read) {
    report.error = read.reason();
    return outcome;
  }
  const Capture& capture = *read;
  report.layout = capture.layout;
  report.metadata = capture.metadata;
  report.warnings = capture.warnings;

  std::vector<std::size_t> selected;
  if (options.channels.empty()) {
    for (std::size_t i = 0; i < capture.channels.size(); ++i) {
      selected.push_back(i);
    }
  } else {
    for (const std::string& wanted : options.channels) {
      const std::optional<std::size_t> index = findChannel(capture, wanted);
      if (!index) {
        std::string message = path;
        message += ": no channel '";
        message += wanted;
        message += "' (it has ";
        message += std::to_string(capture.channels.size());
        message += ")";
        report.error = std::move(message);
        return outcome;
      }
      selected.push_back(*index);
    }
  }

  const SampleRange range = gateRange(capture, options);
  if (range.first == range.last) {
    report.error = path + ": the gate holds no sample of the record";
    return outcome;
  }

  std::vector<ChannelSignal> signals;
  for (const std::size_t index : selected) {
    const Channel& channel = capture.channels[index];
    ChannelSignal signal;
    signal.samples =
        std::span<const double>(channel.samples).subspan(range.first, range.last - range.first);
    signal.sampleInterval = capture.sampleInterval;
    signal.startTime =
        capture.startTime + static_cast<double>(range.first) * capture.sampleInterval;
    signal.unit = channel.unit;
    signals.push_back(signal);

    ChannelReport channelReport;
    channelReport.name = channel.name;
    channelReport.unit = channel.unit;
    channelReport.samples = static_cast<std::int64_t>(signal.samples.size());
    channelReport.sampleInterval = signal.sampleInterval;
    channelReport.startTime = signal.startTime;
    report.channels.push_back(std::move(channelReport));
  }

  if (!options.info) {
    for (std::size_t i = 0; i < signals.size(); ++i) {
      report.channels[i].measurements = measureChannel(
          signals[i], i == 0 ? nullptr : &signals[0], options, context, report.channels[i].overlay);
    }
  }
  if (options.svgDirectory) {
    outcome.pictureError = savePicture(report, signals, *options.svgDirectory);
  }
  return outcome;
}

}  // namespace scopedsp::cli
