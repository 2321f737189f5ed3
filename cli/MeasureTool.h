// scopedsp-measure: measures capture files and reports like a scope's measurement panel.
//
// Exit status: 0 when every file was measured; 2 when a file could not be read or measured as
// asked, or an option is invalid (each error is reported on standard error and, with --json, in
// the document; the other files are still measured); 1 for an internal failure.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace scopedsp::cli {

// The program's name, as its messages begin ("scopedsp-measure: ...").
inline constexpr const char* kProgram = "scopedsp-measure";

inline constexpr std::int32_t kExitMeasured = 0;
inline constexpr std::int32_t kExitInternal = 1;
inline constexpr std::int32_t kExitBadInput = 2;

// Runs the tool on a command line; input is standard input (read for --files-from -), out is
// standard output, errors standard error, and errorsIsTerminal says whether a progress line may
// be drawn there.
std::int32_t runMeasureTool(int argc, const char* const* argv, std::istream& input,
                            std::ostream& out, std::ostream& errors, bool errorsIsTerminal);

}  // namespace scopedsp::cli
