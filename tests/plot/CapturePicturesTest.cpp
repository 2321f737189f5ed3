// The pictures scopedsp-measure --svg draws of real and generated captures, looked at as a
// reader would: no text covers another or leaves the picture, the figures shown are the
// table's, and inputs with the same file name get pictures of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "GeneratedCaptures.h"
#include "SvgTextBoxes.h"
#include "ToolRun.h"
#include "ViewerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using cli_test::runTool;
using cli_test::ToolRun;
using test_files::TemporaryDirectory;

std::vector<std::string> sharedCaptures() {
  std::vector<std::string> files;
  for (const char* folder : {SCOPEDSP_CAPTURES_DIRECTORY, SCOPEDSP_BINARY_CAPTURES_DIRECTORY}) {
    if (!fs::is_directory(folder)) {
      continue;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().extension() != ".md") {
        files.push_back(entry.path().string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CapturePictures, NoTextCoversAnotherInAnyPictureOfTheSharedCaptures) {
  const std::vector<std::string> files = sharedCaptures();
  if (files.empty()) {
    GTEST_SKIP() << "the shared captures are not there";
  }
  const TemporaryDirectory directory;
  std::vector<std::string> arguments{"--svg", directory.path()};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const ToolRun run = runTool(arguments);
  ASSERT_NE(run.exitStatus, 1) << run.err;

  std::size_t pictures = 0;
  for (const auto& entry : fs::directory_iterator(directory.path())) {
    const std::string svg = test_files::readFile(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    ++pictures;
    EXPECT_EQ(viewer_test::xmlWellFormednessError(svg), "");
    for (const std::string& fault : plot_test::textBoxFaults(svg)) {
      ADD_FAILURE() << fault;
    }
    if (entry.path().filename().string().find(".spectrum.") != std::string::npos) {
      continue;
    }
    // Titled with the file's name, not the path as given.
    const std::vector<std::string> titles = plot_test::textsOfClass(svg, "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0] + ".svg", entry.path().filename().string());
    EXPECT_EQ(plot_test::textsOfClass(svg, "subtitle").size(), 1u);
    // Each figure shown is a value of the text table, as the table writes it.
    for (const std::string& value : plot_test::textsOfClass(svg, "figure-value")) {
      if (value != "n/a") {
        EXPECT_NE(run.out.find("  " + value), std::string::npos) << value;
      }
    }
  }
  // Every capture of the text captures' folder is read, so it has its picture.
  std::size_t textCaptures = 0;
  for (const std::string& file : files) {
    textCaptures += fs::path(file).parent_path() == fs::path(SCOPEDSP_CAPTURES_DIRECTORY) &&
                            fs::path(file).extension() == ".csv"
                        ? 1
                        : 0;
  }
  EXPECT_GE(pictures, textCaptures);
}

TEST(CapturePictures, InputsWithOneFileNameGetPicturesOfTheirOwn) {
  const TemporaryDirectory directory;
  const fs::path a = directory / "a";
  const fs::path b = directory / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  // Two different records, so that the pictures differ too.
  const std::vector<double> first =
      cli_test::sampled(2000, 1e-6, 0.0, cli_test::trapezoid(0.0, 1.0, 1e-4, 5e-5, 2e-6, 1e-5));
  const std::vector<double> second =
      cli_test::sampled(2000, 1e-6, 0.0, cli_test::trapezoid(-2.0, 2.0, 2e-4, 5e-5, 2e-6, 1e-5));
  test_files::writeFile(a / "scope.csv", cli_test::captureCsv({{"CH1", "V", first}}, 1e-6, 0.0));
  test_files::writeFile(b / "scope.csv", cli_test::captureCsv({{"CH1", "V", second}}, 1e-6, 0.0));
  const std::string pictures = (directory / "pictures").string();
  const ToolRun run = runTool({"--svg", pictures, (a / "scope.csv").string(),
                               (b / "scope.csv").string(), (a / "scope.csv").string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(viewer_test::directoryEntries(pictures),
            (std::vector<std::string>{"a-scope.csv.spectrum.svg", "a-scope.csv.svg",
                                      "b-scope.csv.spectrum.svg", "b-scope.csv.svg"}));
  EXPECT_NE(test_files::readFile(fs::path(pictures) / "a-scope.csv.svg"),
            test_files::readFile(fs::path(pictures) / "b-scope.csv.svg"));
  // Read from a list as the run goes, they are named in list order: the first keeps its file
  // name, the next the shortest tail of its path no other has, the repeated one its name.
  const std::string list = (directory / "list").string();
  test_files::writeFile(list, (a / "scope.csv").string() + "\n" + (b / "scope.csv").string() +
                                  "\n" + (a / "scope.csv").string() + "\n");
  const std::string listed = (directory / "listed").string();
  for (const char* jobs : {"1", "4"}) {
    fs::remove_all(listed);
    const ToolRun fromList = runTool({"--svg", listed, "--jobs", jobs, "--files-from", list});
    ASSERT_EQ(fromList.exitStatus, 0) << fromList.err;
    EXPECT_EQ(viewer_test::directoryEntries(listed),
              (std::vector<std::string>{"b-scope.csv.spectrum.svg", "b-scope.csv.svg",
                                        "scope.csv.spectrum.svg", "scope.csv.svg"}));
    EXPECT_EQ(test_files::readFile(fs::path(listed) / "scope.csv.svg"),
              test_files::readFile(fs::path(pictures) / "a-scope.csv.svg"));
  }
  // The title is still the file's own name.
  EXPECT_EQ(plot_test::textsOfClass(test_files::readFile(fs::path(pictures) / "b-scope.csv.svg"),
                                    "title"),
            std::vector<std::string>{"scope.csv"});
}

}  // namespace
