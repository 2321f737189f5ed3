/*
 * The stub viewer script appends one tab-separated record per start to a log, and readLaunches
 * parses it back, so the field order in both must stay the same. The viewer runs apart from the
 * test, hence the two wait functions that poll. The scoped classes change the working directory
 * and PATH of the whole process and put the earlier value back on destruction.
 */
#include "DemoTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace demo_test {

namespace {

constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type tab = line.find('\t', start);
    // For the last field tab is npos, so the count exceeds what is left and substr takes the rest;
    // "a\t" gives "a" and an empty field.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) {
      return fields;
    }
    start = tab + 1;
  }
}

}  // namespace

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& directory)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(directory);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  // With an error code the call reports failure without throwing, which in a destructor would end
  // the program.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

ScopedSearchPath::ScopedSearchPath(const std::string& directory, bool alone) {
  const char* path = std::getenv("PATH");
  hadPath_ = path != nullptr;
  previous_ = hadPath_ ? path : "";
  // An unset PATH yields directory alone, since a trailing colon would add the current directory
  // to the search.
  const std::string value = alone || !hadPath_ ? directory : directory + ":" + previous_;
  setenv("PATH", value.c_str(), 1);
}

ScopedSearchPath::~ScopedSearchPath() {
  if (hadPath_) {
    setenv("PATH", previous_.c_str(), 1);
  } else {
    unsetenv("PATH");
  }
}

bool fileExists(const std::string& path) {
  struct stat status;
  // lstat does not follow links, so a link counts as existing even when its target is missing.
  return lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  // A final line end adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
  // and "b".
  while (start < text.size()) {
    const std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void writeStubViewer(const std::string& directory, const std::string& logPath,
                     const std::string& releasePath) {
  // The script sets its own PATH because the inherited one may hold only the stub's directory,
  // where cut and readlink are not found. It is a session leader when its session id, field 6 of
  // its stat entry, equals its process id. Both paths stand in single quotes, so they must not
  // contain one.
  std::string script =
      "#!/bin/sh\n"
      "PATH=/usr/bin:/bin\n"
      "session=$(cut -d' ' -f6 /proc/$$/stat)\n"
      "leader=no\n"
      "[ \"$session\" = \"$$\" ] && leader=yes\n"
      "line=\"$(basename \"$0\")\t$leader\t$(readlink /proc/$$/fd/0)\t"
      "$(readlink /proc/$$/fd/1)\t$(readlink /proc/$$/fd/2)\"\n"
      "for argument in \"$@\"; do line=\"$line\t$argument\"; done\n"
      "printf '%s\\n' \"$line\" >> '" +
      logPath + "'\n";
  if (!releasePath.empty()) {
    script += "while [ ! -e '" + releasePath +
              "' ]; do sleep 0.02; done\n"
              ": > '" +
              logPath + ".finished'\n";
  }
  const std::string program = directory + "/Grafor.exe";
  writeFile(program, script);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

std::vector<Launch> readLaunches(const std::string& logPath) {
  // No log yet means no launch yet; a record still being written has no line end yet.
  if (!fileExists(logPath)) {
    return {};
  }
  std::string text = readFile(logPath);
  // Cuts after the last line end: "a\nb" becomes "a\n", and with none npos + 1 wraps to 0 and
  // empties the text.
  text.resize(text.rfind('\n') + 1);
  std::vector<Launch> launches;
  for (const std::string& line : splitLines(text)) {
    const std::vector<std::string> fields = splitFields(line);
    // A start without arguments has exactly five fields, so the argument range is then empty.
    if (fields.size() < 5) {
      throw std::runtime_error("malformed launch record: " + line);
    }
    launches.push_back({fields[0],
                        {fields.begin() + 5, fields.end()},
                        fields[1] == "yes",
                        fields[2],
                        fields[3],
                        fields[4]});
  }
  return launches;
}

std::vector<Launch> waitForLaunches(const std::string& logPath, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::vector<Launch> launches = readLaunches(logPath);
  // On timeout the result is shorter than count, so callers must check its size.
  while (launches.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
    launches = readLaunches(logPath);
  }
  return launches;
}

bool waitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!fileExists(path)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

std::int32_t ReferenceRandom::next() {
  // Unsigned arithmetic wraps modulo 2^32. From state 1 the new state is 2745024, and its bits 16
  // to 30 give 41.
  state_ = state_ * 214013u + 2531011u;
  return static_cast<std::int32_t>((state_ >> 16) & 0x7FFFu);
}

}  // namespace demo_test
