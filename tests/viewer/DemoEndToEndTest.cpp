// A whole demo run with the real viewer first on the executable search path: the demo starts
// the viewer detached on each of its three named files, and each picture must appear beside its
// file, complete.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "ViewerTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Longest waits: for the demo to finish, then for the detached viewers to leave their pictures.
constexpr int kDemoTimeLimitSeconds = 600;
constexpr auto kPictureWait = std::chrono::seconds(60);

// Makes text one literal shell word. A single quote cannot be escaped inside single quotes, so
// each one closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

// True once each name has its .svg and no entry containing .svg.tmp is left, so a picture still
// being written under a temporary name counts as incomplete.
bool picturesComplete(const fs::path& dataDirectory, const char* const (&names)[3]) {
  for (const char* name : names) {
    if (!fs::exists(dataDirectory / (std::string(name) + ".svg"))) {
      return false;
    }
  }
  for (const std::string& entry : viewer_test::directoryEntries(dataDirectory)) {
    if (entry.find(".svg.tmp") != std::string::npos) {
      return false;
    }
  }
  return true;
}

TEST(ViewerEndToEnd, DemoRunLeavesThePicturesOfItsThreeNamedFiles) {
  viewer_test::TemporaryDirectory directory;
  // The cd makes the demo's relative Data directory and both logs land in the temporary directory.
  // "$PATH" stays in double quotes so that the shell expands it after the viewer's directory. On
  // reaching the limit, timeout exits with 124, which fails the status check below.
  const std::string command = "cd " + quoted(directory.path()) +
                              " && PATH=" + quoted(SCOPEDSP_VIEWER_DIRECTORY) +
                              ":\"$PATH\" timeout " + std::to_string(kDemoTimeLimitSeconds) + " " +
                              quoted(SCOPEDSP_DEMO_PROGRAM) + " >demo.out 2>demo.err";
  const int result = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(result));
  ASSERT_EQ(WEXITSTATUS(result), 0) << viewer_test::readFile(directory / "demo.err");

  const fs::path data = directory / "Data";
  const char* const names[3] = {"Noisy.dat", "Filter.dat", "OtherFilter.dat"};
  const auto deadline = std::chrono::steady_clock::now() + kPictureWait;
  // The demo's exit does not mean the detached viewers are done, so the directory is polled every
  // 100 ms until the pictures are complete or the deadline passes.
  while (!picturesComplete(data, names) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The loop also ends on timeout; stopping here avoids reading pictures that are missing.
  ASSERT_TRUE(picturesComplete(data, names));

  // Titles are matched to names by index, and both filter files carry the same one.
  const char* const titles[3] = {"Generated data", "Filtered data", "Filtered data"};
  for (int i = 0; i < 3; ++i) {
    const std::string svg = viewer_test::readFile(data / (std::string(names[i]) + ".svg"));
    EXPECT_EQ(viewer_test::xmlWellFormednessError(svg), "") << names[i];
    EXPECT_LT(svg.size(), 200u * 1024u) << names[i];
    EXPECT_NE(svg.find(std::string("<title>") + titles[i] + "</title>"), std::string::npos)
        << names[i];
    EXPECT_NE(svg.find(">Time</text>"), std::string::npos) << names[i];
    EXPECT_NE(svg.find(">Amplitude</text>"), std::string::npos) << names[i];
    EXPECT_NE(svg.find("<path class=\"data\""), std::string::npos) << names[i];
    EXPECT_EQ(svg.find("class=\"note\""), std::string::npos) << names[i];
  }
}

}  // namespace
