// A whole file's bytes for the binary readers: mapped into memory where the system can (read
// straight from the page cache, no copy), else read into a buffer in one pass.
#pragma once

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

namespace scopedsp::io_detail {

class FileBytes {
public:
  // The bytes of the open file (read from its start); errorNumber() says why when ok() is false.
  explicit FileBytes(std::FILE* file) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0) {
      error_ = errno;
      return;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    if (S_ISREG(status.st_mode) && size > 0) {
      void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(file), 0);
      if (mapped != MAP_FAILED) {
        mapped_ = mapped;
        bytes_ = std::string_view(static_cast<const char*>(mapped), size);
        return;
      }
    }
    readAll(file, size);
  }
  ~FileBytes() {
    if (mapped_ != nullptr) {
      munmap(mapped_, bytes_.size());
    }
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  bool ok() const noexcept { return error_ == 0; }
  int errorNumber() const noexcept { return error_; }
  std::string_view bytes() const noexcept { return bytes_; }

private:
  // Reads from the start to the end (the size given is a hint). May throw std::bad_alloc.
  void readAll(std::FILE* file, std::size_t size) {
    std::size_t capacity = size > 0 ? size : 1 << 16;
    std::size_t used = 0;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
    while (true) {
      used += std::fread(buffer_.get() + used, 1, capacity - used, file);
      if (std::ferror(file) != 0) {
        error_ = errno != 0 ? errno : EIO;
        return;
      }
      if (used < capacity) {
        break;
      }
      auto grown = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::copy(buffer_.get(), buffer_.get() + used, grown.get());
      buffer_ = std::move(grown);
      capacity *= 2;
    }
    bytes_ = std::string_view(buffer_.get(), used);
  }

  void* mapped_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::string_view bytes_;
  int error_ = 0;
};

}  // namespace scopedsp::io_detail
