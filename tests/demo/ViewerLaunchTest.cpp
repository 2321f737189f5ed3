// The viewer launch: found on the search path, started with the exact argument vector and no
// shell, detached, never waited for, and silent when there is no viewer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DemoTestSupport.h"
#include "demo/ViewerLaunch.h"

namespace {

class DemoViewerLaunch : public testing::Test {
protected:
  std::string log() const { return dir_.path() + "/launches.log"; }

  demo_test::TemporaryDirectory dir_;
};

TEST_F(DemoViewerLaunch, StartsTheViewerDetachedWithTheArgumentVectorAsGiven) {
  demo_test::writeStubViewer(dir_.path(), log());
  const demo_test::ScopedSearchPath path(dir_.path(), false);
  // A shell would split the path at its spaces and run what follows the semicolon.
  const char* const argv[] = {"Grafor.exe", "-xy", "Data/a b;touch injected", nullptr};
  launchViewer(argv);

  const std::vector<demo_test::Launch> launches = demo_test::waitForLaunches(log(), 1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, "Grafor.exe");
  EXPECT_EQ(launches[0].args, (std::vector<std::string>{"-xy", "Data/a b;touch injected"}));
  EXPECT_TRUE(launches[0].sessionLeader);
  EXPECT_EQ(launches[0].input, "/dev/null");
  EXPECT_EQ(launches[0].output, "/dev/null");
  EXPECT_EQ(launches[0].error, "/dev/null");
  EXPECT_FALSE(demo_test::fileExists("injected"));
}

TEST_F(DemoViewerLaunch, ReturnsWhileTheViewerIsStillRunning) {
  // The stub runs until the release file appears, which only this test creates, after the
  // launch has returned.
  const std::string release = dir_.path() + "/release";
  demo_test::writeStubViewer(dir_.path(), log(), release);
  const demo_test::ScopedSearchPath path(dir_.path(), false);
  const char* const argv[] = {"Grafor.exe", "-xy", "Data/Noisy.dat", nullptr};
  launchViewer(argv);

  ASSERT_EQ(demo_test::waitForLaunches(log(), 1).size(), 1u);
  EXPECT_FALSE(demo_test::fileExists(log() + ".finished"));
  demo_test::writeFile(release, "");
  EXPECT_TRUE(demo_test::waitForFile(log() + ".finished"));
}

TEST_F(DemoViewerLaunch, MissingViewerIsIgnoredSilently) {
  const demo_test::ScopedSearchPath path(dir_.path(), true);
  const char* const argv[] = {"Grafor.exe", "-xy", "Data/Noisy.dat", nullptr};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  launchViewer(argv);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
