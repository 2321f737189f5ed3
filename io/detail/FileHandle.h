// An open C file that closes itself.
#pragma once

#include <cstdio>

namespace scopedsp::io_detail {

// Owns file (which may be null, when fopen failed) and closes it in the destructor, or earlier
// by close() when the caller needs to know whether the last writes reached the file.
class FileHandle {
public:
  explicit FileHandle(std::FILE* file) noexcept : file_(file) {}
  ~FileHandle() {
    if (file_ != nullptr) {
      std::fclose(file_);
    }
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // The file, null when none was opened or it was closed.
  std::FILE* get() const noexcept { return file_; }
  // Closes the file; false when it could not be closed cleanly (buffered writes lost) or there
  // was none.
  bool close() noexcept {
    if (file_ == nullptr) {
      return false;
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

private:
  std::FILE* file_;
};

}  // namespace scopedsp::io_detail
