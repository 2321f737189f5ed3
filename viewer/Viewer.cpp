/*
 * Checks the command line, then takes one file through reading, parsing, naming the output and
 * saving the picture. A stage that fails prints a message and ends the run with its exit status,
 * so later stages can rely on the earlier results. Remarks about the data itself, such as left-out
 * values or no rows, come after a successful save; a status of kExitBadInput therefore does not
 * tell whether a picture was written.
 */
#include "viewer/Viewer.h"

#include <cstring>
#include <string_view>

#include "internal/ArrayMemory.h"
#include "io/GraphData.h"
#include "io/GraphFormat.h"
#include "viewer/SvgPlot.h"

namespace grafor {

namespace {

// The name messages begin with.
constexpr const char* kProgram = graphformat::kViewerProgram;
// An array and not a pointer, so that sizeof yields 5, the four characters and the terminator;
// plotFile depends on this.
constexpr char kSvgExtension[] = ".svg";

void printUsage(std::FILE* errors) {
  std::fprintf(errors,
               "usage: %s %s FILE\n"
               "  writes FILE%s, a line plot of the graph data file FILE\n",
               kProgram, graphformat::kViewerOption, kSvgExtension);
}

// Zero means that no errno value was recorded, for which strerror would give a misleading text.
// The result may be overwritten by the next strerror call, so print it at once.
const char* describe(int errorNumber) {
  return errorNumber != 0 ? std::strerror(errorNumber) : "unknown error";
}

// The last component of a path: the name a picture falls back on for a missing title.
std::string_view fileNameOf(std::string_view path) {
  // With '/' as separator, "runs/a.txt" gives "a.txt"; a path without one is returned whole, and
  // one ending in it gives an empty name. The result points into path, which must outlive it.
  const std::size_t separator = path.rfind(graphformat::kPathSeparator);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Returns the exit status for one file. Reading and parsing failures return at once, before the
// output name exists, so an older picture stays as it was.
std::int32_t plotFile(const char* path, std::FILE* errors) {
  TextBuffer text;
  int errorNumber = 0;
  switch (readWholeFile(path, text, errorNumber)) {
    case ReadStatus::ok:
      break;
    case ReadStatus::cannotOpen:
      std::fprintf(errors, "%s: %s: cannot open: %s\n", kProgram, path, describe(errorNumber));
      return kExitBadInput;
    case ReadStatus::cannotRead:
      std::fprintf(errors, "%s: %s: cannot read: %s\n", kProgram, path, describe(errorNumber));
      return kExitBadInput;
    // Lack of memory is not the input's fault, so it shares the status of a picture that cannot be
    // written; the same holds after parsing.
    case ReadStatus::outOfMemory:
      std::fprintf(errors, "%s: %s: out of memory while reading\n", kProgram, path);
      return kExitCannotWrite;
  }

  GraphData data;
  ParseError parseError;
  switch (parseGraphText(text.text(), data, parseError)) {
    case ParseStatus::ok:
      break;
    case ParseStatus::malformed:
      std::fprintf(errors, "%s: %s: line %lld: %s; no picture written\n", kProgram, path,
                   static_cast<long long>(parseError.line), parseError.message);
      return kExitBadInput;
    case ParseStatus::outOfMemory:
      std::fprintf(errors, "%s: %s: out of memory while reading the rows\n", kProgram, path);
      return kExitCannotWrite;
  }

  // The extension is appended, not exchanged: "a.txt" becomes "a.txt.svg", needing 5 + 5 = 10
  // bytes with the terminator.
  const std::size_t pathLength = std::strlen(path);
  const scopedsp::ScratchArray<char> svgPath(
      static_cast<std::int64_t>(pathLength + sizeof kSvgExtension));
  if (!svgPath) {
    std::fprintf(errors, "%s: %s: out of memory\n", kProgram, path);
    return kExitCannotWrite;
  }
  std::memcpy(svgPath.get(), path, pathLength);
  // Copies the terminator along with the extension, which makes svgPath a valid C string.
  std::memcpy(svgPath.get() + pathLength, kSvgExtension, sizeof kSvgExtension);

  // Failures set status instead of returning, and a status other than kExitOk skips the remarks on
  // the data below, which speak of a picture that exists.
  std::int32_t status = kExitOk;
  switch (saveSvgAtomically(svgPath.get(), data, fileNameOf(path), errorNumber)) {
    case SaveStatus::ok:
      break;
    case SaveStatus::outOfMemory:
      std::fprintf(errors, "%s: %s: out of memory while writing the picture\n", kProgram,
                   svgPath.get());
      status = kExitCannotWrite;
      break;
    case SaveStatus::cannotCreate:
      std::fprintf(errors, "%s: %s: cannot create a temporary file beside it: %s\n", kProgram,
                   svgPath.get(), describe(errorNumber));
      status = kExitCannotWrite;
      break;
    case SaveStatus::writeFailed:
      std::fprintf(errors, "%s: %s: cannot write: %s\n", kProgram, svgPath.get(),
                   describe(errorNumber));
      status = kExitCannotWrite;
      break;
    case SaveStatus::renameFailed:
      std::fprintf(errors, "%s: %s: cannot replace it with the new picture: %s\n", kProgram,
                   svgPath.get(), describe(errorNumber));
      status = kExitCannotWrite;
      break;
  }

  if (status == kExitOk) {
    if (data.nonFiniteCount() > 0) {
      std::fprintf(errors, "%s: %s: left out %lld non-finite value%s, the first on line %lld\n",
                   kProgram, path, static_cast<long long>(data.nonFiniteCount()),
                   data.nonFiniteCount() == 1 ? "" : "s",
                   static_cast<long long>(data.firstNonFiniteLine()));
      status = kExitBadInput;
    }
    // True for a file without rows (0 == 0) and for one whose values are all non-finite. Three
    // rows of NaN produce both messages, an empty file this one alone.
    if (data.count() == data.nonFiniteCount()) {
      std::fprintf(errors, "%s: %s: no data to plot; %s says \"%s\"\n", kProgram, path,
                   svgPath.get(), kNoDataText);
      status = kExitBadInput;
    }
  }
  return status;
}

}  // namespace

// The order of the checks matters: each element of argv is read after argc has shown that it
// exists. Each mistake gets its own message, then the usage text, and returns before any file is
// touched.
std::int32_t runViewer(int argc, const char* const* argv, std::FILE* errors) {
  // As a string_view it makes the comparison with argv[1] below compare characters; two plain
  // pointers would compare addresses.
  const std::string_view option = graphformat::kViewerOption;
  if (argc < 2) {
    std::fprintf(errors, "%s: missing option %s\n", kProgram, graphformat::kViewerOption);
    printUsage(errors);
    return kExitBadInput;
  }
  if (argv[1] != option) {
    // An empty argument is fine here: its first character is the terminator, so it is reported as
    // a missing option before ''.
    if (argv[1][0] == '-') {
      std::fprintf(errors, "%s: unknown option '%s'\n", kProgram, argv[1]);
    } else {
      std::fprintf(errors, "%s: missing option %s before '%s'\n", kProgram,
                   graphformat::kViewerOption, argv[1]);
    }
    printUsage(errors);
    return kExitBadInput;
  }
  if (argc < 3) {
    std::fprintf(errors, "%s: missing argument: the graph data file after %s\n", kProgram,
                 graphformat::kViewerOption);
    printUsage(errors);
    return kExitBadInput;
  }
  if (argc > 3) {
    std::fprintf(errors, "%s: unexpected argument '%s'\n", kProgram, argv[3]);
    printUsage(errors);
    return kExitBadInput;
  }
  return plotFile(argv[2], errors);
}

}  // namespace grafor
