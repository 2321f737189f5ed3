// scopedsp-convert in process: CSV that reads back to the same doubles, WAV float tracks and
// the sample rates a WAV file cannot state, graph files per channel, segments, distinct names
// for inputs of the same name, and outputs that are never written over an input or, without
// --force, over a file that exists.
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertTool.h"
#include "TestFiles.h"
#include "io/Capture.h"

namespace {

using scopedsp::convert::runConvert;

struct ToolRun {
  int status;
  std::string out;
  std::string errors;
};

// Takes the arguments by value to put the program name in front, where argv[0] belongs. The
// pointers are collected only after that insert, since it can move the strings.
ToolRun convert(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "scopedsp-convert");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  std::ostringstream out;
  std::ostringstream errors;
  const int status = runConvert(static_cast<int>(argv.size()), argv.data(), out, errors);
  return {status, out.str(), errors.str()};
}

// Compares bytes, which is stricter than ==: 0.0 and -0.0 differ, and a NaN equals itself when its
// bits match. The size check comes first so that memcmp stays within both arrays.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The values are chosen to show lost precision: 0.30000000000000004 needs 17 significant digits
// and 1e-300 vanishes in fixed decimals or in a float, while -7.5 is exact in both.
const std::string kText =
    "#Sample interval: 0.001\n"
    "Time (s),CH1 (V),CH2 (A)\n"
    "0,0.1,-2\n"
    "0.001,0.30000000000000004,1e-300\n"
    "0.002,-7.5,3\n";

TEST(Convert, CsvReadsBackToTheSameDoubles) {
  test_files::TemporaryDirectory directory;
  const auto input = directory / "scope.csv";
  test_files::writeFile(input, kText);
  std::vector<std::string> inputs = {input.string()};
  const std::filesystem::path shared = SCOPEDSP_BINARY_CAPTURES_DIR;
  for (const char* file : {"layout-T-2ch-a.wfm", "layout-R-1ch-a.isf", "layout-P-2wf-c.bin"}) {
    // The shared captures are optional. Where none is present, the test still runs on scope.csv
    // alone.
    if (std::filesystem::exists(shared / file)) {
      inputs.push_back((shared / file).string());
    }
  }
  std::vector<std::string> arguments = inputs;
  arguments.insert(arguments.end(), {"--to", "csv", "--out", (directory / "out").string()});
  std::filesystem::create_directory(directory / "out");
  const ToolRun run = convert(arguments);
  ASSERT_EQ(run.status, 0) << run.errors;
  for (const std::string& path : inputs) {
    SCOPED_TRACE(path);
    const auto original = scopedsp::readCapture(path);
    // The new extension is added to the full file name, not put in place of the old one: scope.csv
    // becomes scope.csv.csv.
    const auto copy = scopedsp::readCapture(
        directory / "out" / (std::filesystem::path(path).filename().string() + ".csv"));
    ASSERT_TRUE(original && copy) << copy.reason();
    ASSERT_EQ(copy->channels.size(), original->channels.size());
    for (std::size_t k = 0; k < original->channels.size(); ++k) {
      EXPECT_TRUE(sameBits(copy->channels[k].samples, original->channels[k].samples));
    }
    // Exact comparison on purpose: the time base has to survive the trip through text as well as
    // the samples do.
    EXPECT_EQ(copy->sampleInterval, original->sampleInterval);
    EXPECT_EQ(copy->startTime, original->startTime);
  }
}

TEST(Convert, WavHoldsFloatTracksAndRefusesRatesItCannotState) {
  test_files::TemporaryDirectory directory;
  const auto input = directory / "scope.csv";
  test_files::writeFile(input, kText);
  // Without --out the result lands beside its input, here as scope.csv.wav.
  const ToolRun run = convert({input.string(), "--to", "wav"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Only the reading back depends on audio support; the conversion above has to succeed either
  // way.
  if (scopedsp::audioSupported()) {
    const auto wav = scopedsp::readCapture(directory / "scope.csv.wav");
    ASSERT_TRUE(wav) << wav.reason();
    ASSERT_EQ(wav->channels.size(), 2U);
    EXPECT_EQ(wav->sampleInterval, 0.001);
    // A float track rounds each sample, so the expected values take the same route through float.
    // For 0.1 that matters, as 0.1F widened to double is not 0.1.
    EXPECT_EQ(wav->channels[0].samples[2], static_cast<double>(-7.5F));
    EXPECT_EQ(wav->channels[0].samples[0], static_cast<double>(0.1F));
  }
  // An interval of 0.0003 s is 3333.33 Hz, which is not whole. 1e-10 s is 10 GHz, a whole number
  // but more than the 32-bit rate field of a WAV header can hold.
  const std::pair<const char*, const char*> refused[] = {
      {"#Sample interval: 0.0003\n", "not a whole number of hertz"},
      {"#Sample interval: 1e-10\n", "beyond a WAV file's"},
  };
  for (const auto& [interval, reason] : refused) {
    const auto odd = directory / "odd.csv";
    test_files::writeFile(odd, std::string(interval) + "CH1\n1\n2\n");
    // --force rules out an existing output as the ground for refusal, leaving only the rate.
    const ToolRun refusal = convert({odd.string(), "--to", "wav", "--force"});
    EXPECT_EQ(refusal.status, 1);
    EXPECT_NE(refusal.errors.find(reason), std::string::npos) << refusal.errors;
    EXPECT_NE(refusal.errors.find("odd.csv"), std::string::npos) << refusal.errors;
  }
}

TEST(Convert, GraphFilesSegmentsAndDistinctNames) {
  test_files::TemporaryDirectory directory;
  std::filesystem::create_directories(directory / "a");
  std::filesystem::create_directories(directory / "b");
  std::filesystem::create_directories(directory / "out");
  // Both inputs are called scope.csv and share one output directory, so their outputs would
  // collide. The name of the parent directory is put in front to tell them apart: a-scope.csv and
  // b-scope.csv.
  test_files::writeFile(directory / "a" / "scope.csv", kText);
  test_files::writeFile(directory / "b" / "scope.csv", kText);
  const ToolRun run =
      convert({(directory / "a" / "scope.csv").string(), (directory / "b" / "scope.csv").string(),
               "--to", "graph", "--out", (directory / "out").string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  for (const char* name : {"a-scope.csv.CH1.dat", "a-scope.csv.CH2.dat", "b-scope.csv.CH1.dat"}) {
    EXPECT_TRUE(std::filesystem::exists(directory / "out" / name)) << name << "\n" << run.out;
  }
  const auto graph = scopedsp::readCapture(directory / "out" / "b-scope.csv.CH2.dat");
  ASSERT_TRUE(graph) << graph.reason();
  // In six decimals 1e-300 is written as zero, so unlike the CSV output a graph file does not keep
  // every value.
  EXPECT_EQ(graph->channels[0].samples, (std::vector<double>{-2, 0, 3}));  // six decimals

  const std::filesystem::path sequence =
      std::filesystem::path(SCOPEDSP_BINARY_CAPTURES_DIR) / "layout-Q-seg20-b.trc";
  if (std::filesystem::exists(sequence)) {
    const ToolRun segments =
        convert({sequence.string(), "--to", "csv", "--out", (directory / "out").string()});
    ASSERT_EQ(segments.status, 0) << segments.errors;
    const auto capture = scopedsp::readCapture(sequence);
    const auto twelfth =
        scopedsp::readCapture(directory / "out" / "layout-Q-seg20-b.trc.seg12.csv");
    ASSERT_TRUE(capture && twelfth) << twelfth.reason();
    // Segment files are numbered from one and the vector from zero, so seg12 is segments[11].
    EXPECT_TRUE(sameBits(twelfth->channels[0].samples, capture->segments[11].channels[0].samples));
    EXPECT_EQ(twelfth->startTime, capture->segments[11].startTime);
  }
}

TEST(Convert, NeverOverwritesAnInputNorAnOutputWithoutForce) {
  test_files::TemporaryDirectory directory;
  const auto input = directory / "scope.csv";
  test_files::writeFile(input, kText);
  const auto output = directory / "scope.csv.csv";
  // Stands at exactly the path the conversion will choose, with a text that shows whether it was
  // touched.
  test_files::writeFile(output, "kept");
  const ToolRun kept = convert({input.string(), "--to", "csv"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.errors.find("exists, not overwritten"), std::string::npos) << kept.errors;
  EXPECT_EQ(test_files::readFile(output), "kept");
  const ToolRun forced = convert({input.string(), "--to", "csv", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.errors;
  EXPECT_NE(test_files::readFile(output), "kept");
  // The output of one input is the other input: it stays as it was, even with --force.
  const ToolRun clash = convert({input.string(), output.string(), "--to", "csv", "--force"});
  EXPECT_EQ(clash.status, 1);
  EXPECT_NE(clash.errors.find("is an input, not overwritten"), std::string::npos) << clash.errors;
  EXPECT_EQ(test_files::readFile(input), kText);

  // Status 2 marks a command line that cannot be used, here an unknown format and a missing input,
  // while status 1 above marks a conversion that was refused.
  EXPECT_EQ(convert({input.string(), "--to", "mp3"}).status, 2);
  EXPECT_EQ(convert({"--to", "csv"}).status, 2);
}

}  // namespace
