// scopedsp-convert: captures written as CSV, WAV or graph data files.
#pragma once

#include <ostream>

namespace scopedsp::convert {

// Exit statuses: every input converted; some input could not be read or written (the others
// still are); the command line was wrong.
constexpr int kExitOk = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

// Runs the program on its arguments ("IN... --to csv|wav|graph [--out DIR] [--force]"): each
// input is read as readCapture reads it and written into DIR (default: the folder of each
// input) under its output name (io/OutputNames.h) with the target's suffix: "<name>.csv",
// "<name>.wav", or one "<name>.<channel>.dat" per channel; a segmented capture writes each
// segment, "<name>.seg<K>..." (K from 1). An output that exists is refused unless --force, an
// input is never overwritten. The files written go to out, one per line; reasons to errors.
int runConvert(int argc, const char* const* argv, std::ostream& out, std::ostream& errors);

}  // namespace scopedsp::convert
