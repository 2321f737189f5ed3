// The streamed forms of a run: one JSON object per file and line (--jsonl), and the files named
// in a list (--files-from), each checked against the one JSON document of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratedCaptures.h"
#include "TestFiles.h"
#include "ToolRun.h"

namespace {

using cli_test::runTool;
using cli_test::ToolRun;
using nlohmann::json;
using test_files::TemporaryDirectory;
using test_files::writeFile;

// count small captures (pulse trains of different periods) and one file that cannot be read,
// at position bad; their paths in order.
std::vector<std::string> writeFleet(const TemporaryDirectory& directory, int count, int bad) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    const std::string path = (directory / ("unit-" + std::to_string(i) + ".csv")).string();
    if (i == bad) {
      writeFile(path, "Time (s),CH1 (V)\n0,1\n1e-6,abc\n");
    } else {
      const double period = 1e-3 / (1.0 + 0.25 * i);
      const auto samples = cli_test::sampled(
          4000, 1e-6, 0.0, cli_test::trapezoid(0.0, 3.3, period, period / 2, 2e-5, 1e-4));
      writeFile(path, cli_test::captureCsv({{"CH1", "V", samples}}, 1e-6, 0.0));
    }
    paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> withOptions(std::vector<std::string> options,
                                     const std::vector<std::string>& files) {
  options.insert(options.end(), files.begin(), files.end());
  return options;
}

std::vector<json> jsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    lines.push_back(json::parse(line));
  }
  return lines;
}

TEST(StreamedOutput, EachLineIsTheDocumentsEntryForItsFileInOrder) {
  const TemporaryDirectory directory;
  const std::vector<std::string> files = writeFleet(directory, 6, 3);
  const ToolRun document = runTool(withOptions({"--json", "--only", "frequency,rise_time"}, files));
  const ToolRun lines = runTool(withOptions({"--jsonl", "--only", "frequency,rise_time"}, files));
  EXPECT_EQ(lines.exitStatus, 2);  // the bad file
  EXPECT_EQ(lines.exitStatus, document.exitStatus);
  EXPECT_EQ(lines.err, document.err);
  const json entries = json::parse(document.out)["files"];
  const std::vector<json> parsed = jsonLines(lines.out);
  ASSERT_EQ(parsed.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Each line carries the document's schema_version.
    json line = parsed[i];
    EXPECT_EQ(line["schema_version"], json::parse(document.out)["schema_version"]);
    line.erase("schema_version");
    EXPECT_EQ(line, entries[i]) << files[i];
    EXPECT_EQ(parsed[i]["path"], files[i]);
  }
  EXPECT_FALSE(parsed[3]["error"].is_null());
  EXPECT_NE(parsed[3]["error"].get<std::string>().find("unit-3.csv:3"), std::string::npos);
  // The frequency of each good file is its own (the files are told apart, not mixed up).
  const double frequency = parsed[5]["channels"][0]["measurements"]["frequency"]["value"];
  EXPECT_NEAR(frequency, 1000.0 * (1.0 + 0.25 * 5), 1e-3);
}

TEST(StreamedOutput, TheLinesAreTheSameBytesForAnyNumberOfJobs) {
  // More files than the look-ahead of a few workers holds, so that workers wait for the output.
  const TemporaryDirectory directory;
  const std::vector<std::string> files = writeFleet(directory, 40, 17);
  const ToolRun one = runTool(withOptions({"--jsonl", "--jobs", "1"}, files));
  for (const char* jobs : {"2", "7"}) {
    const ToolRun many = runTool(withOptions({"--jsonl", "--jobs", jobs}, files));
    EXPECT_EQ(many.out, one.out) << jobs << " jobs";
    EXPECT_EQ(many.err, one.err) << jobs << " jobs";
    EXPECT_EQ(many.exitStatus, one.exitStatus);
  }
  EXPECT_EQ(jsonLines(one.out).size(), files.size());
}

TEST(StreamedOutput, FilesFromAListFollowThoseOfTheCommandLine) {
  const TemporaryDirectory directory;
  const std::vector<std::string> files = writeFleet(directory, 5, -1);
  // Blank lines are skipped and CRLF line ends are not part of the names.
  const std::string listText = files[2] + "\r\n\n" + files[3] + "\n   \n" + files[4];
  const std::string list = (directory / "list.txt").string();
  writeFile(list, listText);
  const ToolRun all = runTool(withOptions({"--json"}, files));
  ASSERT_EQ(all.exitStatus, 0) << all.err;
  const ToolRun fromList = runTool({"--json", files[0], files[1], "--files-from", list});
  EXPECT_EQ(fromList.exitStatus, 0) << fromList.err;
  EXPECT_EQ(fromList.out, all.out);
  // Standard input holds the list.
  const ToolRun fromInput = runTool({"--json", files[0], files[1], "--files-from", "-"}, listText);
  EXPECT_EQ(fromInput.exitStatus, 0) << fromInput.err;
  EXPECT_EQ(fromInput.out, all.out);
  // Only a list.
  const ToolRun onlyList =
      runTool({"--jsonl", "--files-from", "-"}, files[0] + "\n" + files[1] + "\n" + listText);
  EXPECT_EQ(onlyList.exitStatus, 0) << onlyList.err;
  EXPECT_EQ(jsonLines(onlyList.out).size(), files.size());
}

TEST(StreamedOutput, ACaptureOnStandardInputIsMeasuredAsItsFile) {
  const TemporaryDirectory directory;
  const std::vector<std::string> files = writeFleet(directory, 2, -1);
  const std::string content = test_files::readFile(files[1]);
  const json fromFile = json::parse(runTool({"--json", files[0], files[1]}).out);
  const ToolRun fromInput = runTool({"--json", files[0], "-"}, content);
  ASSERT_EQ(fromInput.exitStatus, 0) << fromInput.err;
  json document = json::parse(fromInput.out);
  EXPECT_EQ(document["files"][1]["path"], "-");
  document["files"][1]["path"] = files[1];
  EXPECT_EQ(document, fromFile);
  // Its faults are named after standard input.
  const ToolRun bad = runTool({"-"}, "Time (s),CH1 (V)\n0,1\n1,x\n");
  EXPECT_EQ(bad.exitStatus, 2);
  EXPECT_NE(bad.err.find("standard input:3:"), std::string::npos) << bad.err;
}

TEST(StreamedOutput, RefusesWhatCannotBeRun) {
  const TemporaryDirectory directory;
  const std::vector<std::string> files = writeFleet(directory, 1, -1);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--json", "--jsonl", files[0]}, "cannot be given together"},
      {{"--csv", "--jsonl", files[0]}, "cannot be given together"},
      {{"--jsonl"}, "--files-from"},
      {{"--jsonl", "--files-from", (directory / "missing.txt").string()}, "missing.txt"},
      {{"-", "-"}, "once"},
      {{"-", "--files-from", "-"}, "both"},
  };
  for (const Case& c : cases) {
    const ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.arguments.front();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

}  // namespace
