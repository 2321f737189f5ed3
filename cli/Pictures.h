// What --svg and --html write for one measured file: the picture of its channels, the picture
// of their spectra and the interactive report, named by the run's output names so that inputs
// with the same file name never overwrite each other.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>

#include "ChannelMeasure.h"
#include "Options.h"
#include "Report.h"

namespace scopedsp::cli {

// The output name (without suffix) of each input of the run. The files given on the command
// line are named all at once by distinctOutputNames (io/OutputNames.h): inputs with the same
// file name get the shortest tails of their paths that tell them apart. Files read from a list
// (--files-from) are named as they are taken, in list order: one whose path was named before
// keeps that name, a new one gets the shortest tail of its path ("b-scope.csv") that no other
// input has taken, or its whole path with "-2", "-3", ... after it. Thread-safe.
class OutputNames {
public:
  explicit OutputNames(const Options& options);
  // Names path if it has no name yet. Call in input order (the names depend on it).
  void assign(const std::string& path);
  // The name of path, or its file name when it was never named.
  std::string nameOf(const std::string& path) const;

private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> names_;  // by lexically normal path
  std::set<std::string, std::less<>> taken_;
};

// Writes, for report (measured from signals, one per channel of the report):
//   with options.svgDirectory   DIR/NAME.svg (channels) and DIR/NAME.spectrum.svg (spectra),
//                               and with --jitter or --eye the eye and TIE pictures of each
//                               channel (TimingPictures.h);
//   with options.htmlDirectory  DIR/NAME.html.
// Returns the reasons of the files that could not be written, one per line (empty when all
// were).
std::string savePictures(const FileReport& report, std::span<const ChannelSignal> signals,
                         const Options& options, const MeasureContext& context);

// "layout, 2 channels, 20000 samples at 100.0 ns from 0.000 s": the picture's subtitle.
std::string pictureSubtitle(const FileReport& report);

}  // namespace scopedsp::cli
