/*
 * Writes the SVG pictures and the HTML report of one measured file and gathers the reasons of
 * those that fail. savePictures picks the output name and takes the spectra once; each writer
 * returns an empty string on success, and addLine joins the others. The picture writers fill
 * traces that point into texts held beside them, so those texts must stay in place until the save
 * returns. OutputNames keeps its names behind a mutex: the constructor enters the files of the
 * options, assign adds later paths, and nameOf looks them up.
 */
#include "Pictures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

#include "HtmlReport.h"
#include "ReportData.h"
#include "ReportedFigures.h"
#include "SiFormat.h"
#include "TimingPictures.h"
#include "io/OutputNames.h"
#include "plot/ChannelPlot.h"
#include "plot/SpectrumPlot.h"

namespace scopedsp::cli {

namespace {

// The figures a channel's picture shows, in this order; thd only when it has a value.
constexpr std::string_view kPictureFigures[] = {"frequency", "amplitude",     "rise_time",
                                                "fall_time", "positive_duty", "thd"};

// Gives an empty text for ok, which addLine then skips. errorNumber is used only for the file
// failures; 0 there means that no system error is known.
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
  std::vector<plot::Marker> crossings;
  std::vector<std::string> figureValues;
  std::vector<plot::FigureRow> figures;
  std::vector<std::string_view> warnings;
};

// The outer loop runs over the wanted names, so the rows keep that order whatever the order of the
// measurements. A name the channel did not measure adds no row; a measured one without a value
// reads n/a, except thd.
void collectFigures(const ChannelReport& channel, ChannelTexts& texts) {
  // Room for every row first: the rows point into the value texts.
  texts.figureValues.reserve(std::size(kPictureFigures));
  for (const std::string_view name : kPictureFigures) {
    for (const Measurement& m : channel.measurements) {
      const std::optional<double> value = reportedFigures(m).value;
      if (m.name == name && !(name == "thd" && !value)) {
        texts.figureValues.push_back(value ? formatSi(*value, m.unit) : std::string("n/a"));
        texts.figures.push_back({m.name, texts.figureValues.back()});
      }
    }
  }
}

std::string saveChannelPicture(const FileReport& report, std::span<const ChannelSignal> signals,
                               const std::string& target) {
  // Sized once, before the first trace is made, so that no element moves while the traces refer to
  // it.
  std::vector<ChannelTexts> texts(signals.size());
  std::vector<plot::Trace> traces;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    // Signals and channels are paired by index: the report needs at least as many channels as
    // there are signals.
    const ChannelReport& channel = report.channels[i];
    for (const OverlayLevel& level : channel.overlay.levels) {
      texts[i].levels.push_back(
          {level.value, level.label,
           level.reference ? plot::LevelKind::reference : plot::LevelKind::state});
    }
    for (const CrossingMark& crossing : channel.overlay.crossings) {
      texts[i].crossings.push_back({crossing.time, crossing.value});
    }
    collectFigures(channel, texts[i]);
    // Views of the report's own strings, which the caller keeps alive during the save.
    texts[i].warnings.assign(channel.warnings.begin(), channel.warnings.end());
    plot::Trace trace;
    trace.name = channel.name;
    trace.unit = channel.unit;
    trace.values = signals[i].samples;
    trace.startTime = signals[i].startTime;
    trace.sampleInterval = signals[i].sampleInterval;
    trace.xUnit = report.xUnit;
    trace.levels = texts[i].levels;
    trace.markers = texts[i].crossings;
    trace.figures = texts[i].figures;
    trace.warnings = texts[i].warnings;
    traces.push_back(trace);
  }
  // The views, the title and the subtitle are named locals so that they still exist when
  // saveAtomically runs the lambda.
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

// Texts and points the spectrum picture points into, kept alive while it is written.
struct SpectrumTexts {
  // Must be filled before describeSpectrum runs, which derives the other members from it.
  ChannelSpectrum spectrum;
  std::string levelUnit;
  std::vector<plot::ToneMark> tones;
  // Names and values alternate: a name at each even index, its value right after it.
  std::vector<std::string> labels;
  std::vector<plot::FigureRow> figures;
};

// snprintf cuts a text longer than 63 characters instead of overrunning the buffer. For example,
// -3.0103 with 2 decimals and "dB" gives "-3.01 dB".
std::string fixedText(double value, int decimals, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

// Builds the texts first and pairs them into rows at the end. Two tones and a noise floor give 6
// labels, the number reserved, and so 3 rows.
void describeSpectrum(const ChannelReport& channel, SpectrumTexts& texts) {
  const ChannelSpectrum& spectrum = texts.spectrum;
  texts.levelUnit = "dB re 1 " + (channel.unit.empty() ? std::string("unit") : channel.unit);
  // Two texts per tone and two for the noise floor; the rows point into them.
  texts.labels.reserve(2 * spectrum.tones.size() + 2);
  for (const SpectrumTone& tone : spectrum.tones) {
    texts.tones.push_back({tone.frequency, tone.level, tone.order});
    texts.labels.push_back(std::string("H")
                               .append(std::to_string(tone.order))
                               .append(" ")
                               .append(formatSi(tone.frequency, "Hz")));
    // The fundamental (order 1) shows its absolute level; relative to itself it would read 0 dBc.
    // Harmonics show their distance from it.
    texts.labels.push_back(tone.order == 1 ? fixedText(tone.level, 2, "dB")
                                           : fixedText(tone.dbc, 2, "dBc"));
  }
  // Without a curve no noise floor was computed, so its row is left out.
  if (!spectrum.frequencies.empty()) {
    texts.labels.emplace_back("noise floor");
    texts.labels.push_back(fixedText(spectrum.noiseFloor, 1, "dB"));
  }
  // Written as i + 1 < size because size - 1 would wrap around for an empty list.
  for (std::size_t i = 0; i + 1 < texts.labels.size(); i += 2) {
    texts.figures.push_back({texts.labels[i], texts.labels[i + 1]});
  }
}

std::string saveSpectrumPicture(const FileReport& report, std::span<const ChannelSpectrum> spectra,
                                const std::string& target) {
  // Sized up front: levelUnit is often short enough to be stored inside the string object, so
  // moving an element would leave its trace pointing at the old place.
  std::vector<SpectrumTexts> texts(spectra.size());
  std::vector<plot::SpectrumTrace> traces;
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    texts[i].spectrum = spectra[i];
    describeSpectrum(report.channels[i], texts[i]);
    const ChannelSpectrum& spectrum = texts[i].spectrum;
    plot::SpectrumTrace trace;
    trace.name = report.channels[i].name;
    trace.levelUnit = texts[i].levelUnit;
    trace.frequencies = spectrum.frequencies;
    trace.levels = spectrum.levels;
    trace.tones = texts[i].tones;
    // NaN marks a missing noise floor; the member's value means nothing when there is no curve.
    trace.noiseFloor = spectrum.frequencies.empty() ? std::numeric_limits<double>::quiet_NaN()
                                                    : spectrum.noiseFloor;
    trace.figures = texts[i].figures;
    // The reason can be set while a curve is present, when only the tones could not be given.
    trace.note = spectrum.reason;
    traces.push_back(trace);
  }
  const std::string title = std::filesystem::path(report.path).filename().string();
  const std::string subtitle = "spectra: " + pictureSubtitle(report);
  // The file's warnings go into the channel picture; this one passes none.
  const plot::PictureText text{title, subtitle, {}};
  int errorNumber = 0;
  const plot::SaveStatus status = plot::saveAtomically(
      target.c_str(), [&](std::FILE* out) { return plot::writeSpectrumPicture(out, text, traces); },
      errorNumber);
  return describeFailure(target, status, errorNumber);
}

// Puts the line break before an addition, not after it, so the result has neither an empty line
// nor a trailing break.
void addLine(std::string& errors, const std::string& error) {
  if (!error.empty()) {
    errors += errors.empty() ? "" : "\n";
    errors += error;
  }
}

// writeHtmlReport tells only success or failure, so a failure becomes writeFailed for
// saveAtomically. Without SCOPEDSP_HTML_REPORT nothing is written and the returned text is never
// empty, so asking for a report then counts as a failure.
std::string saveHtmlReport(const FileReport& report, std::span<const ChannelSignal> signals,
                           std::span<const ChannelSpectrum> spectra, const Options& options,
                           const std::string& target) {
#ifdef SCOPEDSP_HTML_REPORT
  int errorNumber = 0;
  const plot::SaveStatus status = plot::saveAtomically(
      target.c_str(),
      [&](std::FILE* out) {
        return writeHtmlReport(out, report, signals, spectra, options)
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
  (void)report, (void)signals, (void)spectra, (void)options;
  return target + ": this build has no report (the charting library was missing when it was built)";
#endif
}

// Works on the text alone: "./a/../b.csv" becomes "b.csv", but links are not followed, and a
// relative and an absolute path to one file stay different keys.
std::string normalPath(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

// Tests the same macro as saveHtmlReport, so the answer tells beforehand whether that function can
// write a file.
bool htmlReportBuilt() {
#ifdef SCOPEDSP_HTML_REPORT
  return true;
#else
  return false;
#endif
}

// Without an output directory no names are worked out here, and nameOf falls back to file names.
// No lock is taken, as no other thread can reach the object before it is constructed.
OutputNames::OutputNames(const Options& options) {
  if (!options.svgDirectory && !options.htmlDirectory) {
    return;
  }
  Result<std::vector<std::string>> distinct = distinctOutputNames(options.files);
  // A failure to find distinct names is passed on as an allocation failure, since a constructor
  // has no result to return.
  if (!distinct) {
    throw std::bad_alloc();
  }
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    // emplace keeps the first entry, so a file listed twice, say as "a.csv" and "./a.csv", keeps
    // the name of its first mention. Both names still count as taken.
    names_.emplace(normalPath(options.files[i]), (*distinct)[i]);
    taken_.insert((*distinct)[i]);
  }
}

// Holds the lock from the lookup to the insertion, so two threads cannot pick the same free name.
// With "scope.csv" taken, "b/scope.csv" tries "scope.csv", then "b-scope.csv"; if that is taken
// too, it becomes "b-scope.csv-2".
void OutputNames::assign(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = normalPath(path);
  if (names_.count(key) != 0) {
    return;
  }
  std::vector<std::string> parts;
  // relative_path drops the root, so no separator gets into the name. A leading ".." survives
  // normalization and is spelled "up": "../scope.csv" can give "up-scope.csv".
  for (const auto& part : std::filesystem::path(key).relative_path()) {
    parts.push_back(part.string() == ".." ? std::string("up") : part.string());
  }
  std::string name;
  // An empty name means that none is found yet; it ends this loop at the first free tail and
  // starts the numbered one below if there was none.
  for (std::size_t tail = 1; tail <= parts.size() && name.empty(); ++tail) {
    std::string candidate;
    for (std::size_t i = parts.size() - tail; i < parts.size(); ++i) {
      candidate.append(candidate.empty() ? "" : "-").append(parts[i]);
    }
    name = taken_.count(candidate) == 0 ? candidate : std::string();
  }
  std::string whole;
  for (const std::string& part : parts) {
    whole.append(whole.empty() ? "" : "-").append(part);
  }
  // Ends because taken_ is finite and each n gives a new candidate.
  for (int n = 2; name.empty(); ++n) {
    std::string candidate = whole;
    candidate.append("-").append(std::to_string(n));
    name = taken_.count(candidate) == 0 ? candidate : std::string();
  }
  taken_.insert(name);
  names_.emplace(key, name);
}

// Looks up by the same normalized key as assign, so another spelling of the path finds the same
// name.
std::string OutputNames::nameOf(const std::string& path) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (const auto found = names_.find(normalPath(path)); found != names_.end()) {
    return found->second;
  }
  return std::filesystem::path(path).filename().string();
}

// Sample count, interval and start come from the first channel and stand for the whole file. An
// empty layout drops its comma, and a report without channels ends after "0 channels".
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

// One failed file does not stop the others; its reason is added and the next is tried.
// context.plans must not be null, whereas outputNames and reportPath may be.
std::string savePictures(const FileReport& report, std::span<const ChannelSignal> signals,
                         const Options& options, const MeasureContext& context) {
  const std::string name = context.outputNames != nullptr
                               ? context.outputNames->nameOf(report.path)
                               : std::filesystem::path(report.path).filename().string();
  std::string errors;
  // The spectra both outputs show, taken once on one plan.
  const std::vector<ChannelSpectrum> spectra =
      shownSpectra(report, signals, options, *context.plans);
  if (options.svgDirectory) {
    const std::filesystem::path directory(*options.svgDirectory);
    addLine(errors, saveChannelPicture(report, signals, (directory / (name + ".svg")).string()));
    addLine(errors,
            saveSpectrumPicture(report, spectra, (directory / (name + ".spectrum.svg")).string()));
    addLine(errors, saveTimingPictures(report, name, *options.svgDirectory));
  }
  if (options.htmlDirectory) {
    const std::filesystem::path directory(*options.htmlDirectory);
    // A given reportPath replaces the path built from directory and name, but only when an HTML
    // directory is set.
    addLine(errors, saveHtmlReport(report, signals, spectra, options,
                                   context.reportPath != nullptr
                                       ? *context.reportPath
                                       : (directory / (name + ".html")).string()));
  }
  return errors;
}

}  // namespace scopedsp::cli
