/*
 * Writes a file by way of a temporary one beside the target: the caller's writer fills it, then it
 * is flushed, closed and only at the end renamed onto the target path. A failure in any of the
 * earlier steps leaves the target as it was, and once the temporary file exists, a failure removes
 * it.
 */
#include "plot/AtomicSave.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "internal/ArrayMemory.h"

namespace scopedsp::plot {

namespace {

// Temporary names tried beside the target before giving up.
constexpr std::int32_t kTemporaryNameTries = 1000;

}  // namespace

SaveStatus saveAtomically(const char* path, ContentWriter write, const void* context,
                          int& errorNumber) {
  errorNumber = 0;
  const std::int64_t nameSize = static_cast<std::int64_t>(std::strlen(path)) + 16;
  const ScratchArray<char> temporaryPath(nameSize);
  if (!temporaryPath) {
    return SaveStatus::outOfMemory;
  }

  std::FILE* out = nullptr;
  for (std::int32_t attempt = 0; attempt < kTemporaryNameTries && out == nullptr; ++attempt) {
    std::snprintf(temporaryPath.get(), static_cast<std::size_t>(nameSize), "%s.tmp%d", path,
                  static_cast<int>(attempt));
    errno = 0;
    // Mode x fails with EEXIST rather than open an existing file, so nobody else's file is
    // truncated; another error ends the search, as a new suffix would hardly cure it.
    out = std::fopen(temporaryPath.get(), "wx");
    errorNumber = errno;
    if (out == nullptr && errorNumber != EEXIST) {
      break;
    }
  }
  if (out == nullptr) {
    return SaveStatus::cannotCreate;
  }

  errno = 0;
  SaveStatus status = write(out, context);
  if (status == SaveStatus::ok && std::fflush(out) != 0) {
    status = SaveStatus::writeFailed;
  }
  // Taken before fclose, which may overwrite errno.
  errorNumber = errno;
  if (std::fclose(out) != 0 && status == SaveStatus::ok) {
    status = SaveStatus::writeFailed;
    errorNumber = errno;
  }
  if (status == SaveStatus::ok) {
    errno = 0;
    if (std::rename(temporaryPath.get(), path) != 0) {
      errorNumber = errno;
      status = SaveStatus::renameFailed;
    } else {
      errorNumber = 0;
    }
  }
  if (status != SaveStatus::ok) {
    std::remove(temporaryPath.get());
  }
  return status;
}

}  // namespace scopedsp::plot
