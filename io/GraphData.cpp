/*
 * Reads a whole file into memory, and parses graph data text made of optional header lines
 * followed by rows of an index, a tab and a number. readWholeFile fills a TextBuffer by growing
 * reads; parseGraphText works on text already in memory, cuts it into lines and gives each to
 * takeHeader or readRow. Both empty their output first and leave it empty on failure. TextBuffer
 * and GraphData each own one array, which a move hands over and release frees.
 */
#include "io/GraphData.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "internal/ArrayMemory.h"
#include "io/GraphFormat.h"

namespace grafor {

namespace {

constexpr std::int64_t kFirstReadSize = std::int64_t{64} * 1024;

class FileCloser {
public:
  explicit FileCloser(std::FILE* file) : file_(file) {}
  ~FileCloser() { std::fclose(file_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

private:
  std::FILE* file_;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

// Stores a header's text in the title it names; keys of other headers are ignored.
void takeHeader(std::string_view afterPrefix, GraphData& out) {
  // The key ends at the first space; without one the whole rest is the key and the text is empty.
  // A repeated key overwrites the earlier text.
  const std::size_t keyEnd = afterPrefix.find(' ');
  const std::string_view key = afterPrefix.substr(0, keyEnd);
  const std::string_view text = keyEnd == std::string_view::npos
                                    ? std::string_view()
                                    : trimSpaces(afterPrefix.substr(keyEnd));
  if (key == graphformat::kTitleKey) {
    out.title = text;
  } else if (key == graphformat::kXAxisTitleKey) {
    out.xAxisTitle = text;
  } else if (key == graphformat::kYAxisTitleKey) {
    out.yAxisTitle = text;
  }
}

// Records why a line is not acceptable; returns false so a check can end with it.
bool fail(ParseError& error, const char* reason) {
  std::snprintf(error.message, sizeof error.message, "%s", reason);
  return false;
}

// Reads one data row "INDEX\tVALUE" whose index must be expectedIndex.
bool readRow(std::string_view line, std::int64_t expectedIndex, double& value, ParseError& error) {
  const char* const end = line.data() + line.size();
  // The line must not be empty, which parseGraphText makes sure of. The digit test keeps out "-1",
  // which from_chars would accept as an index.
  if (!isDigit(line.front())) {
    return fail(error, "expected a row: an index, a tab and a number");
  }
  std::int64_t index = 0;
  const std::from_chars_result indexEnd = std::from_chars(line.data(), end, index);
  if (indexEnd.ec != std::errc()) {
    return fail(error, "index out of range");
  }
  // Indexes run 0, 1, 2 and so on, so a gap or a duplicate is an error.
  if (index != expectedIndex) {
    std::snprintf(error.message, sizeof error.message, "expected index %lld, found %lld",
                  static_cast<long long>(expectedIndex), static_cast<long long>(index));
    return false;
  }
  const char* cursor = indexEnd.ptr;
  if (cursor == end || *cursor != graphformat::kRowSeparator) {
    return fail(error, "expected a tab after the index");
  }
  ++cursor;
  // from_chars skips no blanks and ignores the locale. It accepts "inf" and "nan", which
  // parseGraphText counts, while "1e400" is out of range and fails the row.
  const std::from_chars_result valueEnd =
      std::from_chars(cursor, end, value, std::chars_format::general);
  if (valueEnd.ec == std::errc::result_out_of_range) {
    return fail(error, "number out of range");
  }
  if (valueEnd.ec != std::errc()) {
    return fail(error, "expected a number after the tab");
  }
  if (valueEnd.ptr != end) {
    return fail(error, "unexpected text after the number");
  }
  return true;
}

}  // namespace

TextBuffer::~TextBuffer() {
  release();
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  // Without this test a self-move would free the array and lose the text.
  if (this != &other) {
    release();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void TextBuffer::release() noexcept {
  // The pointer is nulled as it is handed over, so the destructor does not free the array again
  // after an explicit release.
  scopedsp::releaseArray(std::exchange(bytes_, nullptr));
  size_ = 0;
}

ReadStatus readWholeFile(const char* path, TextBuffer& out, int& errorNumber) {
  out.release();
  errorNumber = 0;
  errno = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    errorNumber = errno;
    return ReadStatus::cannotOpen;
  }
  FileCloser closer(file);

  // The size is not asked of the file (a pipe or a special file has none): the buffer grows by
  // doubling until a read comes back short.
  scopedsp::ScratchArray<char> bytes(kFirstReadSize);
  std::int64_t size = 0;
  while (bytes) {
    // A full buffer does not tell whether the file has ended. A file of exactly 65536 bytes fills
    // the first one; it is doubled to 131072, and the next read gets 0 bytes and ends the loop.
    if (size == bytes.size()) {
      scopedsp::ScratchArray<char> larger(2 * bytes.size());
      if (larger) {
        std::memcpy(larger.get(), bytes.get(), static_cast<std::size_t>(size));
      }
      // If the allocation failed, bytes becomes empty here, which ends the loop and gives
      // outOfMemory.
      bytes = std::move(larger);
      continue;
    }
    errno = 0;
    const std::size_t got =
        std::fread(bytes.get() + size, 1, static_cast<std::size_t>(bytes.size() - size), file);
    size += static_cast<std::int64_t>(got);
    // fread comes back short only at the end of the file or on an error; ferror below tells which.
    if (size < bytes.size()) {
      break;
    }
  }
  if (!bytes) {
    return ReadStatus::outOfMemory;
  }
  if (std::ferror(file) != 0) {
    errorNumber = errno;
    return ReadStatus::cannotRead;
  }
  out.size_ = size;
  out.bytes_ = bytes.release();
  return ReadStatus::ok;
}

GraphData::~GraphData() {
  release();
}

GraphData::GraphData(GraphData&& other) noexcept
    : title(std::exchange(other.title, {})),
      xAxisTitle(std::exchange(other.xAxisTitle, {})),
      yAxisTitle(std::exchange(other.yAxisTitle, {})),
      values_(std::exchange(other.values_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      nonFiniteCount_(std::exchange(other.nonFiniteCount_, 0)),
      firstNonFiniteLine_(std::exchange(other.firstNonFiniteLine_, 0)) {}

GraphData& GraphData::operator=(GraphData&& other) noexcept {
  if (this != &other) {
    release();
    title = std::exchange(other.title, {});
    xAxisTitle = std::exchange(other.xAxisTitle, {});
    yAxisTitle = std::exchange(other.yAxisTitle, {});
    values_ = std::exchange(other.values_, nullptr);
    count_ = std::exchange(other.count_, 0);
    nonFiniteCount_ = std::exchange(other.nonFiniteCount_, 0);
    firstNonFiniteLine_ = std::exchange(other.firstNonFiniteLine_, 0);
  }
  return *this;
}

void GraphData::release() noexcept {
  scopedsp::releaseArray(std::exchange(values_, nullptr));
  count_ = 0;
  nonFiniteCount_ = 0;
  firstNonFiniteLine_ = 0;
  title = {};
  xAxisTitle = {};
  yAxisTitle = {};
}

ParseStatus parseGraphText(std::string_view text, GraphData& out, ParseError& error) {
  out.release();
  error = ParseError();

  // Every row is a line, so the line count bounds the number of values.
  std::int64_t lineCount = 1;
  // Starting at 1 covers a last line without a newline; text that ends in one just gets a spare
  // slot.
  for (const char c : text) {
    lineCount += c == '\n' ? 1 : 0;
  }
  // out owns the array from the start, so the release on a malformed line frees it.
  out.values_ = scopedsp::allocateArray<double>(lineCount);
  if (out.values_ == nullptr) {
    return ParseStatus::outOfMemory;
  }
  double* const values = out.values_;

  const std::string_view prefix = graphformat::kHeaderPrefix;
  std::int64_t rows = 0;
  std::int64_t lineNumber = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n', position);
    const std::size_t lineEnd = newline == std::string_view::npos ? text.size() : newline;
    std::string_view line = text.substr(position, lineEnd - position);
    // A newline at the very end starts no further line: "0\t1\n" has 4 bytes, position becomes 4
    // and the loop ends. A second newline there would make an empty line, which is rejected.
    position = newline == std::string_view::npos ? text.size() : newline + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }

    bool accepted = true;
    double value = 0.0;
    if (line.empty()) {
      accepted = fail(error, "empty line");
    } else if (line.substr(0, prefix.size()) == prefix) {
      if (rows > 0) {
        accepted = fail(error, "header line after the data rows");
      } else {
        takeHeader(line.substr(prefix.size()), out);
      }
    } else if ((accepted = readRow(line, rows, value, error))) {
      // Non-finite values are kept; their number and the first line with one are noted.
      if (!std::isfinite(value)) {
        if (out.nonFiniteCount_ == 0) {
          out.firstNonFiniteLine_ = lineNumber;
        }
        ++out.nonFiniteCount_;
      }
      values[rows] = value;
      ++rows;
    }
    if (!accepted) {
      // Lines count from 1 and include headers. error is separate from out, so it survives the
      // release.
      error.line = lineNumber;
      out.release();
      return ParseStatus::malformed;
    }
  }
  // Set only once all lines are accepted; text with headers alone gives ok and 0 rows.
  out.count_ = rows;
  return ParseStatus::ok;
}

}  // namespace grafor
