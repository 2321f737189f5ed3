/*
 * Hands out a text line by line from memory, a stdio stream or a byte range of a descriptor. All
 * of them share one window of unread bytes between cursor_ and end_: nextLine takes lines from it
 * and refill tops it up. Lines are views into that window, so one taken from the buffer holds only
 * until the next call that may refill. Once failure_ is set, no more lines are given.
 */
#include "detail/TextSource.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace scopedsp::io_detail {

namespace {

constexpr std::size_t kReadBytes = std::size_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// With atEnd_ set from the start, refill does nothing: the text is read in place and must outlive
// the source. A piece from the middle passes the counts of lines and bytes before it.
TextSource::TextSource(std::string_view text, std::int64_t firstLine, std::int64_t textOffset)
    : memory_(firstLine == 0 && textOffset == 0 ? text : std::string_view()),
      cursor_(text.data()),
      end_(text.data() + text.size()),
      atEnd_(true),
      lineNumber_(firstLine),
      textRead_(textOffset + static_cast<std::int64_t>(text.size())) {}

TextSource::TextSource(int descriptor, std::int64_t begin, std::int64_t end, std::int64_t firstLine)
    : buffer_(kReadBytes),
      lineNumber_(firstLine),
      descriptor_(descriptor),
      position_(begin),
      rangeEnd_(end),
      textRead_(begin) {
  cursor_ = buffer_.data();
  end_ = buffer_.data();
}

TextSource::TextSource(std::FILE* file) : file_(file), buffer_(kReadBytes) {
  cursor_ = buffer_.data();
  end_ = buffer_.data();
  struct stat status {};
  const int descriptor = ::fileno(file);
  if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      std::ftell(file) == 0) {
    seekable_ = descriptor;
  }
}

TextSource::TextSource(std::FILE* stream, std::string_view prefix)
    : file_(stream), buffer_(std::max(kReadBytes, prefix.size())) {
  std::memcpy(buffer_.data(), prefix.data(), prefix.size());
  textRead_ = static_cast<std::int64_t>(prefix.size());
  cursor_ = buffer_.data();
  end_ = buffer_.data() + prefix.size();
}

// Moves the unread bytes to the front of the buffer and appends what the file gives; false at
// the end of the file or on a failure.
bool TextSource::refill() {
  if (atEnd_) {
    return false;
  }
  const std::size_t kept = static_cast<std::size_t>(end_ - cursor_);
  // A full buffer with nothing taken from it means the line at its front does not fit. It is
  // refused at the limit; otherwise the buffer doubles, 1 MiB to 2 to 4, up to one byte above
  // maxLineBytes_.
  if (kept == buffer_.size()) {
    if (buffer_.size() >= maxLineBytes_) {
      failure_ = "line " + std::to_string(lineNumber_ + 1) + " is longer than " +
                 std::to_string(maxLineBytes_ >> 20) + " MiB";
      return false;
    }
    std::vector<char> larger(std::min(buffer_.size() * 2, maxLineBytes_ + 1));
    std::memcpy(larger.data(), cursor_, kept);
    buffer_.swap(larger);
  } else {
    std::memmove(buffer_.data(), cursor_, kept);
  }
  // fread need not set errno, so an older value must not reach the message; a zero is reported as
  // EIO.
  errno = 0;
  std::size_t got = 0;
  if (descriptor_ >= 0) {
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(buffer_.size() - kept), rangeEnd_ - position_));
    while (got < wanted) {
      // pread leaves the descriptor's file position alone, so sources over different ranges can
      // share one descriptor. It may give fewer bytes than asked, hence the loop.
      const ssize_t part = ::pread(descriptor_, buffer_.data() + kept + got, wanted - got,
                                   static_cast<off_t>(position_ + static_cast<std::int64_t>(got)));
      if (part < 0 && errno == EINTR) {
        continue;
      }
      if (part < 0) {
        failure_ = std::string("read error: ") + std::strerror(errno);
        return false;
      }
      if (part == 0) {
        break;
      }
      got += static_cast<std::size_t>(part);
    }
    position_ += static_cast<std::int64_t>(got);
    atEnd_ = got < wanted || position_ == rangeEnd_;
  } else {
    got = std::fread(buffer_.data() + kept, 1, buffer_.size() - kept, file_);
    if (got < buffer_.size() - kept) {
      if (std::ferror(file_) != 0) {
        failure_ = std::string("read error: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
      }
      atEnd_ = true;
    }
  }
  textRead_ += static_cast<std::int64_t>(got);
  cursor_ = buffer_.data();
  end_ = buffer_.data() + kept + got;
  // The cached end points at the old bytes, so bufferedLines has to search again.
  wholeLinesEnd_ = nullptr;
  return got > 0;
}

bool TextSource::fillLines() {
  while (failure_.empty() && lineNumber_ != 0) {
    if (!bufferedLines().empty()) {
      return true;
    }
    if (!refill()) {
      return false;
    }
  }
  return false;
}

// Finding out may mean reading, which can overwrite the last line handed out. A read failure gives
// false, so it is not taken for the end.
bool TextSource::exhausted() {
  if (cursor_ != end_) {
    return false;
  }
  refill();
  return failure_.empty() && cursor_ == end_;
}

std::string_view TextSource::bufferedLines() {
  // The first line is held back here, since only nextLine takes a byte order mark off it.
  if (!failure_.empty() || lineNumber_ == 0) {
    return {};
  }
  if (wholeLinesEnd_ == nullptr) {
    const char* last = end_;
    while (last != cursor_ && last[-1] != '\n') {
      --last;
    }
    wholeLinesEnd_ = last;
  }
  // cursor_ can lie past wholeLinesEnd_ once nextLine has taken a last line that has no line end.
  return cursor_ < wholeLinesEnd_
             ? std::string_view(cursor_, static_cast<std::size_t>(wholeLinesEnd_ - cursor_))
             : std::string_view();
}

bool TextSource::nextLine(std::string_view& line) {
  if (!failure_.empty()) {
    return false;
  }
  const char* newline = nullptr;
  while (true) {
    newline = static_cast<const char*>(
        std::memchr(cursor_, '\n', static_cast<std::size_t>(end_ - cursor_)));
    if (newline != nullptr || !refill()) {
      break;
    }
  }
  if (!failure_.empty()) {
    return false;
  }
  // No empty line follows a final line end. A last line without one is still handed out, with
  // lastLineEnded_ false.
  if (newline == nullptr && cursor_ == end_) {
    return false;
  }
  lastLineEnded_ = newline != nullptr;
  const char* const lineEnd = newline != nullptr ? newline : end_;
  line = std::string_view(cursor_, static_cast<std::size_t>(lineEnd - cursor_));
  cursor_ = newline != nullptr ? newline + 1 : end_;
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  if (lineNumber_ == 0 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    line.remove_prefix(kByteOrderMark.size());
  }
  ++lineNumber_;
  return true;
}

}  // namespace scopedsp::io_detail
