// scopedsp-measure driven end to end: generated captures with known answers, the JSON contract,
// errors with their exit status and message, and parallel runs against --jobs 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "GeneratedCaptures.h"
#include "TestFiles.h"
#include "ToolRun.h"
#include "ViewerTestSupport.h"
#include "measure/MeasurementRegistry.h"

namespace {

using cli_test::captureCsv;
using cli_test::GeneratedChannel;
using cli_test::runTool;
using cli_test::sampled;
using cli_test::ToolRun;
using cli_test::trapezoid;
using nlohmann::json;
using test_files::TemporaryDirectory;
using test_files::writeFile;

constexpr double kPi = 3.14159265358979323846;

// The measurement names of the JSON contract; delay and phase only from the second channel on.
const std::vector<std::string> kNames = {"maximum",
                                         "minimum",
                                         "peak_to_peak",
                                         "mean",
                                         "rms",
                                         "ac_rms",
                                         "high",
                                         "low",
                                         "amplitude",
                                         "period",
                                         "frequency",
                                         "rise_time",
                                         "fall_time",
                                         "rise_slew_rate",
                                         "fall_slew_rate",
                                         "positive_width",
                                         "negative_width",
                                         "positive_duty",
                                         "negative_duty",
                                         "overshoot",
                                         "undershoot",
                                         "preshoot",
                                         "settling_time",
                                         "cycle_mean",
                                         "cycle_rms",
                                         "fundamental_frequency",
                                         "fundamental_amplitude",
                                         "thd",
                                         "thd_percent",
                                         "snr",
                                         "sinad",
                                         "sfdr",
                                         "enob"};

// 1 kHz, 30 % duty, edges of 10 µs, between -1 V and 1 V, sampled at 1 MHz for ten periods.
std::vector<double> squareSamples(double delay = 0.1e-3) {
  // Ten whole periods are what make the plain averages predictable: 30 % of the time at 1 V and 70
  // % at -1 V gives a mean of 0.3 - 0.7 = -0.4 V. With the default delay the pulse begins 100
  // samples into the record. MeasuringOptionsTakeEffect repeats that 0.1 ms in its own arithmetic,
  // so the two must change together.
  return sampled(10000, 1e-6, 0.0, trapezoid(-1.0, 1.0, 1e-3, 0.3e-3, 10e-6, delay));
}

// 1 kHz, 1 V peak, with a third harmonic of 0.01 V peak, sampled at 1 MHz for ten periods.
std::vector<double> distortedSine() {
  // The known answers follow from the ratio of the two amplitudes: 0.01 / 1 is 1 % distortion, or
  // 20 log10(0.01) = -40 dB. The record holds exactly ten cycles of the fundamental and thirty of
  // the harmonic, so the mean is zero.
  return sampled(10000, 1e-6, 0.0, [](double t) {
    return std::sin(2.0 * kPi * 1000.0 * t) + 0.01 * std::sin(2.0 * kPi * 3000.0 * t);
  });
}

// The format flag goes first and the caller's words follow in their order, so options and files
// can be mixed freely. The exit status is left for the caller to check, because some tests expect
// a failure.
ToolRun measureJson(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"--json"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return runTool(words);
}

// Looks only at the first file of the document. Each at() throws when a key or index is absent,
// which fails the test instead of yielding a silent null. The result is a reference into the
// document, so the document must be a named object that outlives it, not a temporary.
const json& measurement(const json& document, std::size_t channel, const std::string& name) {
  return document.at("files").at(0).at("channels").at(channel).at("measurements").at(name);
}

// One figure that must come out as a number. The channel is the zero-based position in the tool's
// output, so 1 means the second channel, the first one that has delay and phase.
struct Expected {
  std::size_t channel;
  const char* name;
  double value;
  double tolerance;  // absolute
};

// One capture with its answers. The channels are written to a CSV file and measured in a single
// run, and both lists below are then checked against that run.
struct KnownCase {
  const char* label;
  std::vector<GeneratedChannel> channels;
  std::vector<Expected> expected;
  // These names are looked up on channel 0 only.
  std::vector<const char*> notApplicable;  // measurements that must be null with a reason
};

// The contract's names are the registry's one-channel rows in its order (the harmonic table,
// the pair rows and the jitter and eye rows aside).
TEST(MeasureTool, TheContractsNamesAreTheRegistrysRows) {
  // Rows are collected in registry order and compared as vectors, so a new, renamed or moved
  // one-channel row fails here until kNames is changed to match.
  std::vector<std::string> rows;
  for (const scopedsp::MeasurementEntry& entry : scopedsp::measurements()) {
    const bool oneChannel = entry.family == scopedsp::Family::record ||
                            entry.family == scopedsp::Family::pulse ||
                            entry.family == scopedsp::Family::converter;
    // Pattern rows are skipped because they do not stand for one fixed name; the harmonic names
    // are checked in expectSchema instead.
    if (oneChannel && !entry.isPattern()) {
      rows.emplace_back(entry.name);
    }
  }
  EXPECT_EQ(rows, kNames);
}

// Writes each synthetic capture to disk, runs the tool on it and compares the parsed figures with
// values worked out by hand from the waveform's parameters.
TEST(MeasureTool, GeneratedCapturesGiveTheirKnownAnswers) {
  // Where the less obvious numbers come from: 10 % to 90 % of a 2 V swing is 1.6 V, crossed in 8
  // µs, so the slew rate is 200000 V/s, and the falling one is expected as a positive magnitude
  // too. The sine's rms adds the powers of both tones, (1 + 0.01²) / 2, before the root. The
  // delayed copy starts 0.1 ms later in a 1 ms period, so its phase is 0.1 * 360 = 36 degrees,
  // positive for a later second channel.
  const std::vector<KnownCase> cases = {
      {"square",
       {{"CH1", "V", squareSamples()}},
       {{0, "frequency", 1000.0, 1.0},
        {0, "period", 1e-3, 1e-6},
        {0, "maximum", 1.0, 1e-12},
        {0, "minimum", -1.0, 1e-12},
        {0, "peak_to_peak", 2.0, 1e-12},
        // The histogram's state levels are bin centres: within one bin (a hundredth of the
        // range) of the true levels.
        {0, "high", 1.0, 0.02},
        {0, "low", -1.0, 0.02},
        {0, "amplitude", 2.0, 0.04},
        {0, "mean", -0.4, 0.005},
        {0, "positive_width", 300e-6, 2e-6},
        {0, "negative_width", 700e-6, 2e-6},
        {0, "positive_duty", 30.0, 0.3},
        {0, "negative_duty", 70.0, 0.3},
        // 10 % to 90 % of a linear 10 µs edge.
        {0, "rise_time", 8e-6, 0.5e-6},
        {0, "fall_time", 8e-6, 0.5e-6},
        {0, "rise_slew_rate", 1.6 / 8e-6, 0.1 * 1.6 / 8e-6},
        {0, "fall_slew_rate", 1.6 / 8e-6, 0.1 * 1.6 / 8e-6}},
       {}},
      {"distorted sine",
       {{"CH1", "V", distortedSine()}},
       {{0, "fundamental_frequency", 1000.0, 1.0},
        {0, "frequency", 1000.0, 1.0},
        {0, "thd", -40.0, 0.2},
        {0, "thd_percent", 1.0, 0.03},
        {0, "rms", std::sqrt((1.0 + 1e-4) / 2.0), 1e-4},
        {0, "mean", 0.0, 1e-6}},
       {}},
      {"DC",
       {{"CH1", "V", std::vector<double>(1000, 2.5)}},
       {{0, "mean", 2.5, 1e-12}, {0, "maximum", 2.5, 0.0}, {0, "rms", 2.5, 1e-12}},
       {"period", "frequency", "rise_time", "positive_duty"}},
      {"delayed copy",
       {{"CH1", "V", squareSamples()}, {"CH2", "V", squareSamples(0.2e-3)}},
       {{1, "delay", 100e-6, 2e-6}, {1, "phase", 36.0, 1.0}, {1, "frequency", 1000.0, 1.0}},
       {}},
  };
  const TemporaryDirectory directory;
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one file name, and each writes its own capture before the tool is run, so
    // writing must stay ahead of measuring within the loop.
    const std::string path = (directory / "capture.csv").string();
    writeFile(path, captureCsv(c.channels, 1e-6, 0.0));
    const ToolRun run = measureJson({path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json document = json::parse(run.out);
    for (const Expected& e : c.expected) {
      const json& m = measurement(document, e.channel, e.name);
      // A null value must stop the test here, because get<double>() on the next line throws on
      // anything that is not a number. The dump then shows the reason the tool gave.
      ASSERT_TRUE(m.at("value").is_number()) << e.name << ": " << m.dump();
      EXPECT_NEAR(m.at("value").get<double>(), e.value, e.tolerance) << e.name;
    }
    for (const char* name : c.notApplicable) {
      // A constant signal has no edges or cycles, so the tool must answer with null and a
      // non-empty reason rather than zero or a failed run.
      const json& m = measurement(document, 0, name);
      EXPECT_TRUE(m.at("value").is_null()) << name << ": " << m.dump();
      EXPECT_FALSE(m.at("reason").get<std::string>().empty()) << name;
    }
  }
}

// A list of strings.
void expectWarnings(const json& warnings) {
  // A fatal assertion leaves only this helper, not the test that called it, so a caller goes on
  // with its own checks. Such assertions also require the function to return void.
  ASSERT_TRUE(warnings.is_array()) << warnings.dump();
  for (const json& warning : warnings) {
    EXPECT_TRUE(warning.is_string() && !warning.get<std::string>().empty()) << warning.dump();
  }
}

// Every file, channel and measurement has the contract's names and types.
void expectSchema(const json& document, std::size_t files) {
  // The check is strict in both directions: the size comparisons reject extra keys, while the at()
  // calls throw on absent ones. A key added to the JSON output therefore needs a matching change
  // here.
  ASSERT_TRUE(document.is_object());
  EXPECT_EQ(document.size(), 2u);
  EXPECT_EQ(document.at("schema_version"), 2);
  const json& list = document.at("files");
  ASSERT_EQ(list.size(), files);
  for (const json& file : list) {
    const std::set<std::string> fileKeys = {"path", "layout", "error", "warnings", "channels"};
    // Only the number of keys is compared. Together with the at() calls on all five names below,
    // that proves the set is exact.
    EXPECT_EQ(file.size(), fileKeys.size()) << file.dump().substr(0, 200);
    expectWarnings(file.at("warnings"));
    EXPECT_TRUE(file.at("path").is_string());
    EXPECT_TRUE(file.at("layout").is_string());
    EXPECT_TRUE(file.at("error").is_null() || file.at("error").is_string());
    ASSERT_TRUE(file.at("channels").is_array());
    // A file that failed must not carry partial results: an error text and channels exclude each
    // other.
    if (file.at("error").is_string()) {
      EXPECT_TRUE(file.at("channels").empty());
    }
    for (std::size_t c = 0; c < file.at("channels").size(); ++c) {
      const json& channel = file.at("channels").at(c);
      // The seven are name, unit, samples, sample_interval, start_time, warnings and measurements,
      // each of which is read below.
      EXPECT_EQ(channel.size(), 7u);
      expectWarnings(channel.at("warnings"));
      EXPECT_TRUE(channel.at("name").is_string());
      EXPECT_TRUE(channel.at("unit").is_string());
      EXPECT_TRUE(channel.at("samples").is_number_integer());
      EXPECT_TRUE(channel.at("sample_interval").is_number());
      EXPECT_TRUE(channel.at("start_time").is_number());
      std::set<std::string> expectedNames(kNames.begin(), kNames.end());
      // The harmonic table beside THD, harmonics 2 ... 6 by default.
      expectedNames.insert({"h2", "h3", "h4", "h5", "h6"});
      // Delay and phase compare a channel with another one, so the first channel must not have
      // them at all, not even as null.
      if (c > 0) {
        expectedNames.insert({"delay", "phase"});
      }
      std::set<std::string> names;
      for (const auto& [name, m] : channel.at("measurements").items()) {
        names.insert(name);
        SCOPED_TRACE(name + ": " + m.dump());
        EXPECT_TRUE(m.at("unit").is_string());
        EXPECT_TRUE(m.at("count").is_number_integer());
        EXPECT_GE(m.at("count").get<std::int64_t>(), 0);
        // The type check allows null for all five, since whether a figure is present depends on
        // the count, which is tested further down.
        for (const char* key : {"value", "mean", "min", "max", "stddev"}) {
          EXPECT_TRUE(m.at(key).is_number() || m.at(key).is_null()) << key;
        }
        expectWarnings(m.at("warnings"));
        // A converter figure carries its method and window, the fundamental's frequency its
        // cycles when it has a value.
        const bool converter = m.contains("window");
        if (converter && m.contains("method")) {
          EXPECT_TRUE(m.at("method") == "spectrum" || m.at("method") == "sine fit") << m.dump();
        }
        // Counts the optional keys so that the exact sizes below can hold for all kinds of
        // measurement. A row with a window and a method but no cycles has two extras: ten keys
        // with a value, or eleven when the value is null.
        const std::size_t extra =
            (converter ? 1 : 0) + (m.contains("method") ? 1 : 0) + (m.contains("cycles") ? 1 : 0);
        EXPECT_EQ(m.contains("cycles"),
                  name == "fundamental_frequency" && !m.at("value").is_null());
        if (m.at("value").is_null()) {
          // Nine is the eight keys of a measured row (value, unit, count, mean, min, max, stddev,
          // warnings) plus the reason.
          EXPECT_EQ(m.size(), 9u + extra);
          EXPECT_FALSE(m.at("reason").get<std::string>().empty());
          // Null and a count of zero go together, and a value needs a count of at least one, so a
          // reader of the JSON can rely on either.
          EXPECT_EQ(m.at("count"), 0);
        } else {
          EXPECT_EQ(m.size(), 8u + extra);
          EXPECT_FALSE(m.contains("reason"));
          EXPECT_GE(m.at("count").get<std::int64_t>(), 1);
          // The spread is read as numbers only from two occurrences on. With a single one these
          // keys may be null as far as this check goes, and get<double>() would throw.
          if (m.at("count").get<std::int64_t>() > 1) {
            EXPECT_LE(m.at("min").get<double>(), m.at("max").get<double>());
            EXPECT_GE(m.at("stddev").get<double>(), 0.0);
          }
        }
      }
      // Comparing the sets catches a missing name as well as an unexpected one.
      EXPECT_EQ(names, expectedNames);
    }
  }
}

// Each measuring option changes its figures as it should, against a known answer.
TEST(MeasureTool, MeasuringOptionsTakeEffect) {
  const TemporaryDirectory directory;
  const std::string square = (directory / "square.csv").string();
  // Overshoot: the first 20 µs after each rising edge's end sit 5 % above the high level.
  std::vector<double> ringing = squareSamples();
  // The time within the period is counted from the start of the rising edge. The added 1e-3 keeps
  // the argument of fmod positive before the first edge, where the result would otherwise be
  // negative. Sample 115 gives 1.015 ms, hence 15 µs into the period, and is raised to 1.1 V;
  // sample 0 gives 900 µs and stays as it is.
  for (std::size_t i = 0; i < ringing.size(); ++i) {
    const double phase = std::fmod(static_cast<double>(i) * 1e-6 - 0.1e-3 + 1e-3, 1e-3);
    if (phase >= 10e-6 && phase < 30e-6) {
      // 5 % of the 2 V swing is 0.1 V. The raised part lasts 20 µs of a 300 µs pulse, so most of
      // the top still lies at 1 V, and the two ways of finding the high level give different
      // answers.
      ringing[i] = 1.1;
    }
  }
  writeFile(square, captureCsv({{"CH1", "V", ringing}}, 1e-6, 0.0));
  const std::string sine = (directory / "sine.csv").string();
  writeFile(sine, captureCsv({{"CH1", "V", distortedSine()}}, 1e-6, 0.0));
  // One run with its options, the capture it reads and the single figure on channel 0 that the
  // option should move.
  struct Case {
    std::vector<std::string> arguments;
    std::string file;
    const char* name;
    double expected;
    double tolerance;
  };
  const std::vector<Case> cases = {
      // 20 % to 80 % of a linear 10 µs edge from -1 V to 1 V is 6 µs.
      {{"--levels", "20,50,80"}, square, "rise_time", 6e-6, 0.5e-6},
      // The histogram finds the flat top; the extremes take the overshoot as the high state.
      {{}, square, "high", 1.0, 0.02},
      {{"--state-levels", "minmax"}, square, "high", 1.1, 1e-12},
      // Counting the second harmonic only leaves the third out: no distortion worth the name.
      {{"--harmonics", "2"}, sine, "thd_percent", 0.0, 0.01},
      {{"--harmonics", "3"}, sine, "thd_percent", 1.0, 0.03},
      {{"--window", "hann"}, sine, "fundamental_frequency", 1000.0, 1.0},
  };
  for (const Case& c : cases) {
    // The list is copied because the cases are const and the file name has to be added after the
    // options.
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(c.file);
    const ToolRun run = measureJson(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json document = json::parse(run.out);
    const json& m = measurement(document, 0, c.name);
    ASSERT_TRUE(m.at("value").is_number()) << c.name << ": " << m.dump();
    EXPECT_NEAR(m.at("value").get<double>(), c.expected, c.tolerance) << c.name;
  }

  // Full-scale ENOB counts the headroom: a 1 V peak tone in a 4 V range has one bit more
  // (20 log10(2) / 6.02) than its plain ENOB.
  const json plain = json::parse(measureJson({"--only", "enob", sine}).out);
  // The tone spans 2 V peak to peak, so a 4 V range is twice its size, which is 6.02 dB or one
  // bit. Taking the difference of two runs on the same capture cancels the noise floor, whose own
  // level is not predicted here.
  const json full = json::parse(measureJson({"--only", "enob", "--full-scale", "4", sine}).out);
  EXPECT_NEAR(measurement(full, 0, "enob").at("value").get<double>() -
                  measurement(plain, 0, "enob").at("value").get<double>(),
              20.0 * std::log10(2.0) / 6.02, 0.01);
}

// One run over three files covers the shapes a document can take: full results on two channels, a
// constant signal with many null values, and a file that cannot be opened.
TEST(MeasureTool, JsonFollowsTheContract) {
  const TemporaryDirectory directory;
  const std::string good = (directory / "pair.csv").string();
  writeFile(good, captureCsv({{"CH1", "V", squareSamples()}, {"CH2", "A", distortedSine()}}, 1e-6,
                             -5e-3));
  const std::string flat = (directory / "flat.csv").string();
  writeFile(flat, captureCsv({{"CH1", "V", std::vector<double>(64, 0.0)}}, 1e-3, 0.0));
  const std::string missing = (directory / "missing.csv").string();
  const ToolRun run = measureJson({good, flat, missing});
  // One failed file sets the exit status for the whole run, although the other two are measured
  // and the document is complete.
  EXPECT_EQ(run.exitStatus, 2);
  const json document = json::parse(run.out);
  expectSchema(document, 3);
  const json& first = document.at("files").at(0);
  EXPECT_EQ(first.at("path"), good);
  EXPECT_TRUE(first.at("error").is_null());
  const json& channel = first.at("channels").at(1);
  EXPECT_EQ(channel.at("name"), "CH2");
  EXPECT_EQ(channel.at("unit"), "A");
  EXPECT_EQ(channel.at("samples"), 10000);
  // The interval is the median step of the time column's text.
  EXPECT_NEAR(channel.at("sample_interval").get<double>(), 1e-6, 1e-18);
  // Exact equality is intended: the start time must survive the trip through the CSV text and the
  // JSON text unchanged.
  EXPECT_EQ(channel.at("start_time").get<double>(), -5e-3);
  struct Unit {
    const char* name;
    const char* unit;
  };
  // The second channel is used because it is in amperes, which shows that units derive from the
  // channel (A, A/s) and are not fixed to volts, and because only it has delay and phase.
  for (const Unit& u :
       {Unit{"maximum", "A"}, Unit{"period", "s"}, Unit{"frequency", "Hz"},
        Unit{"rise_slew_rate", "A/s"}, Unit{"positive_duty", "%"}, Unit{"thd", "dB"},
        Unit{"thd_percent", "%"}, Unit{"enob", "bits"}, Unit{"phase", "deg"}, Unit{"delay", "s"}}) {
    EXPECT_EQ(channel.at("measurements").at(u.name).at("unit"), u.unit) << u.name;
  }
  // Files keep their command-line positions, so the failed one is still the third entry.
  EXPECT_EQ(document.at("files").at(2).at("path"), missing);
  EXPECT_NE(document.at("files").at(2).at("error").get<std::string>().find("missing.csv"),
            std::string::npos);
}

TEST(MeasureTool, NumbersRoundTrip) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "third.csv").string();
  // Values whose shortest text needs all seventeen digits.
  std::vector<double> samples(100);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Neighbouring doubles near 1/3 are about 5.6e-17 apart, so the added term moves later samples
    // by a few steps only. At i = 98 it is 9.8e-16, some 18 steps, which makes that sample the
    // maximum. Losing even the last digit on the way in or out would change the result.
    samples[i] = (i % 2 == 0 ? 1.0 : -1.0) / 3.0 + static_cast<double>(i) * 1e-17;
  }
  // The interval and the start are values with no exact binary form as well, so the time column is
  // put to the same test.
  writeFile(path, captureCsv({{"CH1", "V", samples}}, 1.0 / 3.0, 0.1));
  const ToolRun run = measureJson({path, "--only", "maximum,minimum"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json document = json::parse(run.out);
  // The expected extremes come from the samples in memory and are compared without tolerance,
  // since a near match would hide a rounding loss.
  double largest = samples[0];
  double smallest = samples[0];
  for (const double v : samples) {
    largest = std::fmax(largest, v);
    smallest = std::fmin(smallest, v);
  }
  EXPECT_EQ(measurement(document, 0, "maximum").at("value").get<double>(), largest);
  EXPECT_EQ(measurement(document, 0, "minimum").at("value").get<double>(), smallest);
  EXPECT_EQ(document["files"][0]["channels"][0]["start_time"].get<double>(), 0.1);
}

TEST(MeasureTool, BadFilesAreReportedWithFileAndLineAndTheOthersStillMeasured) {
  const TemporaryDirectory directory;
  const std::string good = (directory / "good.csv").string();
  writeFile(good, captureCsv({{"CH1", "V", squareSamples()}}, 1e-6, 0.0));
  std::string rows = "Time (s),CH1 (V)\n";
  for (int i = 0; i < 20; ++i) {
    rows += std::to_string(i) + "e-6,1\n";
  }
  // A row with one column too many on line 22.
  const std::string bad = (directory / "bad.csv").string();
  writeFile(bad, rows + "20e-6,3,4\n21e-6,3\n");
  // A column that is not numbers.
  const std::string words = (directory / "words.csv").string();
  writeFile(words, "Time (s),CH1 (V)\n0,a\n1e-6,b\n");
  const std::string empty = (directory / "empty.csv").string();
  writeFile(empty, "");
  const std::string missing = (directory / "missing.csv").string();
  struct Case {
    std::string path;
    std::string fragment;  // what the message must say
  };
  const Case cases[] = {
      {bad, "bad.csv:22"}, {words, "words.csv"}, {empty, "empty.csv"}, {missing, "missing.csv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The bad file comes first on purpose, so that giving up at the first error would lose the
    // good file's results.
    const ToolRun run = runTool({c.path, good});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
    // The good file after it is still measured.
    EXPECT_NE(run.out.find("1.000 kHz"), std::string::npos) << run.out;
    // This variable hides the json alias for the rest of the loop body, which is why the next type
    // is written out as nlohmann::json.
    const ToolRun json = measureJson({c.path, good});
    EXPECT_EQ(json.exitStatus, 2);
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_NE(document["files"][0]["error"].get<std::string>().find(c.fragment), std::string::npos);
    EXPECT_TRUE(document["files"][1]["error"].is_null());
    // In CSV the bad file is one row whose reason is the error.
    const ToolRun csv = runTool({"--csv", "--only", "frequency", c.path, good});
    EXPECT_EQ(csv.exitStatus, 2);
    // Skips the header line, so that the text up to the next newline is the row of the bad file,
    // the first one given.
    const std::size_t firstRow = csv.out.find('\n') + 1;
    const std::string row = csv.out.substr(firstRow, csv.out.find('\n', firstRow) - firstRow);
    // Ten commas after the path leave the nine columns from channel to stddev empty, so the next
    // field is the reason.
    EXPECT_EQ(row.substr(0, c.path.size() + 10), c.path + ",,,,,,,,,,") << row;
    EXPECT_NE(row.find(c.fragment), std::string::npos) << row;
  }
}

// Each bad command line must be refused before any result is printed: status 2, nothing on
// standard output and a message that names the culprit.
TEST(MeasureTool, BadOptionsExitWithStatusTwoAndSayWhy) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "c.csv").string();
  writeFile(path, captureCsv({{"CH1", "V", squareSamples()}}, 1e-6, 0.0));
  struct Case {
    std::vector<std::string> arguments;
    std::string fragment;
  };
  // The three --levels cases differ in kind: two values instead of three, falling order, and end
  // points of 0 and 100, which are not accepted. The capture itself is valid, so a refusal can
  // only come from the options.
  const std::vector<Case> cases = {
      {{}, "files"},
      {{"--levels", "10,50", path}, "--levels"},
      {{"--levels", "90,50,10", path}, "--levels"},
      {{"--levels", "0,50,100", path}, "--levels"},
      {{"--gate", "2:1", path}, "--gate"},
      {{"--gate", "abc", path}, "--gate"},
      {{"--only", "frequency,nonsense", path}, "nonsense"},
      {{"--window", "nonsense", path}, "--window"},
      {{"--state-levels", "mode", path}, "--state-levels"},
      {{"--jobs", "0", path}, "--jobs"},
      {{"--harmonics", "1", path}, "--harmonics"},
      {{"--full-scale", "-1", path}, "--full-scale"},
      {{"--sample-interval", "0", path}, "--sample-interval"},
      {{"--json", "--csv", path}, "--csv"},
      {{"--bogus", path}, "--bogus"},
      // A directory cannot be made inside a regular file.
      {{"--svg", path + "/pictures", path}, "--svg"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The words are joined only to label a failure with the command line that caused it.
    for (const std::string& word : c.arguments) {
      joined += word + " ";
    }
    SCOPED_TRACE(joined);
    // The tool is run without the JSON helper because some cases choose the output format
    // themselves.
    const ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
  }
  // Asking for help is not an error: the text goes to standard output and the status is 0.
  const ToolRun help = runTool({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("--state-levels"), std::string::npos);
}

TEST(MeasureTool, ChannelSelectionGateAndIntervalOptions) {
  const TemporaryDirectory directory;
  const std::string pair = (directory / "pair.csv").string();
  writeFile(pair,
            captureCsv({{"CH1", "V", squareSamples()}, {"OUT", "V", distortedSine()}}, 1e-6, 0.0));
  // By name and by number, in the order given.
  const json chosen = json::parse(measureJson({"--channel", "OUT", "--channel", "1", pair}).out);
  // Channel numbers on the command line count from 1, so "1" selects CH1. It comes second because
  // the output follows the order of the options, not that of the file.
  ASSERT_EQ(chosen["files"][0]["channels"].size(), 2u);
  EXPECT_EQ(chosen["files"][0]["channels"][0]["name"], "OUT");
  EXPECT_EQ(chosen["files"][0]["channels"][1]["name"], "CH1");
  // A channel that does not exist is an error of the file it was looked for in, so the message has
  // to name both.
  const ToolRun unknown = measureJson({"--channel", "CH9", pair});
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_NE(unknown.err.find("CH9"), std::string::npos);
  EXPECT_NE(unknown.err.find("pair.csv"), std::string::npos);

  // Two periods from 2 ms up to 4 ms (left out): 2000 samples from 2 ms, one frequency still
  // 1 kHz.
  const json gated = json::parse(measureJson({"--gate", "2e-3:4e-3", "--channel", "1", pair}).out);
  const json& channel = gated["files"][0]["channels"][0];
  // The end of the gate is exclusive: at 1 µs a sample the gate keeps samples 2000 to 3999.
  // Including the sample at 4 ms would give 2001.
  EXPECT_EQ(channel["samples"], 2000);
  EXPECT_NEAR(channel["start_time"].get<double>(), 2e-3, 1e-12);
  EXPECT_NEAR(channel["measurements"]["frequency"]["value"].get<double>(), 1000.0, 1.0);
  // The record ends at 10 ms, so a gate from 1 s to 2 s holds no samples, which must be reported
  // and not measured as an empty channel.
  const ToolRun outside = measureJson({"--gate", "1:2", pair});
  EXPECT_EQ(outside.exitStatus, 2);
  EXPECT_NE(outside.err.find("gate"), std::string::npos);

  // A file with no time column takes its interval from the command line.
  const std::vector<double> square = squareSamples();
  std::string bare;
  for (const double v : square) {
    // One value per line with no header. Six decimals are enough here, because only the frequency
    // is checked and the flat levels are written exactly.
    bare += std::to_string(v) + "\n";
  }
  const std::string headerless = (directory / "bare.csv").string();
  writeFile(headerless, bare);
  const json timed = json::parse(
      measureJson({"--sample-interval", "1e-6", "--only", "frequency", headerless}).out);
  EXPECT_EQ(timed["files"][0]["channels"][0]["sample_interval"].get<double>(), 1e-6);
  EXPECT_NEAR(timed["files"][0]["channels"][0]["measurements"]["frequency"]["value"].get<double>(),
              1000.0, 1.0);

  // --only keeps exactly the names asked for, and thd its harmonic table (h2 ... h6).
  const json only = json::parse(measureJson({"--only", "rise_time,thd", pair}).out);
  for (const json& c : only["files"][0]["channels"]) {
    // Seven is rise_time, thd and the five harmonics h2 to h6.
    EXPECT_EQ(c["measurements"].size(), 7u);
    EXPECT_TRUE(c["measurements"].contains("h6"));
    EXPECT_TRUE(c["measurements"].contains("rise_time"));
    EXPECT_TRUE(c["measurements"].contains("thd"));
  }
}

// Checks the forms meant for people and spreadsheets on two captures, one with edges to measure
// and one constant, so that each form has to show both a figure and a missing one.
TEST(MeasureTool, TableCsvAndInfoForms) {
  const TemporaryDirectory directory;
  const std::string square = (directory / "square.csv").string();
  writeFile(square, captureCsv({{"CH1", "V", squareSamples()}}, 1e-6, 0.0));
  const std::string flat = (directory / "flat.csv").string();
  writeFile(flat, captureCsv({{"CH1", "V", std::vector<double>(100, 1.0)}}, 1e-6, 0.0));

  const ToolRun table = runTool({square, flat});
  ASSERT_EQ(table.exitStatus, 0) << table.err;
  EXPECT_NE(table.out.find("1.000 kHz"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("300.0 µs"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("n/a"), std::string::npos);
  EXPECT_LT(table.out.find("square.csv"), table.out.find("flat.csv"));

  const ToolRun csv = runTool({"--csv", "--only", "frequency,period,maximum", square, flat});
  ASSERT_EQ(csv.exitStatus, 0) << csv.err;
  std::vector<std::string> lines;
  // Only text that ends in a newline becomes a line, so the row count below also requires the last
  // row to be terminated.
  for (std::size_t start = 0, end; (end = csv.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(csv.out.substr(start, end - start));
  }
  // One header, then three measurements for each of the two files: seven lines.
  ASSERT_EQ(lines.size(), 1u + 2u * 3u);
  EXPECT_EQ(lines[0],
            "path,channel,measurement,value,unit,count,mean,min,max,stddev,reason,segment,"
            "warnings,method");
  for (const std::string& line : lines) {
    // Fourteen columns need thirteen commas in every row, including those with empty fields, so
    // the columns stay aligned.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 13) << line;
  }
  // In the order --only gives.
  const std::string frequencyRow = square + ",CH1,frequency,";
  ASSERT_EQ(lines[1].substr(0, frequencyRow.size()), frequencyRow);
  // Parsing begins just after the matched prefix and strtod stops at the next comma, so only the
  // value column is read. The prefix has to be asserted first for the offset to be right.
  EXPECT_NEAR(std::strtod(lines[1].c_str() + frequencyRow.size(), nullptr), 1000.0, 1.0);
  // The 13 is the length of ",CH1,maximum,".
  EXPECT_EQ(lines[3].substr(0, square.size() + 13), square + ",CH1,maximum,");
  // Row 4 is the first one of the flat file. Its value is empty, yet the unit is still given and
  // the count is 0.
  EXPECT_NE(lines[4].find(",frequency,,Hz,0,"), std::string::npos) << lines[4];

  const ToolRun info = runTool({"--info", square});
  ASSERT_EQ(info.exitStatus, 0) << info.err;
  EXPECT_NE(info.out.find("layout"), std::string::npos);
  EXPECT_NE(info.out.find("CH1"), std::string::npos);
  EXPECT_NE(info.out.find("10000 samples"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("1.000 µs"), std::string::npos) << info.out;
  // The information form describes the capture without measuring it, so no measurement name may
  // appear.
  EXPECT_EQ(info.out.find("frequency"), std::string::npos);
}

TEST(MeasureTool, PicturesShowTheChannelsAndWhatWasMeasured) {
  const TemporaryDirectory directory;
  const std::string pair = (directory / "pair.csv").string();
  writeFile(pair,
            captureCsv({{"CH1", "V", squareSamples()}, {"CH2", "V", distortedSine()}}, 1e-6, 0.0));
  const std::string pictures = (directory / "pictures").string();
  const ToolRun run = runTool({"--svg", pictures, pair});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The test does not create the pictures directory; the tool has to. The picture keeps the whole
  // file name, extension included, and adds .svg to it.
  const std::string svg = test_files::readFile(directory / "pictures" / "pair.csv.svg");
  EXPECT_EQ(viewer_test::xmlWellFormednessError(svg), "");
  std::size_t lines = 0;
  // Stepping one character past each match keeps the search from finding the same element again.
  for (std::size_t at = 0; (at = svg.find("<path class=\"data\"", at)) != std::string::npos; ++at) {
    ++lines;
  }
  // One data path is expected for each of the two channels.
  EXPECT_EQ(lines, 2u);
  EXPECT_NE(svg.find("class=\"level\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"crossing\""), std::string::npos);
}

// Runs the same command line with one job and with four and requires identical text, so results
// and messages must come out in a fixed order, whichever file is finished first.
TEST(MeasureTool, ParallelRunsPrintWhatOneJobPrints) {
  const TemporaryDirectory directory;
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    name += ".csv";
    const std::string path = (directory / name).string();
    const double delay = 1e-4 * i;
    // One malformed file, with three columns in its last row, sits among the good ones, so the
    // order of error messages is tested too. It is also why both runs are expected to end with
    // status 2.
    if (i == 5) {
      writeFile(path, "Time (s),CH1 (V)\n0,1\n1,2\n2,3,4\n");
    } else if (i % 2 == 0) {
      // Two-channel squares and single-channel sines alternate, and the shift grows with the
      // index, so the files differ in content and in the work they need.
      writeFile(path, captureCsv({{"CH1", "V", squareSamples(delay)},
                                  {"CH2", "V", squareSamples(delay + 5e-5)}},
                                 1e-6, 0.0));
    } else {
      writeFile(path, captureCsv({{"CH1", "V", distortedSine()}}, 1e-6, delay));
    }
    files.push_back(path);
  }
  // The empty form stands for the default table, so all three output formats are compared.
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"--json"}, std::vector<std::string>{}, {"--csv"}}) {
    std::vector<std::string> one = form;
    one.insert(one.end(), {"--jobs", "1"});
    one.insert(one.end(), files.begin(), files.end());
    std::vector<std::string> four = form;
    four.insert(four.end(), {"--jobs", "4"});
    four.insert(four.end(), files.begin(), files.end());
    const ToolRun serial = runTool(one);
    const ToolRun parallel = runTool(four);
    EXPECT_EQ(serial.exitStatus, 2);
    EXPECT_EQ(parallel.exitStatus, 2);
    EXPECT_EQ(serial.out, parallel.out);
    EXPECT_EQ(serial.err, parallel.err);
    // Two empty outputs would also be equal, so this makes sure that something was actually
    // printed.
    EXPECT_FALSE(serial.out.empty());
  }
}

}  // namespace
