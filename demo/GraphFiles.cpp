// Graph data files: path formatting into fbuf, header lines and rows (formatted a block at a
// time and written with one call per block), and the handling of files that cannot be opened or
// written whole.
#include "demo/GraphFiles.h"

#include <array>
#include <cstddef>
#include <cstdio>

#include "demo/RowFormat.h"
#include "demo/ViewerLaunch.h"
#include "io/GraphFormat.h"

char fbuf[kPathCapacity];

namespace {

// "Data" followed by the path separator: the start of every path.
constexpr auto kDataPrefix = [] {
  constexpr std::size_t kDirectoryLength = sizeof graphformat::kDataDirectory - 1;
  constexpr std::size_t kSeparatorLength = sizeof graphformat::kPathSeparator - 1;
  std::array<char, kDirectoryLength + kSeparatorLength + 1> prefix{};
  for (std::size_t i = 0; i < kDirectoryLength; ++i) {
    prefix[i] = graphformat::kDataDirectory[i];
  }
  for (std::size_t i = 0; i < kSeparatorLength; ++i) {
    prefix[kDirectoryLength + i] = graphformat::kPathSeparator[i];
  }
  return prefix;
}();

// True when snprintf's result says the whole path went into fbuf.
bool pathFits(int length) {
  return length >= 0 && length < kPathCapacity;
}

bool writeHeaderLine(std::FILE* file, const char* key, const char* text) {
  return std::fprintf(file, "%s%s %s\n", graphformat::kHeaderPrefix, key, text) >= 0;
}

// Rows are formatted into a block of this many characters and written a block at a time.
constexpr std::size_t kRowBlockSize = 64 * 1024;

// Writes text[0 .. length - 1]; true when all of it went out.
bool writeBlock(std::FILE* file, const char* text, std::size_t length) {
  return std::fwrite(text, 1, length, file) == length;
}

bool writeContents(std::FILE* file, const GraphTitles* titles, const double* values,
                   std::int32_t rows) {
  if (titles != nullptr &&
      !(writeHeaderLine(file, graphformat::kTitleKey, titles->title) &&
        writeHeaderLine(file, graphformat::kXAxisTitleKey, titles->xAxisTitle) &&
        writeHeaderLine(file, graphformat::kYAxisTitleKey, titles->yAxisTitle))) {
    return false;
  }
  char block[kRowBlockSize];
  char* end = block;
  for (std::int32_t i = 0; i < rows; ++i) {
    if (static_cast<std::size_t>(end - block) > kRowBlockSize - kMaxRowLength) {
      if (!writeBlock(file, block, static_cast<std::size_t>(end - block))) {
        return false;
      }
      end = block;
    }
    end = formatRow(end, i, values[i]);
  }
  return writeBlock(file, block, static_cast<std::size_t>(end - block));
}

// Writes the file at the path in fbuf. An unopenable file is skipped silently; one that cannot
// be written or closed without error would look complete while it is not, so it is removed
// and reported. True when the file was written whole.
bool writeGraphFile(const GraphTitles* titles, const double* values, std::int32_t rows) {
  std::FILE* file = std::fopen(fbuf, "w");
  if (file == nullptr) {
    return false;
  }
  bool whole = writeContents(file, titles, values, rows);
  if (std::fclose(file) != 0) {
    whole = false;
  }
  if (!whole) {
    static_cast<void>(std::remove(fbuf));
    std::fprintf(stderr, "Error writing %s, the file was removed\n", fbuf);
  }
  return whole;
}

}  // namespace

bool writeTestCaseFile(const char* name, const char* extension, const GraphTitles* titles,
                       const double* values, std::int32_t rows) {
  if (!pathFits(std::snprintf(fbuf, sizeof fbuf, "%s%s%s", kDataPrefix.data(), name, extension))) {
    return false;
  }
  return writeGraphFile(titles, values, rows);
}

bool writeNamedFile(const char* fileName, const char* announcement, const GraphTitles& titles,
                    const double* values, std::int32_t rows, const char* const* cmds) {
  // A cut-off path would name another file, which must be neither removed nor replaced.
  if (!pathFits(std::snprintf(fbuf, sizeof fbuf, "%s%s", kDataPrefix.data(), fileName))) {
    return false;
  }
  std::printf(announcement, fbuf);
  static_cast<void>(std::remove(fbuf));
  if (!writeGraphFile(&titles, values, rows)) {
    return false;
  }
  launchViewer(cmds);
  return true;
}
