/*
 * Streams one measured file as a single HTML document: head, measurement table, then per channel
 * the coarse pyramid blocks, the JSON configuration, the scripts, and last the finer pyramid
 * levels and samples. writeChannel writes the early blocks and returns the configuration entry
 * naming all of the channel's blocks; writeLateBlocks writes the rest, so the two must agree on
 * block ids, block size and the early/late limit. All output goes through one Page, which
 * remembers a failed write until writeHtmlReport returns it.
 */
#include "HtmlReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Pictures.h"
#include "ReportAssets.h"
#include "ReportData.h"
#include "ReportedFigures.h"
#include "SiFormat.h"
#include "TimingReport.h"

namespace scopedsp::cli {

namespace {

// Chosen by channel index modulo 4 in writeChannel, so the fifth channel gets the first colour
// again. That divisor is written out there and must follow the length of this list.
constexpr const char* kTraceColours[] = {"#1f5fbf", "#c04010", "#208040", "#8040b0"};
// Occurrences listed per measurement, and transitions marked per channel, at most.
constexpr std::size_t kMostOccurrences = 20000;
constexpr std::size_t kMostTransitions = 200000;

// An output stream over a file the caller opened and still has to close. Failure is sticky: after
// one short fwrite the && stops further writing, so callers chain freely and test ok() once at the
// end. ok() covers what fwrite accepted, not a later flush.
class Page {
public:
  explicit Page(std::FILE* out) : out_(out) {}
  bool ok() const { return ok_; }
  Page& operator<<(std::string_view text) {
    ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), out_) == text.size();
    return *this;
  }
  // Text content or an attribute value with the markup characters as entities.
  Page& escaped(std::string_view text) {
    // Start of the text not yet written. Plain characters go out in runs: "a<b" is written as "a",
    // "&lt;", then "b" by the final return. The single quote is left as it is, so attributes must
    // stay in double quotes.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char* entity = text[i] == '<'   ? "&lt;"
                           : text[i] == '>' ? "&gt;"
                           : text[i] == '&' ? "&amp;"
                           : text[i] == '"' ? "&quot;"
                                            : nullptr;
      if (entity != nullptr) {
        *this << text.substr(from, i - from) << entity;
        from = i + 1;
      }
    }
    return *this << text.substr(from);
  }

private:
  std::FILE* out_;
  bool ok_ = true;
};

// The shortest text that reads back to value (as the JSON output's numbers do).
std::string shortest(double value) {
  // The shortest round-trip text of a double needs at most 24 characters, so the conversion fits
  // and its error code is not looked at. to_chars adds no terminator, hence the pointer pair
  // below.
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return {text, end.ptr};
}

// At least four significant digits: formatSi where the unit takes a prefix and the value lies
// within its prefixes (p to T), else "%#.4g" ("0.7660 bits", "-45.21 dB", "1.234e-15 V").
std::string fourSignificant(double value, const std::string& unit) {
  const double magnitude = std::fabs(value);
  // Zero is named separately because it fails the lower bound. 2.5e-9 V passes and goes to
  // formatSi; 3e-16 V does not and becomes "3.000e-16 V", where the # flag keeps the trailing
  // zeros.
  if (takesPrefix(unit) && (value == 0.0 || (magnitude >= 1e-12 && magnitude < 1e15))) {
    return formatSi(value, unit);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%#.4g", value);
  std::string shown = text;
  if (!unit.empty()) {
    shown += ' ';
    shown += unit;
  }
  return shown;
}

// A cell of the table: the value as people read it, and the exact number in data-value.
void numberCell(Page& page, const std::optional<double>& value, const std::string& unit,
                std::string_view cls) {
  page << "<td class=\"" << cls << "\"";
  // A missing or non-finite figure leaves the cell empty with data-value "null", since "inf" or
  // "nan" would not be a JSON number.
  if (value && std::isfinite(*value)) {
    page << " data-value=\"" << shortest(*value) << "\">";
    page.escaped(fourSignificant(*value, unit));
  } else {
    page << " data-value=\"null\">";
  }
  page << "</td>";
}

// Rows carry the channel's index and the measurement's unaltered name, the same index and name
// that the configuration's channel array and occurrence lists use. Only the visible label turns
// underscores into spaces, so "rise_time" reads "rise time".
void writeTable(Page& page, const FileReport& report) {
  page << "<table id=\"measurements\"><thead><tr><th>channel</th><th>measurement</th>"
          "<th>value</th><th>mean</th><th>min</th><th>max</th><th>std dev</th><th>count</th>"
          "<th>note</th></tr></thead><tbody>\n";
  for (std::size_t c = 0; c < report.channels.size(); ++c) {
    const ChannelReport& channel = report.channels[c];
    for (const Measurement& m : channel.measurements) {
      // The figures every output gives (a value that is not finite is none, with the reason).
      const ReportedFigures figures = reportedFigures(m);
      std::string label = m.name;
      for (char& ch : label) {
        ch = ch == '_' ? ' ' : ch;
      }
      page << "<tr data-channel=\"" << std::to_string(c) << "\" data-measurement=\"" << m.name
           << "\" data-count=\"" << std::to_string(figures.count) << "\"><td>";
      page.escaped(channel.name) << "</td><td class=\"name\">" << label << "</td>";
      numberCell(page, figures.value, m.unit, "value");
      for (const std::optional<double>& statistic :
           {figures.mean, figures.min, figures.max, figures.stddev}) {
        numberCell(page, statistic, m.unit, "statistic");
      }
      page << "<td class=\"count\">" << std::to_string(figures.count) << "</td><td class=\"note\">";
      // Why there is no value, and what is doubtful about the value or the channel.
      std::string note = figures.reason.value_or(std::string());
      // The reason comes first, then the measurement's own warnings, then the channel's, joined by
      // "; ". A channel warning is therefore repeated on each of that channel's rows.
      for (const std::vector<std::string>* list : {&m.warnings, &channel.warnings}) {
        for (const std::string& warning : *list) {
          note += (note.empty() ? "" : "; ") + warning;
        }
      }
      page.escaped(note) << "</td></tr>\n";
    }
  }
  page << "</tbody></table>\n";
}

// The base64 alphabet has no "<", so the text needs no escaping and cannot end the element. The
// type is not a script type, so a browser keeps the content as data and does not run it.
void writeBlock(Page& page, const std::string& id, const std::string& base64Text) {
  page << "<script type=\"application/octet-stream\" id=\"" << id << "\">" << base64Text
       << "</script>\n";
}

// Returns four parallel arrays: entry i of each belongs to the same transition, so a push to one
// needs a push to all. The count is clamped because first() on a span requires a count no larger
// than its size.
nlohmann::json transitionsJson(const PulseAnalysis& analysis) {
  nlohmann::json rising = nlohmann::json::array();
  nlohmann::json proximal = nlohmann::json::array();
  nlohmann::json mesial = nlohmann::json::array();
  nlohmann::json distal = nlohmann::json::array();
  for (const Transition& t :
       analysis.transitions().first(std::min(analysis.transitions().size(), kMostTransitions))) {
    rising.push_back(t.polarity == Polarity::rising);
    proximal.push_back(t.proximalTime);
    mesial.push_back(t.mesialTime);
    distal.push_back(t.distalTime);
  }
  return {{"rising", rising}, {"proximal", proximal}, {"mesial", mesial}, {"distal", distal}};
}

nlohmann::json occurrencesJson(const PulseAnalysis& analysis, const ChannelReport& channel) {
  nlohmann::json occurrences = nlohmann::json::object();
  for (const Measurement& m : channel.measurements) {
    // Measurements without a value or with fewer than two occurrences get no list. One that the
    // analysis cannot measure by name is skipped too, so a reader of this object must expect
    // missing keys.
    if (!m.value || m.count < 2) {
      continue;
    }
    const Result<Statistics> statistics = analysis.measure(m.name);
    if (!statistics) {
      continue;
    }
    const std::span<const double> values(statistics->occurrences);
    // Of 50000 occurrences the first 20000 are stored, while the table's count cell still comes
    // from reportedFigures and is not cut.
    occurrences[m.name] = values.first(std::min(values.size(), kMostOccurrences));
  }
  return occurrences;
}

// Frequencies stay 64-bit and levels are stored as 32-bit floats. With no frequencies the noise
// floor is null rather than a number, and the reason text goes along in either case.
nlohmann::json spectrumJson(const ChannelSpectrum& spectrum) {
  nlohmann::json tones = nlohmann::json::array();
  for (const SpectrumTone& tone : spectrum.tones) {
    tones.push_back({{"order", tone.order},
                     {"frequency", tone.frequency},
                     {"level", tone.level},
                     {"dbc", tone.dbc}});
  }
  std::vector<float> levels(spectrum.levels.begin(), spectrum.levels.end());
  return {{"frequencies", float64Base64(spectrum.frequencies)},
          {"levels", float32Base64(levels)},
          {"tones", tones},
          {"noiseFloor", spectrum.frequencies.empty() ? nlohmann::json(nullptr)
                                                      : nlohmann::json(spectrum.noiseFloor)},
          {"reason", spectrum.reason}};
}

// A pyramid level of at most this many buckets goes before the script, so that the first
// traces are drawn while the browser still reads the finer levels and the samples.
constexpr std::size_t kEarlyBuckets = 65536;

// Channel 1's pyramid level 2 is "c1-p2" and channel 0's sample block 3 is "c0-s3". The
// configuration and the written blocks both take their ids from here, which is what lets them be
// matched.
std::string blockId(std::size_t c, const char* kind, std::size_t index) {
  return std::string("c").append(std::to_string(c)).append(kind).append(std::to_string(index));
}

// Writes the channel's coarse pyramid levels and returns its part of the page's configuration
// (the ids of every block, written early or by writeLateBlocks).
nlohmann::json writeChannel(Page& page, std::size_t c, const ChannelReport& channel,
                            const ChannelSignal& signal, const ChannelSpectrum& spectrum,
                            const Options& options) {
  double largestError = 0.0;
  const bool codes = storesCodes(signal);
  if (!codes) {
    // Called for the error it reports through its second argument; the converted samples are
    // dropped. When codes are stored this is skipped and float32Error stays 0.
    toFloat32(signal.samples, largestError);
  }
  nlohmann::json blocks = nlohmann::json::array();
  // One id per started block: kSampleBlock + 1 samples give two ids, the second for a block of one
  // sample, and no samples give none. writeLateBlocks repeats this loop and must step identically.
  for (std::size_t first = 0, b = 0; first < signal.samples.size(); first += kSampleBlock, ++b) {
    blocks.push_back(blockId(c, "-s", b));
  }
  nlohmann::json pyramid = nlohmann::json::array();
  const std::vector<PyramidLevel> levels = minMaxPyramid(signal.samples);
  for (std::size_t l = 0; l < levels.size(); ++l) {
    // extremes holds a minimum and a maximum per bucket, so half its size is the bucket count. A
    // level of exactly 65536 buckets is written here, one of 65537 by writeLateBlocks; the id is
    // listed either way.
    if (levels[l].extremes.size() / 2 <= kEarlyBuckets) {
      writeBlock(page, blockId(c, "-p", l), float32Base64(levels[l].extremes));
    }
    pyramid.push_back({{"bucket", levels[l].bucket}, {"id", blockId(c, "-p", l)}});
  }
  nlohmann::json overlay = nlohmann::json::array();
  for (const OverlayLevel& level : channel.overlay.levels) {
    overlay.push_back(
        {{"value", level.value}, {"label", level.label}, {"reference", level.reference}});
  }
  nlohmann::json entry = {{"name", channel.name},
                          {"unit", channel.unit},
                          {"colour", kTraceColours[c % 4]},
                          {"start", signal.startTime},
                          {"interval", signal.sampleInterval},
                          {"count", signal.samples.size()},
                          {"block", kSampleBlock},
                          {"blocks", blocks},
                          {"pyramid", pyramid},
                          {"levels", overlay},
                          {"float32Error", largestError}};
  if (codes) {
    entry["codes"] = {{"gain", signal.codeScale.gain},
                      {"centre", signal.codeScale.centre},
                      {"offset", signal.codeScale.offset}};
  }
  // Analysed again from the samples because the transitions and occurrence values come from the
  // analysis object. If it fails, the mesial, transitions and occurrences keys are left out and
  // the rest of the entry is still written.
  const Result<PulseAnalysis> analysis = PulseAnalysis::analyze(
      {signal.samples, signal.sampleInterval, signal.startTime}, pulseOptions(options));
  if (analysis) {
    entry["mesial"] = analysis->referenceValues().mesial;
    entry["transitions"] = transitionsJson(*analysis);
    entry["occurrences"] = occurrencesJson(*analysis, channel);
  }
  entry["spectrum"] = spectrumJson(spectrum);
  if (channel.overlay.timing) {
    entry["timing"] = timingJson(*channel.overlay.timing);
  }
  return entry;
}

// The channel's finer pyramid levels and its samples, after the script.
void writeLateBlocks(Page& page, std::size_t c, const ChannelSignal& signal) {
  // Built again from the same samples, so index l names the same level as in writeChannel. The
  // test below is the exact complement of the early one; changing just one would drop a level or
  // write it twice.
  const std::vector<PyramidLevel> levels = minMaxPyramid(signal.samples);
  for (std::size_t l = 0; l < levels.size(); ++l) {
    if (levels[l].extremes.size() / 2 > kEarlyBuckets) {
      writeBlock(page, blockId(c, "-p", l), float32Base64(levels[l].extremes));
    }
  }
  // Must give the same answer as in writeChannel, where it decides whether the entry has the
  // "codes" scale that goes with blocks stored this way.
  const bool codes = storesCodes(signal);
  for (std::size_t first = 0, b = 0; first < signal.samples.size(); first += kSampleBlock, ++b) {
    writeBlock(page, blockId(c, "-s", b), storedBlock(signal, codes, b));
  }
}

bool hasTiming(const FileReport& report) {
  return std::any_of(
      report.channels.begin(), report.channels.end(),
      [](const ChannelReport& channel) { return channel.overlay.timing != nullptr; });
}

// Leaves the body element open for the table, blocks and scripts; writeHtmlReport closes it. The
// title, subtitle and warnings are escaped, while the style constants go in verbatim.
void writeHead(Page& page, const FileReport& report, const std::string& title) {
  page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width\"><title>";
  page.escaped(title) << "</title>\n<style>" << kChartStyle << "\n"
                      << kReportStyle << "</style></head>\n<body>\n<header><h1>";
  page.escaped(title) << "</h1><p class=\"subtitle\">";
  page.escaped(pictureSubtitle(report)) << "</p>";
  if (!report.warnings.empty()) {
    page << "<ul class=\"warnings\">";
    for (const std::string& warning : report.warnings) {
      page << "<li>";
      page.escaped(warning) << "</li>";
    }
    page << "</ul>";
  }
  page << "<p class=\"exactness\" id=\"exactness\"></p></header>\n"
          "<div id=\"controls\"></div>\n<div id=\"plots\"></div>\n<div id=\"cursors\"></div>\n"
          "<h2>Spectra</h2><div id=\"spectra\"></div>\n";
  // One channel with timing is enough for the section to appear.
  if (hasTiming(report)) {
    page << "<h2>Jitter and eye</h2><div id=\"timing\"></div>\n";
  }
  page << "<h2>Measurements</h2>\n";
}

}  // namespace

// signals, spectra and report.channels are parallel: the loops run over signals and index the
// other two unchecked, so both need at least as many entries.
bool writeHtmlReport(std::FILE* out, const FileReport& report,
                     std::span<const ChannelSignal> signals,
                     std::span<const ChannelSpectrum> spectra, const Options& options) {
  Page page(out);
  const std::string title = std::filesystem::path(report.path).filename().string();
  writeHead(page, report, title);
  writeTable(page, report);
  page << "<div id=\"occurrences\"></div>\n";
  nlohmann::json channels = nlohmann::json::array();
  for (std::size_t c = 0; c < signals.size(); ++c) {
    channels.push_back(writeChannel(page, c, report.channels[c], signals[c], spectra[c], options));
  }
  const nlohmann::json config = {{"title", title}, {"xUnit", report.xUnit}, {"channels", channels}};
  // By default dump throws on invalid UTF-8, which a file's names may hold; here such bytes are
  // replaced. Numbers that are not finite come out as null.
  const std::string text = config.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  page << "<script type=\"application/json\" id=\"report-config\">";
  // "</" would end the script element early; "<\/" is the same JSON string.
  std::size_t from = 0;
  // For "a</script>b" this writes "a" and "<\/", then moves from past both characters, leaving
  // "script>b" for the write after the loop.
  for (std::size_t at = 0; (at = text.find("</", from)) != std::string::npos; from = at + 2) {
    page << std::string_view(text).substr(from, at - from) << "<\\/";
  }
  page << std::string_view(text).substr(from) << "</script>\n"
       << "<script>" << kChartScript << "</script>\n<script>" << kReportScript << "</script>\n";
  // Finer levels and samples follow the scripts, so code that runs as soon as it is parsed does
  // not find these blocks in the document yet.
  for (std::size_t c = 0; c < signals.size(); ++c) {
    writeLateBlocks(page, c, signals[c]);
  }
  page << "</body></html>\n";
  return page.ok();
}

}  // namespace scopedsp::cli
