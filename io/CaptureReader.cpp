/*
 * Turns a file or a block of bytes into a Capture. The first 64 bytes choose the decoder: audio
 * signatures are tried first, then the binary layouts, then graph data, and whatever is left is
 * read as delimited text. The file route and the memory route test in the same order, so the same
 * content reaches the same kind of decoder either way. Failures travel back as Result messages,
 * and the entry points turn standard exceptions into such messages too.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "detail/AudioFile.h"
#include "detail/BinaryLayouts.h"
#include "detail/FileBytes.h"
#include "detail/FileHandle.h"
#include "detail/TextReader.h"
#include "detail/TextSource.h"
#include "io/Capture.h"
#include "io/GraphData.h"
#include "io/GraphFormat.h"

namespace scopedsp {

namespace {

using io_detail::FileHandle;
using io_detail::looksLikeGraphData;

// Bytes looked at to tell the formats apart.
constexpr std::size_t kSignatureBytes = 64;

// Parses the whole text in one call and builds a capture with a single channel from the values. A
// parse error is reported as name:line: message, while running out of memory has no line to point
// at. A file that parses but holds no rows is a failure as well, so a successful capture has at
// least one sample.
Result<Capture> graphCapture(std::string_view text, std::string_view name,
                             const ReadOptions& options) {
  grafor::GraphData data;
  grafor::ParseError error;
  const grafor::ParseStatus status = grafor::parseGraphText(text, data, error);
  if (status == grafor::ParseStatus::outOfMemory) {
    return Result<Capture>::failure(std::string(name) + ": out of memory for the graph rows");
  }
  if (status != grafor::ParseStatus::ok) {
    return Result<Capture>::failure(std::string(name) + ":" + std::to_string(error.line) + ": " +
                                    error.message);
  }
  if (data.count() == 0) {
    return Result<Capture>::failure(std::string(name) +
                                    ": no numeric data (the graph data file has no rows)");
  }
  Capture capture;
  capture.layout = "graph-data";
  // The comparison is false for zero, negative and NaN intervals, so all of these fall back to
  // 1.0, which makes the time axis count samples.
  capture.sampleInterval = options.sampleInterval > 0.0 ? options.sampleInterval : 1.0;
  capture.metadata.emplace_back(graphformat::kTitleKey, data.title);
  capture.metadata.emplace_back(graphformat::kXAxisTitleKey, data.xAxisTitle);
  capture.metadata.emplace_back(graphformat::kYAxisTitleKey, data.yAxisTitle);
  Channel channel;
  channel.name = data.title.empty() ? std::string("CH1") : std::string(data.title);
  channel.samples.assign(data.values(), data.values() + data.count());
  capture.channels.push_back(std::move(channel));
  // Infinite and NaN rows stay in the samples, so the row count and the spacing in time are
  // unchanged; the warning gives their number and the first line.
  if (data.nonFiniteCount() > 0) {
    capture.warnings.push_back(std::to_string(data.nonFiniteCount()) +
                               " rows are inf or nan (kept as values; the first on line " +
                               std::to_string(data.firstNonFiniteLine()) + ")");
  }
  return capture;
}

// A binary file is mapped (or read whole in one pass) and decoded from memory.
Result<Capture> readBinaryFile(std::FILE* file, io_detail::BinaryLayout layout,
                               const std::string& name, const ReadOptions& options) {
  // The object has to live until the decoder returns, because the decoder reads through the view
  // it gives.
  const io_detail::FileBytes bytes(file);
  if (!bytes.ok()) {
    return Result<Capture>::failure(name + ": cannot read (" + std::strerror(bytes.errorNumber()) +
                                    ")");
  }
  return io_detail::readBinaryCapture(layout, bytes.bytes(), name, options);
}

// Opens the file, reads its signature and passes it on. The handle stays open for the binary and
// delimited routes, while the audio and graph routes are given the path instead.
Result<Capture> readFile(const std::filesystem::path& path, const std::string& name,
                         const ReadOptions& options) {
  // Cleared so that a value left by an earlier call is not reported as the reason; if it is still
  // zero after a failure, a general code stands in for it.
  errno = 0;
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (file.get() == nullptr) {
    return Result<Capture>::failure(name + ": cannot open (" +
                                    std::strerror(errno != 0 ? errno : ENOENT) + ")");
  }
  char signature[kSignatureBytes];
  const std::size_t got = std::fread(signature, 1, sizeof signature, file.get());
  // The rewind matters because the binary and delimited readers go on with this same handle and
  // would otherwise miss the first 64 bytes.
  if (std::ferror(file.get()) != 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    return Result<Capture>::failure(name + ": cannot read (" +
                                    std::strerror(errno != 0 ? errno : EIO) + ")");
  }
  // A short file fills only part of the array, so the view ends at the count read; a 10 byte file
  // gives a view of 10 bytes, not 64.
  const std::string_view bytes(signature, got);
  if (got == 0) {
    return Result<Capture>::failure(name + ": empty file");
  }
  if (io_detail::hasAudioSignature(bytes)) {
    return io_detail::readAudioFile(path, name, options);
  }
  const io_detail::BinaryLayout binary = io_detail::recogniseBinary(bytes);
  if (binary != io_detail::BinaryLayout::none) {
    return readBinaryFile(file.get(), binary, name, options);
  }
  if (looksLikeGraphData(bytes)) {
    grafor::TextBuffer text;
    int errorNumber = 0;
    const grafor::ReadStatus status = grafor::readWholeFile(path.c_str(), text, errorNumber);
    if (status != grafor::ReadStatus::ok) {
      return Result<Capture>::failure(
          name + (status == grafor::ReadStatus::outOfMemory
                      ? std::string(": out of memory for the file's text")
                      : ": cannot read (" + std::string(std::strerror(errorNumber)) + ")"));
    }
    return graphCapture(text.text(), name, options);
  }
  // The overload with an error code does not throw when the size cannot be had; the read then goes
  // ahead with -1 in its place.
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
  io_detail::TextSource source(file.get());
  return io_detail::readDelimitedText(source, name, options,
                                      sizeError ? -1 : static_cast<std::int64_t>(size));
}

}  // namespace

namespace io_detail {

// Accepts either the header prefix or a first row that starts with a plain row number. It is tried
// after the audio and binary tests, and a false answer leads to the delimited text reader.
bool looksLikeGraphData(std::string_view bytes) {
  const std::string_view prefix = graphformat::kHeaderPrefix;
  // substr clamps to the length there is, so input shorter than the prefix simply compares
  // unequal.
  if (bytes.substr(0, prefix.size()) == prefix) {
    return true;
  }
  std::size_t digits = 0;
  while (digits < bytes.size() && bytes[digits] >= '0' && bytes[digits] <= '9') {
    ++digits;
  }
  // The digits must be followed by the separator within the bytes given: "123" alone stops with
  // digits equal to the size, 3, and gives false, and text starting with a minus sign gives false
  // with no digits at all.
  return digits > 0 && digits < bytes.size() && bytes[digits] == graphformat::kRowSeparator;
}

bool hasAudioSignature(std::string_view bytes) noexcept {
  const auto at = [&](std::size_t offset, std::string_view tag) {
    // The length is tested first because substr throws when the offset is past the end, and an
    // exception leaving this noexcept function would end the program. With 10 bytes, a tag of 4 at
    // offset 8 needs 12 and is refused.
    return bytes.size() >= offset + tag.size() && bytes.substr(offset, tag.size()) == tag;
  };
  // A container tag alone is not enough for RIFF, RIFX or FORM, since these also hold other kinds
  // of data; the form type at offset 8 has to match too.
  return ((at(0, "RIFF") || at(0, "RIFX")) && at(8, "WAVE")) || at(0, "RF64") ||
         (at(0, "riff") && at(4, std::string_view("\x2E\x91\xCF\x11", 4))) ||
         (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) || at(0, "fLaC");
}

}  // namespace io_detail

// The name is declared outside the try block so that the handlers can still put it in the message.
Result<Capture> readCapture(const std::filesystem::path& path, const ReadOptions& options) {
  std::string name;
  try {
    name = path.string();
    return readFile(path, name, options);
  } catch (const std::bad_alloc&) {
    // Without memory even for the name, the reason goes without it.
    return Result<Capture>::failure(name.empty() ? "out of memory" : name + ": out of memory");
  } catch (const std::exception& error) {
    return Result<Capture>::failure(name + ": " + error.what());
  }
}

Result<Capture> readCaptureBytes(std::span<const std::byte> content, std::string_view name,
                                 const ReadOptions& options) {
  return readCaptureBytes(
      std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), name,
      options);
}

Result<Capture> readCaptureBytes(std::string_view bytes, std::string_view name,
                                 const ReadOptions& options) {
  try {
    if (bytes.empty()) {
      return Result<Capture>::failure(std::string(name) + ": empty file");
    }
    // Cut to the same length as the file route reads, so both routes judge by the same bytes;
    // shorter content is taken whole.
    const std::string_view head = bytes.substr(0, kSignatureBytes);
    if (io_detail::hasAudioSignature(head)) {
      return io_detail::readAudioBytes(bytes, name, options);
    }
    const io_detail::BinaryLayout binary = io_detail::recogniseBinary(head);
    if (binary != io_detail::BinaryLayout::none) {
      return io_detail::readBinaryCapture(binary, bytes, name, options);
    }
  } catch (const std::bad_alloc&) {
    return Result<Capture>::failure(std::string(name) + ": out of memory");
  } catch (const std::exception& error) {
    return Result<Capture>::failure(std::string(name) + ": " + error.what());
  }
  // Outside the try block because readTextCapture catches its own exceptions. It goes on to
  // separate graph data from delimited text.
  return readTextCapture(bytes, name, options);
}

// Skips the audio and binary tests, so a caller that already knows it has text can come here
// directly; the bytes are then read as text whatever their signature.
Result<Capture> readTextCapture(std::string_view text, std::string_view name,
                                const ReadOptions& options) {
  try {
    if (text.empty()) {
      return Result<Capture>::failure(std::string(name) + ": empty file");
    }
    if (looksLikeGraphData(text.substr(0, kSignatureBytes))) {
      return graphCapture(text, name, options);
    }
    io_detail::TextSource source(text);
    return io_detail::readDelimitedText(source, name, options,
                                        static_cast<std::int64_t>(text.size()));
  } catch (const std::bad_alloc&) {
    return Result<Capture>::failure(std::string(name) + ": out of memory");
  } catch (const std::exception& error) {
    return Result<Capture>::failure(std::string(name) + ": " + error.what());
  }
}

}  // namespace scopedsp
