// scopedsp-measure --jitter and --eye end to end: the rows in JSON and CSV, the same figures as
// the library on the same samples, the pictures, the mask file and the refusals of bad options.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "GeneratedCaptures.h"
#include "TestFiles.h"
#include "ToolRun.h"
#include "measure/Eye.h"
#include "measure/Jitter.h"

namespace {

using cli_test::captureCsv;
using cli_test::runTool;
using cli_test::ToolRun;
using nlohmann::json;
using test_files::TemporaryDirectory;
using test_files::writeFile;

// 1 ns per bit and 20 samples per bit give a 50 ps sample interval and a bit rate of 1e9. The eye
// test passes that rate as text and sets it again in its EyeOptions, so a change of kUi must be
// carried to both.
constexpr double kUi = 1e-9;
constexpr std::size_t kPerUi = 20;

// PRBS7 NRZ, 0 / 1, through a first-order low-pass of 0.2 UI, at 20 samples per UI.
std::vector<double> prbsSamples(std::size_t bits) {
  std::vector<double> x;
  // The register must not start at zero: the feedback is the XOR of its two top bits, so an
  // all-zero state would give 0 bits for ever. From 0x7f the first bit is 1 ^ 1 = 0 and the state
  // becomes 0x7e.
  unsigned state = 0x7f;
  double y = 1.0;
  // The time constant is 4 samples, so decay is exp(-0.25), about 0.78. Over the 20 samples of one
  // bit the distance to the new level shrinks to exp(-5), under 1 %, which leaves only a small
  // trace of one bit in the next.
  const double decay = std::exp(-1.0 / (kPerUi * 0.2));
  for (std::size_t i = 0; i < bits; ++i) {
    const unsigned bit = ((state >> 6) ^ (state >> 5)) & 1U;
    state = ((state << 1) | bit) & 0x7fU;
    for (std::size_t s = 0; s < kPerUi; ++s) {
      // The value is stored before it moves, so the first sample of a bit still holds the level
      // the previous bit ended on, and a full swing crosses the middle about 2.8 samples later.
      x.push_back(y);
      y = bit + (y - bit) * decay;
    }
  }
  return x;
}

// Looks only at the first channel of the first file. at() throws on a missing key, so an absent
// row fails the test with an exception. The result refers into document, which must outlive it.
const json& row(const json& document, const std::string& name) {
  return document.at("files").at(0).at("channels").at(0).at("measurements").at(name);
}

TEST(TimingTool, JitterRowsOfAClock) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "clock.csv").string();
  // 52 % duty cycle, 1 us period, 50 ns edges, 200 periods.
  const auto clock = cli_test::trapezoid(0.0, 1.0, 1e-6, 0.52e-6, 50e-9, 0.1e-6);
  // 200000 samples of 1 ns are 200 us, which holds the 200 periods the counts below rely on.
  writeFile(path,
            captureCsv({{"CLK", "V", cli_test::sampled(200000, 1e-9, 0.0, clock)}}, 1e-9, 0.0));
  const ToolRun run = runTool({"--json", "--jitter", "--n-periods", "3,7", path});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json document = json::parse(run.out);
  // High for 0.52 us and low for 0.48 us of each period: the difference is the 0.04 us expected
  // here.
  EXPECT_NEAR(row(document, "duty_cycle_distortion").at("value").get<double>(), 0.04e-6, 1e-10);
  EXPECT_LT(row(document, "tie_rms").at("value").get<double>(), 1e-12);
  // One count per period, although each period has a rising and a falling edge.
  EXPECT_EQ(row(document, "tie_rms").at("count").get<int>(), 200);
  EXPECT_EQ(row(document, "tie_rms").at("unit"), "s");
  EXPECT_TRUE(row(document, "n_period_error_3").at("value").is_number());
  EXPECT_TRUE(row(document, "n_period_error_7").at("value").is_number());
  // Only the values of N given to --n-periods get a row. contains() is used because row() would
  // throw on the missing name.
  EXPECT_FALSE(document["files"][0]["channels"][0]["measurements"].contains("n_period_error_2"));
  // Too few edges for the tail fit is no error of the run: the exit status stays 0 and the row
  // carries a null value and a reason.
  EXPECT_TRUE(row(document, "rj_rms").at("value").is_null());
  EXPECT_EQ(row(document, "rj_rms").at("reason"), "1000 edges needed for the tail fit, 200 found");
  // The pulse rows are all still there.
  EXPECT_TRUE(row(document, "frequency").at("value").is_number());

  const ToolRun csv = runTool({"--csv", "--jitter", "--only", "tie_pp,tj", path});
  ASSERT_EQ(csv.exitStatus, 0) << csv.err;
  EXPECT_NE(csv.out.find(",CLK,tie_pp,"), std::string::npos);
  // The value field is empty while the unit is kept, and the reason is quoted because it contains
  // a comma.
  EXPECT_NE(csv.out.find(",CLK,tj,,s,0,,,,,\"1000 edges needed"), std::string::npos) << csv.out;
  EXPECT_EQ(csv.out.find("frequency"), std::string::npos);
}

TEST(TimingTool, EyeRowsAreTheLibraryFiguresAndPicturesAreDrawn) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "data.csv").string();
  // 1500 bits give 30000 samples and roughly 750 level changes, enough for an eye but below the
  // 1000 edges the tail fit asks for, which the widthAtBer checks below depend on.
  const std::vector<double> samples = prbsSamples(1500);
  const double dt = kUi / kPerUi;
  writeFile(path, captureCsv({{"DATA", "V", samples}}, dt, 0.0));
  const std::string pictures = (directory / "pictures").string();
  const ToolRun run = runTool({"--json", "--bit-rate", "1e9", "--eye", "--svg", pictures, path});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json document = json::parse(run.out);

  // The library on the samples and the time base the tool read.
  const json& channel = document.at("files").at(0).at("channels").at(0);
  // The library gets the samples from memory, not from the CSV, so the count is checked before any
  // figure is compared.
  ASSERT_EQ(channel.at("samples").get<std::size_t>(), samples.size());
  scopedsp::EyeOptions options;
  // Only the bit rate is set. The exact comparisons below therefore also require the tool to use
  // the library's defaults for everything else.
  options.bitRate = 1e9;
  const auto eye =
      scopedsp::analyzeEye(scopedsp::Record{samples, channel.at("sample_interval").get<double>(),
                                            channel.at("start_time").get<double>()},
                           options);
  ASSERT_TRUE(eye) << eye.reason();
  // Compared with EXPECT_EQ and no tolerance: both sides must do the same arithmetic on the same
  // doubles, and the JSON text must carry each double without loss. This is why the interval and
  // start time come from the tool's own output.
  EXPECT_EQ(row(document, "eye_height").at("value").get<double>(), *eye->height);
  EXPECT_EQ(row(document, "eye_amplitude").at("value").get<double>(), *eye->amplitude);
  EXPECT_EQ(row(document, "eye_width").at("value").get<double>(), *eye->timing.width);
  EXPECT_EQ(row(document, "crossing_percent").at("value").get<double>(), *eye->crossingPercent);
  EXPECT_EQ(row(document, "mask_margin").at("value").get<double>(), *eye->maskMargin);
  EXPECT_EQ(row(document, "mask_hits").at("value").get<double>(), 0.0);
  ASSERT_FALSE(eye->timing.widthAtBer);
  EXPECT_EQ(row(document, "eye_width_at_ber").at("reason"), eye->timing.widthAtBer.reason());
  EXPECT_NE(eye->timing.widthAtBer.reason().find("edges needed for the tail fit"),
            std::string::npos);
  // Picture names are the input file name, the channel name and the kind of picture. The test does
  // not create the pictures directory itself.
  EXPECT_TRUE(std::filesystem::exists(directory / "pictures" / "data.csv.DATA.eye.svg"));
  EXPECT_TRUE(std::filesystem::exists(directory / "pictures" / "data.csv.DATA.tie.svg"));
  const std::string eyePicture =
      test_files::readFile(directory / "pictures" / "data.csv.DATA.eye.svg");
  EXPECT_NE(eyePicture.find("<polygon"), std::string::npos);

  // A mask file: a box over the whole eye is hit.
  const std::string mask = (directory / "box.json").string();
  // Three levels of brackets: a list of polygons, each a list of points, each an x and y pair.
  writeFile(mask, "[[[0.1, 0.1], [0.9, 0.1], [0.9, 0.9], [0.1, 0.9]]]\n");
  const json boxed = json::parse(runTool({"--json", "--eye", "--bit-rate", "auto", "--mask", mask,
                                          "--only", "mask_hits,mask_margin", path})
                                     .out);
  EXPECT_GT(row(boxed, "mask_hits").at("value").get<double>(), 0.0);
  EXPECT_LT(row(boxed, "mask_margin").at("value").get<double>(), 0.0);
}

TEST(TimingTool, BadTimingOptionsExitWithStatusTwoAndSayWhy) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "c.csv").string();
  // The capture itself is readable, so each refusal below comes from the option under test. Its 50
  // ps interval means 20e9 samples per second, which the last check relies on.
  writeFile(path, captureCsv({{"CH1", "V", prbsSamples(50)}}, 5e-11, 0.0));
  const std::string notJson = (directory / "broken.json").string();
  writeFile(notJson, "[[[0.2, 0.2],\n [0.8, 0.2],\n [0.5 0.8]]]\n");
  const std::string notPolygons = (directory / "flat.json").string();
  // Well-formed JSON with one level of brackets too few: a single polygon where a list of them is
  // needed.
  writeFile(notPolygons, "[[0.2, 0.2], [0.8, 0.2], [0.5, 0.8]]\n");
  const std::string concave = (directory / "concave.json").string();
  // The corner at (0.5, 0.3) turns the opposite way to the one before it and dents the outline.
  writeFile(concave, "[[[0.2,0.2],[0.8,0.2],[0.5,0.3],[0.8,0.8],[0.2,0.8]]]");
  struct Case {
    std::vector<std::string> arguments;
    std::string fragment;
  };
  const std::vector<Case> cases = {
      {{"--clock", "pll:3:1e5", path}, "--clock"},
      {{"--clock", "loop", path}, "--clock"},
      {{"--bit-rate", "-1", path}, "--bit-rate"},
      {{"--ber", "2", path}, "--ber"},
      {{"--n-periods", "0,2", path}, "--n-periods"},
      {{"--mask", (directory / "missing.json").string(), path}, "cannot read"},
      {{"--mask", notJson, path}, "broken.json:3: not JSON"},
      {{"--mask", notPolygons, path}, "expected a list of polygons"},
      {{"--mask", concave, path}, "polygon 0 is not convex"},
      {{"--only", "n_period_error_x", path}, "n_period_error_x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    const ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
  }
  // A setting that does not fit the record: rows without values, with the reason.
  const json fast = json::parse(
      runTool({"--json", "--eye", "--bit-rate", "20e9", "--only", "eye_height", path}).out);
  EXPECT_TRUE(row(fast, "eye_height").at("value").is_null());
  EXPECT_NE(
      row(fast, "eye_height").at("reason").get<std::string>().find("above half the sample rate"),
      std::string::npos);
}

}  // namespace
