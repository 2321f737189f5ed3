/*
 * Turns a command line into converted files: runConvert parses the options, settles the output
 * names and hands the inputs one at a time to convertOne. There the capture is read and split into
 * one part per segment, plan lists the files those parts become, and writeOne makes them. A read
 * or write failure is reported and remembered in a flag, while the remaining files and inputs
 * still get their turn. Planned files point into the vector of parts, which must outlive them.
 */
#include "ConvertTool.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "WavFloatWriter.h"
#include "io/Capture.h"
#include "io/OutputNames.h"

namespace scopedsp::convert {

namespace {

constexpr const char* kProgram = "scopedsp-convert";

enum class Target { csv, wav, graph };

struct Options {
  std::vector<std::string> inputs;
  Target target = Target::csv;
  std::string outDir;
  bool force = false;
};

// A channel name as a part of a file name: letters, digits, '-', '_' and '.' kept, anything
// else '_'.
std::string fileNamePart(const std::string& name) {
  std::string part;
  for (const char c : name) {
    // Judged byte by byte, so "CH 1/A" becomes "CH_1_A", and a path separator in a channel name
    // cannot lead the output into another folder.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    part.push_back(plain ? c : '_');
  }
  return part.empty() ? std::string("channel") : part;
}

// One capture to write: a segment's channels under the segment's time base.
Capture segmentCapture(const Capture& capture, std::size_t segment) {
  Capture part;
  // The part's segments stay unset, so it looks like an unsegmented capture; segment must be a
  // valid index, as it is not checked.
  part.layout = capture.layout;
  part.sampleInterval = capture.sampleInterval;
  part.xUnit = capture.xUnit;
  part.startTime = capture.segments[segment].startTime;
  part.channels = capture.segments[segment].channels;
  return part;
}

// The files one capture becomes, and the writes that make them.
struct Planned {
  std::filesystem::path path;
  // Not owned: points into the vector given to plan, so it holds only while that vector is neither
  // resized nor destroyed.
  const Capture* capture;
  std::size_t channel;  // graph files only
};

// Touches no file. For stem "out/run" and two parts with channels A and B, graph gives
// out/run.seg1.A.dat, out/run.seg1.B.dat and the same pair for seg2.
std::vector<Planned> plan(const std::vector<Capture>& parts, const std::filesystem::path& stem,
                          Target target) {
  std::vector<Planned> files;
  for (std::size_t s = 0; s < parts.size(); ++s) {
    std::string base = stem.filename().string();
    // A capture with a single segment gets no suffix and is named like an unsegmented one.
    if (parts.size() > 1) {
      base += ".seg" + std::to_string(s + 1);
    }
    const std::filesystem::path folder = stem.parent_path();
    if (target == Target::graph) {
      for (std::size_t k = 0; k < parts[s].channels.size(); ++k) {
        files.push_back({folder / (base + "." + fileNamePart(parts[s].channels[k].name) + ".dat"),
                         &parts[s], k});
      }
    } else {
      files.push_back({folder / (base + (target == Target::csv ? ".csv" : ".wav")), &parts[s], 0});
    }
  }
  return files;
}

Result<std::size_t> writeOne(const Planned& file, Target target) {
  if (target == Target::csv) {
    return writeCsv(*file.capture, file.path);
  }
  if (target == Target::graph) {
    return writeGraphFile(*file.capture, file.channel, file.path);
  }
  // The rate is settled before the writer opens the path, so a refused rate leaves an existing
  // file untouched.
  const Result<std::uint32_t> rate = wavSampleRate(*file.capture);
  if (!rate) {
    return Result<std::size_t>::failure(rate.reason());
  }
  return writeWavFloat(file.capture->channels, *rate, file.path);
}

// Compares the files themselves, so other spellings of a path and links match too; an error, as
// for an output that does not exist yet, counts as different.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

// Converts one input; false when it could not be read or one of its outputs not written.
bool convertOne(const std::string& input, const std::filesystem::path& stem, const Options& options,
                const std::set<std::string>& inputs, std::ostream& out, std::ostream& errors) {
  const Result<Capture> capture = readCapture(input);
  if (!capture) {
    errors << kProgram << ": " << capture.reason() << '\n';
    return false;
  }
  std::vector<Capture> parts;
  if (capture->segments.empty()) {
    parts.push_back(*capture);
  } else {
    for (std::size_t s = 0; s < capture->segments.size(); ++s) {
      parts.push_back(segmentCapture(*capture, s));
    }
  }
  bool ok = true;
  for (const Planned& file : plan(parts, stem, options.target)) {
    // Checked against the whole command line, since an output could otherwise replace an input
    // that is still waiting to be read.
    bool isInput = false;
    for (const std::string& other : inputs) {
      isInput = isInput || sameFile(file.path, other);
    }
    std::error_code error;
    // --force lifts only the second condition; an input stays protected with it.
    if (isInput || (!options.force && std::filesystem::exists(file.path, error))) {
      errors << kProgram << ": " << file.path.string()
             << (isInput ? ": is an input, not overwritten\n"
                         : ": exists, not overwritten (--force replaces it)\n");
      ok = false;
      continue;
    }
    const Result<std::size_t> written = writeOne(file, options.target);
    if (!written) {
      errors << kProgram << ": " << input << ": " << written.reason() << '\n';
      ok = false;
      continue;
    }
    out << file.path.string() << '\n';
  }
  return ok;
}

}  // namespace

int runConvert(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
  CLI::App app{"Writes captures (text or binary) as CSV, WAV (float32) or graph data files.",
               kProgram};
  Options options;
  app.add_option("inputs", options.inputs, "capture files")->required();
  const std::map<std::string, Target> targets = {
      {"csv", Target::csv}, {"wav", Target::wav}, {"graph", Target::graph}};
  app.add_option("--to", options.target, "csv, wav or graph")
      ->required()
      ->transform(CLI::CheckedTransformer(targets, CLI::ignore_case));
  app.add_option("--out", options.outDir, "folder for the outputs (default: beside each input)");
  app.add_flag("--force", options.force, "replace outputs that exist");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A request for help also arrives as a ParseError, but with status 0, so it ends in kExitOk.
    const int status = app.exit(error, out, errors);
    return status == 0 ? kExitOk : kExitUsage;
  }
  // Names are settled for the whole command line first, so a failure here comes before anything is
  // written.
  const Result<std::vector<std::string>> names = distinctOutputNames(options.inputs);
  if (!names) {
    errors << kProgram << ": " << names.reason() << '\n';
    return kExitSomeFailed;
  }
  const std::set<std::string> inputs(options.inputs.begin(), options.inputs.end());
  bool ok = true;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    // For a bare "run.txt" the parent path is empty, and the output lands in the current folder.
    const std::filesystem::path folder =
        options.outDir.empty() ? std::filesystem::path(options.inputs[i]).parent_path()
                               : std::filesystem::path(options.outDir);
    // convertOne stands before && ok so that it runs even after a failure; the other order would
    // skip the remaining inputs.
    ok = convertOne(options.inputs[i], folder / (*names)[i], options, inputs, out, errors) && ok;
  }
  return ok ? kExitOk : kExitSomeFailed;
}

}  // namespace scopedsp::convert
