/*
 * Writes a capture as CSV, to a string or a file, or one of its channels as a graph data file.
 * Rows are built in a TextSink, which passes them to the file in large pieces or, without a file,
 * keeps them all in memory. Both CSV functions ask csvRefusal first, because csvText indexes the
 * channels by a shared row number and does no checks itself. The file writers report success only
 * after the last flush and the close have both succeeded.
 */
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "detail/FileHandle.h"
#include "io/Capture.h"
#include "io/GraphFormat.h"
#include "io/NumberText.h"

namespace scopedsp {

namespace {

using io_detail::FileHandle;

// Text is handed to the file in pieces of about this size.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// Header text on one line of one cell: the delimiters a reader could choose and line ends
// become spaces.
std::string cellText(std::string_view text) {
  std::string cell(text);
  for (char& c : cell) {
    c = c == ',' || c == ';' || c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
  return cell;
}

// Collects text and hands it to a file (when there is one) each time a piece is full.
class TextSink {
public:
  // The extra 4096 bytes leave room for the row that carries the text past the flush size, so the
  // string seldom has to grow.
  explicit TextSink(std::FILE* file) : file_(file) { text_.reserve(kFlushBytes + 4096); }
  std::string& text() { return text_; }
  // Meant to be called after a whole row. Below the flush size it does nothing and reports
  // success.
  bool flushIfFull() { return text_.size() < kFlushBytes || flush(); }
  // With no file the text is kept and the result is true, which is how formatCsv collects its
  // output. With a file the text is emptied even when the write falls short, so a failed flush
  // cannot be repeated and the caller must stop.
  bool flush() {
    if (file_ == nullptr) {
      return true;
    }
    const bool written = std::fwrite(text_.data(), 1, text_.size(), file_) == text_.size();
    text_.clear();
    return written;
  }

private:
  std::FILE* file_;
  std::string text_;
};

bool csvText(const Capture& capture, TextSink& sink) {
  // This reference stays good across flushes, since the sink clears its string but does not
  // replace it.
  std::string& out = sink.text();
  out += "#Sample interval: ";
  appendShortestText(out, capture.sampleInterval);
  out += "\n#Start time: ";
  appendShortestText(out, capture.startTime);
  out += "\nTime (s)";
  for (const Channel& channel : capture.channels) {
    out += ',';
    out += cellText(channel.name);
    if (!channel.unit.empty()) {
      out += " (" + cellText(channel.unit) + ")";
    }
  }
  out += '\n';
  const std::size_t rows = capture.sampleCount();
  for (std::size_t i = 0; i < rows; ++i) {
    // Each time is worked out from the row number instead of adding the interval repeatedly, so
    // rounding errors do not build up. With start 1 and interval 0.5, row 3 gives 2.5.
    appendShortestText(out, capture.startTime + static_cast<double>(i) * capture.sampleInterval);
    for (const Channel& channel : capture.channels) {
      out += ',';
      appendShortestText(out, channel.samples[i]);
    }
    out += '\n';
    if (!sink.flushIfFull()) {
      return false;
    }
  }
  return sink.flush();
}

// Must be called before anything else can change errno. EIO stands in when the failing call left
// no code.
std::string systemReason() {
  return std::strerror(errno != 0 ? errno : EIO);
}

bool sameLengths(const Capture& capture) {
  for (const Channel& channel : capture.channels) {
    if (channel.samples.size() != capture.sampleCount()) {
      return false;
    }
  }
  return true;
}

// Empty when the capture can be written as CSV; otherwise why not.
std::string csvRefusal(const Capture& capture) {
  if (!sameLengths(capture)) {
    return "the channels have different lengths";
  }
  const std::size_t rows = capture.sampleCount();
  // Checking the two ends is enough, as the times between them lie within the same range. The test
  // for zero rows keeps rows - 1 from wrapping round to a huge count.
  const double last =
      capture.startTime + static_cast<double>(rows == 0 ? 0 : rows - 1) * capture.sampleInterval;
  if (!std::isfinite(capture.startTime) || !std::isfinite(capture.sampleInterval) ||
      !std::isfinite(last)) {
    std::string reason = "the time column would not be finite (start ";
    appendShortestText(reason, capture.startTime);
    reason += " s, interval ";
    appendShortestText(reason, capture.sampleInterval);
    return reason + " s)";
  }
  return {};
}

}  // namespace

Result<std::string> formatCsv(const Capture& capture) {
  try {
    const std::string refusal = csvRefusal(capture);
    if (!refusal.empty()) {
      return Result<std::string>::failure(refusal);
    }
    TextSink sink(nullptr);
    // The result can be ignored here: a sink with no file has no write that could fail.
    csvText(capture, sink);
    return std::move(sink.text());
  } catch (const std::bad_alloc&) {
    return Result<std::string>::failure("out of memory for the CSV text");
  }
}

Result<std::size_t> writeCsv(const Capture& capture, const std::filesystem::path& path) {
  try {
    const std::string name = path.string();
    // Checked before the file is opened, because mode "wb" empties an existing file and a refused
    // capture should leave it as it was.
    const std::string refusal = csvRefusal(capture);
    if (!refusal.empty()) {
      return Result<std::size_t>::failure(name + ": " + refusal);
    }
    errno = 0;
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (file.get() == nullptr) {
      return Result<std::size_t>::failure(name + ": cannot create (" + systemReason() + ")");
    }
    TextSink sink(file.get());
    // The close is part of the test because buffered output may reach the disk only then, so an
    // error such as a full disk can first show up here.
    if (!csvText(capture, sink) || !file.close()) {
      return Result<std::size_t>::failure(name + ": cannot write (" + systemReason() + ")");
    }
    return capture.sampleCount();
  } catch (const std::bad_alloc&) {
    return Result<std::size_t>::failure(path.string() + ": out of memory");
  } catch (const std::exception& error) {
    return Result<std::size_t>::failure(error.what());
  }
}

// The channel is a zero-based index. Returns the number of rows written, which is 0 for a channel
// without samples; the file then holds just its header lines.
Result<std::size_t> writeGraphFile(const Capture& capture, std::size_t channel,
                                   const std::filesystem::path& path) {
  try {
    const std::string name = path.string();
    if (channel >= capture.channels.size()) {
      return Result<std::size_t>::failure(name + ": no channel " + std::to_string(channel) +
                                          " in a capture of " +
                                          std::to_string(capture.channels.size()));
    }
    const std::vector<double>& samples = capture.channels[channel].samples;
    // The row number is passed to the format as an int, so a larger count could not be numbered.
    // This too is settled before the file is opened.
    if (samples.size() > static_cast<std::size_t>(INT_MAX)) {
      return Result<std::size_t>::failure(name + ": too many rows for a graph data file");
    }
    errno = 0;
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (file.get() == nullptr) {
      return Result<std::size_t>::failure(name + ": cannot create (" + systemReason() + ")");
    }
    TextSink sink(file.get());
    std::string& out = sink.text();
    // An empty text gives no line at all. Line ends become spaces because the rest of a split
    // title would be read as a row; commas and tabs may stay, unlike in cellText.
    const auto header = [&out](const char* key, std::string_view text) {
      if (!text.empty()) {
        std::string line(text);
        for (char& c : line) {
          c = c == '\n' || c == '\r' ? ' ' : c;
        }
        out += graphformat::kHeaderPrefix;
        out += key;
        out += ' ';
        out += line;
        out += '\n';
      }
    };
    header(graphformat::kTitleKey, capture.channels[channel].name);
    header(graphformat::kXAxisTitleKey, "Sample");
    header(graphformat::kYAxisTitleKey, capture.channels[channel].unit);
    bool written = true;
    // The append below uses the length snprintf returns, so this array must hold the longest row
    // the format can produce. Keep that in mind when changing kRowFormat: a large double in plain
    // decimal notation has up to 309 digits before its point.
    char row[400];
    for (std::size_t i = 0; i < samples.size() && written; ++i) {
      const int length =
          std::snprintf(row, sizeof row, graphformat::kRowFormat, static_cast<int>(i), samples[i]);
      out.append(row, static_cast<std::size_t>(length));
      written = sink.flushIfFull();
    }
    // The test of written comes first, so after a failed piece no more text is sent.
    if (!written || !sink.flush() || !file.close()) {
      return Result<std::size_t>::failure(name + ": cannot write (" + systemReason() + ")");
    }
    return samples.size();
  } catch (const std::bad_alloc&) {
    return Result<std::size_t>::failure(path.string() + ": out of memory");
  } catch (const std::exception& error) {
    return Result<std::size_t>::failure(error.what());
  }
}

}  // namespace scopedsp
