// What --svg and --html write for one measured file: the picture of its channels, the picture
// of their spectra and the interactive report, named by the run's output names so that inputs
// with the same file name never overwrite each other.
#pragma once

#include <map>
#include <span>
#include <string>

#include "ChannelMeasure.h"
#include "Options.h"
#include "Report.h"

namespace scopedsp::cli {

// Output name (without suffix) of each input path of the run, from distinctOutputNames.
using OutputNames = std::map<std::string, std::string, std::less<>>;

// The output names of options.files; empty when neither --svg nor --html is given.
OutputNames outputNamesOf(const Options& options);

// The output name of path: its entry in names, or its file name when it has none.
std::string outputNameOf(const OutputNames* names, const std::string& path);

// Writes, for report (measured from signals, one per channel of the report):
//   with options.svgDirectory   DIR/NAME.svg (channels) and DIR/NAME.spectrum.svg (spectra);
//   with options.htmlDirectory  DIR/NAME.html.
// Returns the reasons of the files that could not be written, one per line (empty when all
// were).
std::string savePictures(const FileReport& report, std::span<const ChannelSignal> signals,
                         const Options& options, const MeasureContext& context);

// "layout, 2 channels, 20000 samples at 100.0 ns from 0.000 s": the picture's subtitle.
std::string pictureSubtitle(const FileReport& report);

}  // namespace scopedsp::cli
