// The command line of the graph viewer: "Grafor.exe -xy FILE" reads the graph data file FILE
// and writes its picture to FILE.svg beside it. The input file is only read.
//
// Exit status:
//   0  the picture was written and the file was a complete graph data file;
//   1  the picture could not be written (no memory, the directory or the file cannot be
//      written); nothing was changed;
//   2  bad input: a wrong command line, a file that cannot be read, a malformed row (nothing
//      written, an existing FILE.svg stays as it was), or a file with no data rows or with
//      non-finite values (the picture is written: without those values, or saying "no data").
// Every message goes to the error stream and names the file, and for a malformed row its line.
#pragma once

#include <cstdint>
#include <cstdio>

namespace grafor {

inline constexpr std::int32_t kExitOk = 0;
inline constexpr std::int32_t kExitCannotWrite = 1;
inline constexpr std::int32_t kExitBadInput = 2;

// Runs the viewer on a command line (argv[0] is the program name); returns the exit status.
std::int32_t runViewer(int argc, const char* const* argv, std::FILE* errors);

}  // namespace grafor
