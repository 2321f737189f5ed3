// The front panel's converter figures end to end: the method and the cycles in every output
// form, the harmonic table beside THD, and the warnings where a figure is doubtful.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "GeneratedCaptures.h"
#include "TestFiles.h"
#include "ToolRun.h"

namespace {

using cli_test::captureCsv;
using cli_test::runTool;
using cli_test::sampled;
using cli_test::ToolRun;
using nlohmann::json;
using test_files::TemporaryDirectory;
using test_files::writeFile;

constexpr double kPi = 3.141592653589793;
constexpr double kInterval = 1e-6;

// 2000 samples of a 1 V sine over `cycles` cycles with a third harmonic at -40 dBc.
std::vector<double> distorted(double cycles) {
  const double f = cycles / (2000 * kInterval);
  return sampled(2000, kInterval, 0.0, [f](double t) {
    return std::cos(2.0 * kPi * f * t + 0.3) + 0.01 * std::cos(6.0 * kPi * f * t + 1.0);
  });
}

json channelFigures(const std::string& path, std::vector<std::string> options = {}) {
  options.insert(options.begin(), "--json");
  options.push_back(path);
  const ToolRun run = runTool(options);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return json::parse(run.out)["files"][0]["channels"][0]["measurements"];
}

TEST(ConverterFigures, AFewCyclesAreMeasuredByTheFitAndSaySo) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "short.csv").string();
  writeFile(path, captureCsv({{"CH1", "V", distorted(3.3)}}, kInterval, 0.0));

  const json m = channelFigures(path);
  const json& f = m["fundamental_frequency"];
  EXPECT_NEAR(f["value"].get<double>(), 3.3 / (2000 * kInterval), 1e-3);
  EXPECT_EQ(f["method"], "sine fit");
  EXPECT_EQ(f["window"], "blackman_harris7");
  EXPECT_NEAR(f["cycles"].get<double>(), 3.3, 1e-6);
  EXPECT_NEAR(m["thd"]["value"].get<double>(), -40.0, 0.05);
  EXPECT_NEAR(m["h3"]["value"].get<double>(), -40.0, 0.05);
  EXPECT_EQ(m["h3"]["unit"], "dBc");
  // The even harmonics are absent: below the noise floor, said as a reason and a warning.
  EXPECT_TRUE(m["h2"]["value"].is_null());
  EXPECT_EQ(m["h2"]["reason"], "below the noise floor");
  ASSERT_EQ(m["thd"]["warnings"].size(), 1u);
  EXPECT_NE(m["thd"]["warnings"][0].get<std::string>().find("noise-limited: harmonics 2, 4"),
            std::string::npos)
      << m["thd"].dump();
  EXPECT_TRUE(m["rise_time"]["warnings"].empty());

  const ToolRun table = runTool({path});
  ASSERT_EQ(table.exitStatus, 0) << table.err;
  EXPECT_NE(table.out.find("converter figures by sine fit over 3.3 cycles"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("(warning: noise-limited: harmonics 2, 4"), std::string::npos)
      << table.out;

  const ToolRun csv = runTool({"--csv", "--only", "thd", path});
  ASSERT_EQ(csv.exitStatus, 0) << csv.err;
  EXPECT_NE(csv.out.find(",thd,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",\"noise-limited: harmonics 2, 4, 5, 6 are below the noise floor; THD is "
                         "uncertain\",sine fit\n"),
            std::string::npos)
      << csv.out;
}

TEST(ConverterFigures, ALongRecordIsMeasuredByTheSpectrum) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "long.csv").string();
  writeFile(path, captureCsv({{"CH1", "V", distorted(123.4)}}, kInterval, 0.0));
  const json m = channelFigures(path, {"--window", "blackman_harris"});
  EXPECT_EQ(m["thd"]["method"], "spectrum");
  EXPECT_EQ(m["thd"]["window"], "blackman_harris");
  EXPECT_NEAR(m["thd"]["value"].get<double>(), -40.0, 0.05);
  EXPECT_NEAR(m["fundamental_frequency"]["cycles"].get<double>(), 123.4, 1e-6);
}

TEST(ConverterFigures, CyclesThatDisagreeAreWarnedAndDoNotLeadTheSpectrum) {
  // 50 cycles of a 1 V sine under noise of 0.3 V rms: the crossings see many spurious edges.
  std::mt19937_64 engine(24);
  std::normal_distribution<double> noise(0.0, 0.3);
  const double f = 50.0 / (10000 * kInterval);
  std::vector<double> x =
      sampled(10000, kInterval, 0.0, [f](double t) { return std::cos(2.0 * kPi * f * t); });
  for (double& v : x) {
    v += noise(engine);
  }
  const TemporaryDirectory directory;
  const std::string path = (directory / "noisy.csv").string();
  writeFile(path, captureCsv({{"CH1", "V", x}}, kInterval, 0.0));
  const ToolRun run = runTool({"--json", path});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json channel = json::parse(run.out)["files"][0]["channels"][0];
  const json& m = channel["measurements"];
  // The pulse analysis says its periods disagree (on the channel); the crossings do not lead.
  bool disagree = false;
  for (const json& warning : channel["warnings"]) {
    disagree = disagree || warning.get<std::string>().find("periods disagree") != std::string::npos;
  }
  EXPECT_TRUE(disagree) << channel["warnings"].dump();
  EXPECT_NEAR(m["fundamental_frequency"]["value"].get<double>(), f, 1e-3 * f);
  EXPECT_NEAR(m["snr"]["value"].get<double>(), 10.0 * std::log10(0.5 / 0.09), 0.5);
}

TEST(ConverterFigures, PeriodsSpreadAboveOnePercentAreWarnedOnFrequencyAndPeriod) {
  // A square wave whose periods alternate 0.97 and 1.03 ms: a 3 % spread, below what the pulse
  // analysis calls disagreeing, above what lets the crossings lead the fundamental.
  std::vector<double> x;
  double level = 1.0;
  for (int cycle = 0; cycle < 20; ++cycle) {
    const int half = cycle % 2 == 0 ? 485 : 515;
    for (int side = 0; side < 2; ++side) {
      x.insert(x.end(), static_cast<std::size_t>(half), level);
      level = -level;
    }
  }
  const TemporaryDirectory directory;
  const std::string path = (directory / "uneven.csv").string();
  writeFile(path, captureCsv({{"CH1", "V", x}}, kInterval, 0.0));
  const json m = channelFigures(path);
  ASSERT_EQ(m["frequency"]["warnings"].size(), 1u) << m["frequency"].dump();
  EXPECT_EQ(m["frequency"]["warnings"][0], "cycles disagree: periods spread 3 % of their mean");
  EXPECT_EQ(m["period"]["warnings"], m["frequency"]["warnings"]);
}

}  // namespace
