// Helpers of the demo tests: temporary directories, files read whole, a stub viewer that records
// its launches, and the environment's search path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace demo_test {

using test_files::readFile;
using test_files::TemporaryDirectory;
using test_files::writeFile;

// Makes a directory the working directory for its lifetime.
class ScopedWorkingDirectory {
public:
  explicit ScopedWorkingDirectory(const std::string& directory);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
  std::string previous_;
};

// Puts a directory first on PATH for its lifetime (or makes it the whole PATH).
class ScopedSearchPath {
public:
  ScopedSearchPath(const std::string& directory, bool alone);
  ~ScopedSearchPath();
  ScopedSearchPath(const ScopedSearchPath&) = delete;
  ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

private:
  bool hadPath_;
  std::string previous_;
};

bool fileExists(const std::string& path);
// The lines of a text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);

// One recorded start of the stub viewer.
struct Launch {
  std::string program;               // base name the stub was started as
  std::vector<std::string> args;     // arguments after the program name
  bool sessionLeader;                // started in a session of its own
  std::string input, output, error;  // what its standard streams are
};

// Writes an executable "Grafor.exe" into directory that appends one record per start to
// logPath. With a non-empty releasePath, each start then waits until that file exists and
// finally writes "<logPath>.finished".
void writeStubViewer(const std::string& directory, const std::string& logPath,
                     const std::string& releasePath = "");
// The launches recorded so far in logPath (none when it does not exist).
std::vector<Launch> readLaunches(const std::string& logPath);
// Waits up to ten seconds until logPath holds at least count launches; returns what it holds.
std::vector<Launch> waitForLaunches(const std::string& logPath, std::size_t count);
// Waits up to ten seconds for a file to appear.
bool waitForFile(const std::string& path);

// The pseudo-random recurrence of the demo, computed independently of it.
class ReferenceRandom {
public:
  std::int32_t next();

private:
  std::uint32_t state_ = 1;
};

}  // namespace demo_test
