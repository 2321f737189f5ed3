// A capture from an open stream (standard input, a pipe): text is read line by line as from a
// file; anything else is first spooled to a temporary file, which the file readers then read.
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>

#include "detail/AudioFile.h"
#include "detail/FileHandle.h"
#include "detail/TextReader.h"
#include "detail/TextSource.h"
#include "io/Capture.h"

namespace scopedsp {

namespace {

using io_detail::FileHandle;

constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kCopyBytes = std::size_t{1} << 20;

std::string readFailure(std::string_view name) {
  return std::string(name) + ": cannot read (" + std::strerror(errno != 0 ? errno : EIO) + ")";
}

// A temporary file that removes itself.
struct SpoolFile {
  std::filesystem::path path;
  ~SpoolFile() {
    if (!path.empty()) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  }
};

// The stream, its first bytes already in prefix, copied to a temporary file and read from there
// as readCapture reads a file; reasons name name instead of the temporary path.
Result<Capture> spooled(std::FILE* stream, std::string_view prefix, std::string_view name,
                        const ReadOptions& options) {
  SpoolFile spool;
  std::string pattern =
      (std::filesystem::temp_directory_path() / "scopedsp-stream-XXXXXX").string();
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) {
    return Result<Capture>::failure(std::string(name) +
                                    ": cannot keep the stream in a "
                                    "temporary file (" +
                                    std::strerror(errno) + ")");
  }
  spool.path = pattern;
  FileHandle copy(::fdopen(descriptor, "wb"));
  if (copy.get() == nullptr) {
    ::close(descriptor);
    return Result<Capture>::failure(std::string(name) + ": cannot write a temporary file");
  }
  std::string block(kCopyBytes, '\0');
  bool written = std::fwrite(prefix.data(), 1, prefix.size(), copy.get()) == prefix.size();
  while (written) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), stream);
    written = std::fwrite(block.data(), 1, got, copy.get()) == got;
    if (got < block.size()) {
      break;
    }
  }
  if (std::ferror(stream) != 0) {
    return Result<Capture>::failure(readFailure(name));
  }
  if (!written || !copy.close()) {
    return Result<Capture>::failure(std::string(name) + ": cannot write a temporary file");
  }
  Result<Capture> capture = readCapture(spool.path, options);
  if (!capture) {
    std::string reason = capture.reason();
    if (reason.rfind(pattern, 0) == 0) {
      reason.replace(0, pattern.size(), name);
    }
    return Result<Capture>::failure(reason);
  }
  return capture;
}

// The rest of the stream after prefix, whole, read as text in memory (graph data files).
Result<Capture> wholeText(std::FILE* stream, std::string_view prefix, std::string_view name,
                          const ReadOptions& options) {
  std::string text(prefix);
  std::string block(kCopyBytes, '\0');
  while (true) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), stream);
    text.append(block, 0, got);
    if (got < block.size()) {
      break;
    }
  }
  if (std::ferror(stream) != 0) {
    return Result<Capture>::failure(readFailure(name));
  }
  return readTextCapture(text, name, options);
}

Result<Capture> readStream(std::FILE* stream, std::string_view name, const ReadOptions& options) {
  char signature[kSignatureBytes];
  errno = 0;
  const std::size_t got = std::fread(signature, 1, sizeof signature, stream);
  if (std::ferror(stream) != 0) {
    return Result<Capture>::failure(readFailure(name));
  }
  if (got == 0) {
    return Result<Capture>::failure(std::string(name) + ": empty file");
  }
  const std::string_view bytes(signature, got);
  // A file of another kind than text (audio, binary records) is read from a file.
  if (io_detail::hasAudioSignature(bytes) || bytes.find('\0') != std::string_view::npos) {
    return spooled(stream, bytes, name, options);
  }
  if (io_detail::looksLikeGraphData(bytes)) {
    return wholeText(stream, bytes, name, options);
  }
  io_detail::TextSource source(stream, bytes);
  return io_detail::readDelimitedText(source, name, options, -1);
}

}  // namespace

Result<Capture> readCaptureStream(std::FILE* stream, std::string_view name,
                                  const ReadOptions& options) {
  try {
    return readStream(stream, name, options);
  } catch (const std::bad_alloc&) {
    return Result<Capture>::failure(std::string(name) + ": out of memory");
  } catch (const std::exception& error) {
    return Result<Capture>::failure(std::string(name) + ": " + error.what());
  }
}

}  // namespace scopedsp
