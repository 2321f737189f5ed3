// The eye and TIE pictures of a file's channels (--svg with --jitter or --eye).
#pragma once

#include <string>

#include "Report.h"

namespace scopedsp::cli {

// Writes DIR/<picture base>.<channel>.eye.svg for each channel with an eye and
// DIR/<picture base>.<channel>.tie.svg for each with a TIE (the channel name with every
// character but letters, digits, '-' and '_' as '_'). Returns the errors, one a line, or
// nothing.
std::string saveTimingPictures(const FileReport& report, const std::string& base,
                               const std::string& directory);

}  // namespace scopedsp::cli
