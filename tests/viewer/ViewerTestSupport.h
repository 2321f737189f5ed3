// Helpers shared by the viewer tests: a private temporary directory, whole-file reads and
// writes, and a small XML well-formedness check for the pictures.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace viewer_test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view content);
// Names of the entries of a directory, sorted.
std::vector<std::string> directoryEntries(const std::filesystem::path& path);

// Empty when document is well-formed XML 1.0 in UTF-8 (one root element, matching tags,
// quoted attributes without '<', defined entity or character references only, legal
// characters); otherwise a description of the first fault with its byte offset.
std::string xmlWellFormednessError(std::string_view document);

// Replaces the five predefined entities by their characters.
std::string unescapeXml(std::string_view text);

}  // namespace viewer_test
