// One file from path to report: read the capture, select and gate its channels, measure each
// one and, when asked, save its picture.
#pragma once

#include <string>

#include "ChannelMeasure.h"
#include "Options.h"
#include "Report.h"
#include "io/Capture.h"

namespace scopedsp::cli {

// The report of the file at path (as given on the command line). Never fails: a file that
// cannot be read, a channel it does not have or a gate that holds no sample is the report's
// error. With options.info the channels are described but not measured. With
// options.svgDirectory or options.htmlDirectory the pictures and the report are saved as
// savePictures (Pictures.h) says; one that cannot be saved is reported in pictureError. An
// exception from the libraries or the standard library (memory exhausted) becomes the report's
// error with internalFailure set.
struct FileOutcome {
  FileReport report;
  // The report as the output shows it, when the caller renders it beside the measuring.
  std::string text;
  std::string pictureError;
  bool internalFailure = false;
};
// context: what the run's files share (see MeasureContext); the report is the same whatever
// it holds.
FileOutcome measureFile(const std::string& path, const Options& options,
                        const MeasureContext& context);

// The same for a capture read already (or the reason it could not be): path is the name the
// report gives it. measureFile(path, ...) is measureCapture(path, readCapture(path,
// readOptionsOf(options)), ...).
FileOutcome measureCapture(const std::string& path, Result<Capture> read, const Options& options,
                           const MeasureContext& context);

// How the options ask the reader to read a capture: with the file's own time base (a
// --sample-interval is applied after, so that its warning can give both).
ReadOptions readOptionsOf(const Options& options);

}  // namespace scopedsp::cli
