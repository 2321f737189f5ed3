// One file from path to report: read the capture, select and gate its channels, measure each
// one and, when asked, save its picture.
#pragma once

#include <string>

#include "Options.h"
#include "Report.h"

namespace scopedsp::cli {

// The report of the file at path (as given on the command line). Never fails: a file that
// cannot be read, a channel it does not have or a gate that holds no sample is the report's
// error. With options.info the channels are described but not measured. With
// options.svgDirectory the picture goes to DIR/<file name>.svg; a picture that cannot be saved
// is reported in pictureError. An exception from the libraries or the standard library (memory
// exhausted) becomes the report's error with internalFailure set.
struct FileOutcome {
  FileReport report;
  std::string pictureError;
  bool internalFailure = false;
};
// spareCores: the caller has more cores than files in flight, so a channel's spectrum may be
// taken on a thread of its own (the report is the same without).
FileOutcome measureFile(const std::string& path, const Options& options, bool spareCores);

}  // namespace scopedsp::cli
