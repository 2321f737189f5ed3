// File helpers shared by the test suites: a private temporary directory, and whole-file reads
// and writes that fail loudly.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test_files {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const {
    return std::filesystem::path(path_) / name;
  }

private:
  std::string path_;
};

// The whole file, byte for byte; throws std::runtime_error when it cannot be opened.
std::string readFile(const std::filesystem::path& path);
// Creates or truncates the file; throws std::runtime_error when it cannot be written.
void writeFile(const std::filesystem::path& path, std::string_view contents);

}  // namespace test_files
