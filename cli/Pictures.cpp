#include "Pictures.h"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "HtmlReport.h"
#include "SiFormat.h"
#include "io/OutputNames.h"
#include "plot/ChannelPlot.h"

namespace scopedsp::cli {

namespace {

// The figures a channel's picture shows, in this order; thd only when it has a value.
constexpr std::string_view kPictureFigures[] = {"frequency", "amplitude",     "rise_time",
                                                "fall_time", "positive_duty", "thd"};

std::string describeFailure(const std::string& target, plot::SaveStatus status, int errorNumber) {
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

// Texts the channel picture points into, kept alive while it is written.
struct ChannelTexts {
  std::vector<plot::LevelLine> levels;
  std::vector<std::string> figureValues;
  std::vector<plot::FigureRow> figures;
  std::vector<std::string_view> warnings;
};

void collectFigures(const ChannelReport& channel, ChannelTexts& texts) {
  // Room for every row first: the rows point into the value texts.
  texts.figureValues.reserve(std::size(kPictureFigures));
  for (const std::string_view name : kPictureFigures) {
    for (const Measurement& m : channel.measurements) {
      if (m.name == name && !(name == "thd" && !m.value)) {
        texts.figureValues.push_back(m.value ? formatSi(*m.value, m.unit) : std::string("n/a"));
        texts.figures.push_back({m.name, texts.figureValues.back()});
      }
    }
  }
}

std::string saveChannelPicture(const FileReport& report, std::span<const ChannelSignal> signals,
                               const std::string& target) {
  std::vector<ChannelTexts> texts(signals.size());
  std::vector<plot::Trace> traces;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    const ChannelReport& channel = report.channels[i];
    for (const OverlayLevel& level : channel.overlay.levels) {
      texts[i].levels.push_back(
          {level.value, level.label,
           level.reference ? plot::LevelKind::reference : plot::LevelKind::state});
    }
    collectFigures(channel, texts[i]);
    plot::Trace trace;
    trace.name = channel.name;
    trace.unit = channel.unit;
    trace.values = signals[i].samples;
    trace.startTime = signals[i].startTime;
    trace.sampleInterval = signals[i].sampleInterval;
    trace.levels = texts[i].levels;
    trace.markers = channel.overlay.crossings;
    trace.figures = texts[i].figures;
    trace.warnings = texts[i].warnings;
    traces.push_back(trace);
  }
  std::vector<std::string_view> fileWarnings(report.warnings.begin(), report.warnings.end());
  const std::string title = std::filesystem::path(report.path).filename().string();
  const std::string subtitle = pictureSubtitle(report);
  const plot::PictureText text{title, subtitle, fileWarnings};
  int errorNumber = 0;
  const plot::SaveStatus status = plot::saveAtomically(
      target.c_str(), [&](std::FILE* out) { return plot::writeChannelPicture(out, text, traces); },
      errorNumber);
  return describeFailure(target, status, errorNumber);
}

void addLine(std::string& errors, const std::string& error) {
  if (!error.empty()) {
    errors += errors.empty() ? "" : "\n";
    errors += error;
  }
}

std::string saveHtmlReport(const FileReport& report, std::span<const ChannelSignal> signals,
                           const Options& options, SpectralPlans& plans,
                           const std::string& target) {
#ifdef SCOPEDSP_HTML_REPORT
  int errorNumber = 0;
  const plot::SaveStatus status = plot::saveAtomically(
      target.c_str(),
      [&](std::FILE* out) {
        return writeHtmlReport(out, report, signals, options, plans)
                   ? plot::SaveStatus::ok
                   : plot::SaveStatus::writeFailed;
      },
      errorNumber);
  if (status == plot::SaveStatus::ok) {
    return {};
  }
  return target + ": cannot write the report: " +
         (errorNumber != 0 ? std::strerror(errorNumber) : "unknown error");
#else
  (void)report, (void)signals, (void)options, (void)plans;
  return target + ": this build has no report (the charting library was missing when it was built)";
#endif
}

}  // namespace

bool htmlReportBuilt() {
#ifdef SCOPEDSP_HTML_REPORT
  return true;
#else
  return false;
#endif
}

OutputNames outputNamesOf(const Options& options) {
  OutputNames names;
  if (!options.svgDirectory && !options.htmlDirectory) {
    return names;
  }
  Result<std::vector<std::string>> distinct = distinctOutputNames(options.files);
  if (!distinct) {
    throw std::bad_alloc();
  }
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    names.emplace(options.files[i], (*distinct)[i]);
  }
  return names;
}

std::string outputNameOf(const OutputNames* names, const std::string& path) {
  if (names != nullptr) {
    if (const auto found = names->find(path); found != names->end()) {
      return found->second;
    }
  }
  return std::filesystem::path(path).filename().string();
}

std::string pictureSubtitle(const FileReport& report) {
  std::string text = report.layout;
  const std::size_t channels = report.channels.size();
  text += text.empty() ? "" : ", ";
  text += std::to_string(channels) + (channels == 1 ? " channel" : " channels");
  if (channels > 0) {
    const ChannelReport& first = report.channels.front();
    text += ", " + std::to_string(first.samples) + " samples at " +
            formatSi(first.sampleInterval, "s") + " from " + formatSi(first.startTime, "s");
  }
  return text;
}

std::string savePictures(const FileReport& report, std::span<const ChannelSignal> signals,
                         const Options& options, const MeasureContext& context) {
  const std::string name = outputNameOf(context.outputNames, report.path);
  std::string errors;
  if (options.svgDirectory) {
    const std::filesystem::path directory(*options.svgDirectory);
    addLine(errors, saveChannelPicture(report, signals, (directory / (name + ".svg")).string()));
  }
  if (options.htmlDirectory) {
    const std::filesystem::path directory(*options.htmlDirectory);
    addLine(errors, saveHtmlReport(report, signals, options, *context.plans,
                                   (directory / (name + ".html")).string()));
  }
  return errors;
}

}  // namespace scopedsp::cli
