// Helpers shared by the viewer tests: a private temporary directory, whole-file reads and
// writes, and a small XML well-formedness check for the pictures.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "TestFiles.h"

namespace viewer_test {

using test_files::readFile;
using test_files::TemporaryDirectory;
using test_files::writeFile;

// Names of the entries of a directory, sorted.
std::vector<std::string> directoryEntries(const std::filesystem::path& path);

// Empty when document is well-formed XML 1.0 in UTF-8 (one root element, matching tags,
// quoted attributes without '<', defined entity or character references only, legal
// characters); otherwise a description of the first fault with its byte offset.
std::string xmlWellFormednessError(std::string_view document);

// What write puts into a temporary stream, read back whole; throws std::runtime_error when no
// temporary stream can be had.
std::string writtenToStream(const std::function<void(std::FILE*)>& write);

// Replaces the five predefined entities by their characters.
std::string unescapeXml(std::string_view text);

}  // namespace viewer_test
