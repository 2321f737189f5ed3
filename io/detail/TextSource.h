// The lines of a text, from memory or streamed from a file through one fixed buffer, so a long
// file is never held whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace scopedsp::io_detail {

class TextSource {
public:
  // The lines of text, which must outlive the source; the first is line firstLine + 1, and the
  // text starts at textOffset of a larger one (for offset()).
  explicit TextSource(std::string_view text, std::int64_t firstLine = 0,
                      std::int64_t textOffset = 0);
  // The lines of the bytes [begin, end) of the open file descriptor, read with pread (the file's
  // position is not used); the first is line firstLine + 1 (after line 0, the start of a text,
  // a byte-order mark is removed).
  TextSource(int descriptor, std::int64_t begin, std::int64_t end, std::int64_t firstLine);
  // The lines of an open file, read from its current position; the caller closes the file.
  explicit TextSource(std::FILE* file);
  // The lines of prefix (bytes already taken from the stream, at most the buffer's size) and
  // then of the rest of the stream.
  TextSource(std::FILE* stream, std::string_view prefix);

  // The next line without its "\n" or "\r\n" (and without a UTF-8 byte-order mark on the first
  // line); false at the end of the text or on a failure (see failed()). The view stays valid
  // until the next call.
  bool nextLine(std::string_view& line);
  // The whole lines already in the buffer after the last line returned or skipped, each with
  // its "\n" (a "\r" before it kept): empty when there is none, at the first line (which may
  // start with a byte-order mark) and after a failure. Reads nothing from the file; the bytes
  // stay valid until the next call of nextLine. A reader takes what it can from them by itself
  // and marks it read with skipLines.
  std::string_view bufferedLines();
  // Makes bufferedLines() hold at least one whole line, reading from the file as needed (a
  // line longer than the buffer grows it, as nextLine does); false at the end of the text or
  // on a failure. Not at the first line (see bufferedLines).
  bool fillLines();
  // Marks the lines up to next (the start of a line within the last bufferedLines(), or its
  // end) read, as lines lines.
  void skipLines(const char* next, std::int64_t lines) noexcept {
    cursor_ = next;
    lineNumber_ += lines;
  }
  // False when the line nextLine returned last is the end of the text without a line end after
  // it (the text was cut there, or its writer left the last line end out).
  bool lastLineEnded() const noexcept { return lastLineEnded_; }
  // True when the text has nothing after the line last returned or skipped.
  bool exhausted();
  // The longest line accepted from now on (at least kMaxLineBytes); a longer one is a failure.
  void allowLines(std::size_t bytes) noexcept { maxLineBytes_ = std::max(maxLineBytes_, bytes); }
  // The offset in the text (from the start of the file or of the text in memory) of the first
  // byte not yet returned or skipped.
  std::int64_t offset() const noexcept { return textRead_ - (end_ - cursor_); }
  // Where the whole text can be read from at any offset, for a reader that splits it: the text
  // in memory (memoryText(), empty for a file), or the descriptor of a regular file
  // (seekableDescriptor(), -1 for memory and for streams such as pipes).
  std::string_view memoryText() const noexcept { return memory_; }
  int seekableDescriptor() const noexcept { return seekable_; }
  // The 1-based number of the line last returned or skipped.
  std::int64_t lineNumber() const noexcept { return lineNumber_; }
  // Why reading stopped early: empty at a normal end; "line longer than ..." or the system's
  // reason for a read error.
  const std::string& failure() const noexcept { return failure_; }
  bool failed() const noexcept { return !failure_.empty(); }

  // The longest line accepted unless allowLines says more: a longer one is a failure, so a file
  // without line ends is never read into memory whole.
  static constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

private:
  bool refill();

  std::FILE* file_ = nullptr;
  std::string_view memory_;
  int seekable_ = -1;
  std::vector<char> buffer_;
  const char* cursor_ = nullptr;
  const char* end_ = nullptr;
  // The end of the last whole line in the buffer, found once per refill (null until then).
  const char* wholeLinesEnd_ = nullptr;
  bool atEnd_ = false;
  bool lastLineEnded_ = true;
  std::size_t maxLineBytes_ = kMaxLineBytes;
  std::int64_t lineNumber_ = 0;
  // A file read with pread: its descriptor, the next offset to read and the end of the range.
  int descriptor_ = -1;
  std::int64_t position_ = 0;
  std::int64_t rangeEnd_ = 0;
  // The offset in the text of end_.
  std::int64_t textRead_ = 0;
  std::string failure_;
};

}  // namespace scopedsp::io_detail
